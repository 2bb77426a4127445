#include "rk27poll/station_stats.h"

#include <algorithm>
#include <cstdio>

#include "host/line_options.h"
#include "host/result_meaning.h"

namespace rk27poll {
namespace {

constexpr double kMicrosPerMilli = 1000.0;

double Ms(std::chrono::microseconds duration) {
  return static_cast<double>(duration.count()) / kMicrosPerMilli;
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

double StationTally::MeanMs() const {
  return timed > 0 ? Ms(totalResponse) / static_cast<double>(timed) : 0;
}

double StationTally::WorstMs() const {
  return Ms(worstResponse);
}

void StationStats::Sent(int station) {
  current_ = station == rk27wire::kBroadcastStation ? nullptr : &tallies_[station];
  if (current_ != nullptr) ++current_->requests;
  sent_ = Clock::now();
}

void StationStats::Replied(const QByteArray& reply, const std::string& exception) {
  if (current_ == nullptr || reply.isEmpty()) return;
  const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent_);
  ++current_->timed;
  current_->totalResponse += taken;
  current_->worstResponse = std::max(current_->worstResponse, taken);
  if (!exception.empty()) ++current_->exceptions[exception];
}

void StationStats::Finished(int code) {
  if (current_ == nullptr) return;
  if (rk27host::IsAccepted(code)) {
    ++current_->answered;
  } else if (rk27host::IsGivenUp(code)) {
    ++current_->givenUp;
  } else {
    ++current_->retries;
  }
}

void StationStats::Withdrawn(int station, long count) {
  StationTally& tally = tallies_[station];
  tally.retries -= count;
  tally.givenUp += count;
}

long StationStats::CutOff() const {
  long cutOff = 0;
  for (const auto& [station, t] : tallies_) cutOff += t.CutOff();
  return cutOff;
}

QJsonObject StationStats::Json() const {
  QJsonObject stations;
  for (const auto& [station, t] : tallies_) {
    QJsonObject exceptions;
    for (const auto& [name, count] : t.exceptions) {
      exceptions[QString::fromStdString(name)] = static_cast<double>(count);
    }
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
  for (const auto& [station, t] : tallies_) {
    std::string line = "station " + std::to_string(station) + ": " + std::to_string(t.requests) +
                       " requests, " + std::to_string(t.answered) + " answered, " +
                       std::to_string(t.retries) + " retries, " + std::to_string(t.givenUp) +
                       " given up";
    if (t.CutOff() > 0) line += ", " + std::to_string(t.CutOff()) + " cut off";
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
