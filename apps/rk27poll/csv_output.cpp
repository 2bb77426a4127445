/*
 * Writes poll results as CSV, keeping stdout for the header and the rows. The first pass writes
 * the header from its items, and each pass then adds a row by walking items and values in the same
 * order, so that cells fall under their labels. Other events are passed on to a text output set up
 * for stderr, where a pass's failures go too.
 */
#include "rk27poll/csv_output.h"

#include "rk27poll/output_line.h"
#include "rk27poll/value_text.h"

namespace rk27poll {
namespace {

// A field quoted when it holds a separator, a quote or a line end, its quotes doubled.
std::string Field(const std::string& text) {
  // For example, a"b becomes "a""b", while plain ab is returned unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

CsvOutput::CsvOutput(const PollOptions& options)
    : options_(options), notes_(options, stderr, false) {}

void CsvOutput::Started(const std::string& line, const PlanInUse& plan) {
  notes_.Started(line, plan);
}

void CsvOutput::Replanned(const PlanInUse& plan) {
  notes_.Replanned(plan);
}

void CsvOutput::Pass(const rk27host::PassStats& pass, const std::vector<std::string>& failures,
                     const std::vector<ItemValues>& items) {
  // The header is never written again, so later passes must bring the same items with the same
  // number of values. Items of two values and one value give four columns, time included.
  if (!headed_) {
    std::string header = "time";
    for (const ItemValues& v : items) {
      for (int i = 0; i < static_cast<int>(v.raw.size()); ++i)
        header += "," + Field(ValueLabel(options_, v, i));
    }
    Line(stdout, header);
    headed_ = true;
  }
  for (const std::string& f : failures)
    Line(stderr, "pass " + std::to_string(pass.number) + " failed: " + f);
  std::string row = UtcTime();
  for (const ItemValues& v : items) {
    // The comma is added even for a value that is not good, which keeps later cells in their
    // columns: 1, a bad value and 3 give "1,,3" after the time.
    for (int i = 0; i < static_cast<int>(v.raw.size()); ++i)
      row += "," + (IsGood(v, i) ? Field(ValueText(options_, v, i, false)) : std::string());
  }
  Line(stdout, row);
}

void CsvOutput::Once(const rk27host::TrackedRequest& once, const ItemValues& values) {
  notes_.Once(once, values);
}

void CsvOutput::Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) {
  notes_.Write(outcome, item, station);
}

void CsvOutput::Summary(const RunSummary& summary, const Diagnosis& diagnosis) {
  notes_.Summary(summary, diagnosis);
}

void CsvOutput::LineState(bool up, const std::string& text, const std::vector<ItemValues>& items) {
  notes_.LineState(up, text, items);
}

void CsvOutput::StationProbed(const StationProbe& probe) {
  notes_.StationProbed(probe);
}

void CsvOutput::ScanDone(const ScanSummary& summary) {
  notes_.ScanDone(summary);
}

}  // namespace rk27poll
