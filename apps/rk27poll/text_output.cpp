/*
 * Prints a run or a scan as plain text and, with watch on, redraws the table of values in place.
 * Print is the way to the stream and adds the rows each line takes to `drawn_`; the next Pass
 * moves up by that number, clears and prints anew. Outcome also keeps its line in `kept_`, so that
 * it is printed again below the new table instead of vanishing with the old one. Started sets the
 * count back to zero, which leaves the heading out of the redraw.
 */
#include "rk27poll/text_output.h"

#include <sys/ioctl.h>

#include "host/areas.h"
#include "host/result_meaning.h"
#include "host/value_codec.h"
#include "rk27poll/output_line.h"
#include "rk27poll/value_text.h"

namespace rk27poll {
namespace {

// Outcome lines --watch keeps below the table; older ones scroll away.
constexpr size_t kKeptOutcomes = 8;
// A minimum, not a limit: longer labels are printed whole and push their value to the right.
constexpr size_t kLabelWidth = 14;
// ANSI: to the start of the line `n` lines up, then clear to the end of the screen.
constexpr const char* kLinesUp = "\x1b[%dF";
constexpr const char* kClearBelow = "\x1b[J";

// The code and its meaning are added only for a request given up, as in " (41 no reply)", with the
// station's exception after the meaning if there was one.
std::string OutcomeText(const rk27host::TrackedRequest& request) {
  const rk27host::Outcome outcome = request.Result();
  std::string text = rk27host::OutcomeName(outcome);
  if (rk27host::IsGivenUp(request.Code())) {
    text += " (" + std::to_string(request.Code()) + " " + rk27host::ResultMeaning(request.Code());
    if (!request.exception.empty()) text += ", " + request.exception;
    text += ")";
  }
  return text;
}

// The terminal's width in columns; 0 when it does not say.
int Columns(std::FILE* stream) {
  // The call fails when the stream is no terminal, a file or a pipe for instance; Rows then counts
  // one row per line.
  winsize size{};
  return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Rows `text` takes on a terminal `columns` wide, where a longer line wraps: one character per
// UTF-8 sequence.
int Rows(const std::string& text, int columns) {
  int width = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter adds 1
  // to the width.
  for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Rounded up: 170 characters on 80 columns give (170 + 79) / 80 = 3 rows, and exactly 80 give 1.
  // An empty text still takes its one row.
  return columns > 0 && width > columns ? (width + columns - 1) / columns : 1;
}

}  // namespace

// The width matters only to the redraw, so it is not asked for without watch.
TextOutput::TextOutput(const PollOptions& options, std::FILE* stream, bool watch)
    : options_(options), stream_(stream), watch_(watch), columns_(watch ? Columns(stream) : 0) {}

// Text for the table must go through here, or the next redraw moves up too few rows. It must be a
// single line, since Rows does not count line breaks.
void TextOutput::Print(const std::string& text) {
  Line(stream_, text);
  drawn_ += Rows(text, columns_);
}

void TextOutput::Started(const std::string& line, const PlanInUse& plan) {
  Print("rk27poll on " + line + ", " + std::to_string(plan.readRequests) +
        " read requests planned (" + plan.name + " plan, " + plan.turnaround + ")");
  drawn_ = 0;  // the heading stays above the table
}

void TextOutput::Replanned(const PlanInUse& plan) {
  // Sent as an outcome so that the notice survives the next redraw.
  Outcome("read plan made again for the " + plan.turnaround + ": " +
          std::to_string(plan.readRequests) + " read requests");
}

// `raw`, `stale` and `uncertain` are read with the same index, so the last two must be at least as
// long as `raw`.
std::vector<std::string> TextOutput::ValueLines(const ItemValues& values) const {
  const PollItem& item = *values.item;
  const rk27host::VariableRef& ref = item.ref;
  // Plain 16-bit registers and counters show their hex form beside the number, as before.
  const bool hexBeside = item.tag < 0 && !ref.typeGiven && !rk27host::IsBitArea(ref.areaType);
  std::vector<std::string> lines;
  for (int i = 0; i < static_cast<int>(values.raw.size()); ++i) {
    const size_t at = static_cast<size_t>(i);
    std::string shown = ValueText(options_, values, i);
    // An empty text means there is no value to show; the dash keeps the row in place, and no hex
    // form is added to it.
    if (shown.empty()) {
      shown = "-";
    } else if (hexBeside) {
      shown +=
          "  " + rk27host::FormatValue(values.raw[at], ref.areaType, rk27host::ValueType::kHex);
    }
    // Stale hides uncertain when both are set.
    const char* mark = values.stale[at] ? "  stale" : values.uncertain[at] ? "  uncertain" : "";
    std::string label = ValueLabel(options_, values, i);
    // Padding counts bytes: "Level" gets 9 spaces, and a label of 14 bytes or more is left as it
    // is.
    if (label.size() < kLabelWidth) label.resize(kLabelWidth, ' ');
    lines.push_back("  " + label + " " + shown + mark);
  }
  return lines;
}

void TextOutput::Pass(const rk27host::PassStats& pass, const std::vector<std::string>& failures,
                      const std::vector<ItemValues>& items) {
  // Skipped at zero because terminals take a count of 0 in this sequence as 1, which would move
  // into the line above the table.
  if (watch_ && drawn_ > 0) {
    char up[32];
    std::snprintf(up, sizeof up, kLinesUp, drawn_);
    std::fputs(up, stream_);
    std::fputs(kClearBelow, stream_);
    // Must be reset before the first Print below, which starts the count for the new table.
    drawn_ = 0;
  }
  std::string head = "pass " + std::to_string(pass.number) + " at " + WallClock() + ": " +
                     (pass.ok ? "ok" : "failed") + ", " + Fixed(Ms(pass.busy)) + " ms";
  if (pass.lateWait.count() > 0)
    head += " (+" + Fixed(Ms(pass.lateWait)) + " ms waiting for late replies)";
  if (pass.unexpectedFrames > 0)
    head += ", " + std::to_string(pass.unexpectedFrames) + " frames where no reply was due";
  Print(head);
  for (const std::string& f : failures) Print("  failed: " + f);
  for (const ItemValues& v : items) {
    for (const std::string& line : ValueLines(v)) Print(line);
  }
  if (watch_) {
    // Printed with Print and not Outcome, which would add to `kept_` while it is being walked.
    for (const std::string& text : kept_) Print(text);
  }
}

// Only the event itself is kept. The values are printed once and give way to the next pass's
// table, which shows them anew.
void TextOutput::LineState(bool up, const std::string& text, const std::vector<ItemValues>& items) {
  Outcome(std::string(up ? "line open again: " : "line lost: ") + text);
  for (const ItemValues& v : items) {
    for (const std::string& line : ValueLines(v)) Print(line);
  }
}

void TextOutput::Outcome(const std::string& text) {
  Print(text);
  if (!watch_) return;
  kept_.push_back(text);
  // The ninth line pushes out the oldest, so the part below the table stays bounded however long
  // the run is.
  if (kept_.size() > kKeptOutcomes) kept_.pop_front();
}

void TextOutput::Once(const rk27host::TrackedRequest& once, const ItemValues& values) {
  Outcome("once " + values.item->text + ": " + OutcomeText(once));
  // Each value line takes a place of its own among the kept outcomes: a read of 3 values fills 4
  // of the 8 with its heading.
  for (const std::string& line : ValueLines(values)) Outcome(line);
}

void TextOutput::Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int) {
  std::string text = rk27host::WriteStateName(outcome.state);
  if (!outcome.reason.empty()) text += ": " + outcome.reason;
  // The code is shown only for a give-up; otherwise the state and the reason say enough.
  if (rk27host::IsGivenUp(outcome.code)) text += " (" + std::to_string(outcome.code) + ")";
  Outcome("write " + item.target.text + ": " + text);
}

// Printed below the last table, which is not cleared. The counts arrive already corrected for
// withdrawn writes by Report::Summary.
void TextOutput::Summary(const RunSummary& s, const Diagnosis& d) {
  const rk27host::LoopStats& stats = *s.stats;
  Print("--- " + s.line + " poll statistics" + (s.interrupted ? " (interrupted)" : "") + ", " +
        d.plan.name + " plan, " + d.plan.turnaround + " ---");
  Print(std::to_string(stats.passes) + " passes (" + std::to_string(stats.failedPasses) +
        " failed); pass time last " + Fixed(Ms(stats.lastPass)) + " ms, mean " +
        Fixed(Ms(stats.MeanPass())) + " ms, worst " + Fixed(Ms(stats.worstPass)) + " ms; " +
        Fixed(Ms(stats.lateWait)) + " ms waiting for late replies, " + Fixed(Ms(s.periodWait)) +
        " ms for the period");
  Print(
      std::to_string(d.requests) + " requests sent, " +
      std::to_string(stats.accepted - stats.broadcasts) + " answered, " +
      std::to_string(stats.broadcasts) + " broadcasts; " + std::to_string(stats.retries) +
      " retries, " + std::to_string(stats.givenUp) + " given up" +
      (d.cutOff > 0 ? ", " + std::to_string(d.cutOff) + " cut off by a stop or a lost line" : "") +
      "; " + Fixed(d.lossPercent) + "% loss; " + std::to_string(stats.bytesOut) + " bytes out, " +
      std::to_string(stats.bytesIn) + " in");
  for (const std::string& line : d.stations->Lines()) Print(line);
  if (s.reconnects > 0) Print(std::to_string(s.reconnects) + " reconnects after lost connections");
  for (const auto& [code, count] : stats.givenUpByCode) {
    Print("given up: " + std::to_string(count) + " x " + std::to_string(code) + " " +
          rk27host::ResultMeaning(code));
  }
  for (const auto& [name, count] : stats.givenUpByException) {
    Print("given up: " + std::to_string(count) + " x " + name);
  }
  for (const auto& [name, count] : stats.exceptions) {
    Print("exception replies: " + std::to_string(count) + " x " + name);
  }
  for (const auto& [cause, count] : *d.invalid) {
    Print("invalid replies: " + std::to_string(count) + " x " + cause);
  }
  if (d.framingHint) Print(kFramingHint);
  if (stats.unexpectedFrames > 0) {
    Print(std::to_string(stats.unexpectedFrames) +
          " frames came where no reply was due (late or repeated replies), " +
          std::to_string(stats.uncertainReplies) +
          " reads marked uncertain; raise the timeout (-o) above the station's slowest reply");
  }
  for (const std::string& f : d.firstFailures) {
    Print("first failed pass " + std::to_string(s.failedPassNumber) + ": " + f);
  }
  // The pointer is null when there are no simulator counters to show.
  if (s.sim != nullptr) {
    const rk27sim::SimCounters& c = *s.sim;
    Print("simulator: " + std::to_string(c.requests) + " requests, " + std::to_string(c.replies) +
          " replies, " + std::to_string(c.dropped) + " dropped, " + std::to_string(c.delayed) +
          " delayed, " + std::to_string(c.truncated) + " truncated, " +
          std::to_string(c.corrupted) + " corrupted, " + std::to_string(c.duplicated) +
          " duplicated, " + std::to_string(c.exceptions) + " exceptions, " +
          std::to_string(c.rejected) + " rejected");
  }
}

// A gateway's answer for an absent station comes with neither `answered` nor a fault set, so it
// prints nothing, just like silence.
void TextOutput::StationProbed(const StationProbe& p) {
  // A silent station is told by the summary alone: a scan of 247 stations lists what is there.
  if (p.answered) {
    Print("station " + std::to_string(p.station) + ": answered in " + Fixed(p.ms) + " ms" +
          (p.exception.empty() ? "" : ", " + p.exception));
  } else if (!p.fault.empty()) {
    Print("station " + std::to_string(p.station) + ": invalid reply (" + p.fault + ")");
  }
}

void TextOutput::ScanDone(const ScanSummary& s) {
  std::string list;
  for (int station : s.answered) list += (list.empty() ? "" : ", ") + std::to_string(station);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", s.seconds);
  // The total is the stations probed, not those asked for, so a scan stopped after 5 stations
  // reads "2 of 5".
  Print("scan of " + s.line + ": " + std::to_string(s.answered.size()) + " of " +
        std::to_string(s.probed) + " stations answered" + (list.empty() ? "" : " (" + list + ")") +
        " in " + seconds + " s" + (s.interrupted ? ", interrupted" : ""));
  // Warnings go out apart from the result line, so a scan that ended on a line error still shows
  // what it found.
  if (!s.lineError.empty()) Warn(s.lineError);
  if (s.framingFaults >= kRepeatedFraming) Warn(kFramingHint);
}

}  // namespace rk27poll
