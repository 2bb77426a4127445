/*
 * Puts the per-station tallies inherited from the host into two forms: a JSON object keyed by
 * station, and text lines for the summary. Both walk the same tallies and change nothing, so they
 * can be called at any point of a run. The JSON form writes its full set of fields for each
 * station, while the text form leaves out parts that have nothing to tell.
 */
#include "rk27poll/station_stats.h"

#include <cstdio>

namespace rk27poll {
namespace {

// One decimal, so 12.34 becomes "12.3"; snprintf keeps within the buffer whatever the value.
std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

QJsonObject StationStats::Json() const {
  QJsonObject stations;
  for (const auto& [station, t] : Tallies()) {
    QJsonObject exceptions;
    for (const auto& [name, count] : t.exceptions) {
      // JSON numbers are doubles in Qt, hence the casts; whole counts stay exact up to 2^53.
      exceptions[QString::fromStdString(name)] = static_cast<double>(count);
    }
    // Object keys must be strings, so station 3 becomes "3".
    stations[QString::number(station)] = QJsonObject{{"requests", static_cast<double>(t.requests)},
                                                     {"answered", static_cast<double>(t.answered)},
                                                     {"retries", static_cast<double>(t.retries)},
                                                     {"given_up", static_cast<double>(t.givenUp)},
                                                     {"cut_off", static_cast<double>(t.CutOff())},
                                                     {"exceptions", exceptions},
                                                     {"mean_response_ms", t.MeanMs()},
                                                     {"max_response_ms", t.WorstMs()}};
  }
  return stations;
}

std::vector<std::string> StationStats::Lines() const {
  std::vector<std::string> lines;
  for (const auto& [station, t] : Tallies()) {
    std::string line = "station " + std::to_string(station) + ": " + std::to_string(t.requests) +
                       " requests, " + std::to_string(t.answered) + " answered, " +
                       std::to_string(t.retries) + " retries, " + std::to_string(t.givenUp) +
                       " given up";
    if (t.CutOff() > 0) line += ", " + std::to_string(t.CutOff()) + " cut off";
    // Without a timed reply there is no mean or maximum to show, so the response part is dropped
    // rather than printed as a figure.
    if (t.timed > 0) {
      line += "; response mean " + Fixed(t.MeanMs()) + " ms, max " + Fixed(t.WorstMs()) + " ms";
    }
    for (const auto& [name, count] : t.exceptions) {
      line += "; " + std::to_string(count) + " x " + name;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace rk27poll
