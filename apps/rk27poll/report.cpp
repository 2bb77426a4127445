/*
 * Turns what happens on the line into calls on one chosen output and into running tallies. For an
 * exchange, FrameSent stores the frame, ReplyReceived stores the reply, and Finished compares the
 * two to name the check a refused reply failed. Those causes are filed by station and request, so
 * that FailureText can add them to a pass's failures and Summary can list them by count. The
 * tallies are kept whether or not the trace is on; the trace itself goes to stderr, apart from the
 * output.
 */
#include "rk27poll/report.h"

#include "host/hex_text.h"
#include "host/read_plan.h"
#include "host/reply_check.h"
#include "host/result_meaning.h"
#include "rk27poll/csv_output.h"
#include "rk27poll/json_output.h"
#include "rk27poll/output_line.h"
#include "rk27poll/text_output.h"

namespace rk27poll {
namespace {

// A write whose frame went out, taken back at its deadline.
constexpr const char* kWithdrawn = "withdrawn at its deadline";

// A line of the frame trace on stderr, with the wall clock.
void TraceLine(const std::string& text) {
  Line(stderr, WallClock() + " " + text);
}

// Finished files causes under this key and FailureText looks them up with it, so both must build
// it here and pass the same request text.
std::string RequestKey(int station, const std::string& request) {
  return std::to_string(station) + " " + request;
}

}  // namespace

// JSON wins when both formats are set. Only the text output is given the watch flag.
std::unique_ptr<Output> MakeOutput(const PollOptions& options) {
  if (options.json) return std::make_unique<JsonOutput>(options);
  if (options.csv) return std::make_unique<CsvOutput>(options);
  return std::make_unique<TextOutput>(options, stdout, options.watch);
}

// The options are kept by reference and read on later calls, so they must outlive the report.
Report::Report(const PollOptions& options) : options_(options), output_(MakeOutput(options)) {}

// "Level, D10:2 (request D0:12) at station 1: no reply (41)": the variables first, as named on the
// command line.
std::string Report::FailureText(const rk27host::PassFailure& f) const {
  // `served` holds indexes into the command line's variables; it may be empty, and then the
  // request text stands alone.
  std::string names;
  for (int index : f.served) {
    names += (names.empty() ? "" : ", ") + options_.variables[static_cast<size_t>(index)].text;
  }
  // The exception step below keeps this text up to its last ": " and puts the exception after it,
  // so "D0:12 at station 1: no reply (41)" keeps "D0:12 at station 1: ". That relies on the
  // meaning holding no ": " of its own.
  std::string text = (names.empty() ? f.request : names + " (request " + f.request + ")") +
                     " at station " + std::to_string(f.station) + ": " +
                     rk27host::ResultMeaning(f.code) + " (" + std::to_string(f.code) + ")";
  // An exception reply is the station's answer, whatever the driver made of its length.
  if (!f.exception.empty()) text = text.substr(0, text.rfind(": ") + 2) + f.exception;
  // The cause found is the latest one filed for this station and request. It is left out beside an
  // exception, which already tells why the read failed.
  const auto fault = lastFault_.find(RequestKey(f.station, f.request));
  if (f.exception.empty() && fault != lastFault_.end()) text += ", " + fault->second;
  return text;
}

std::vector<std::string> Report::FailureTexts(
    const std::vector<rk27host::PassFailure>& failures) const {
  std::vector<std::string> texts;
  for (const rk27host::PassFailure& f : failures) texts.push_back(FailureText(f));
  return texts;
}

// Worked out from the options at each call, so Summary, which asks again, names the plan by what
// the options hold at the end.
std::string Report::PlanText() const {
  return rk27host::PlanName(rk27host::PlansLeastTime(options_), options_.driver.blockSize,
                            options_.autoBlockSize, options_.driver.relayMode);
}

// The turnaround text is not set here: PlanAssumes has to run first for the start line to show it.
void Report::Started(const std::string& line, int readRequests) {
  plan_.name = PlanText();
  plan_.readRequests = readRequests;
  output_->Started(line, plan_);
}

void Report::Replanned(int readRequests, const rk27host::PlanFollower& follower) {
  plan_.readRequests = readRequests;
  plan_.turnaround = follower.TurnaroundText();
  // Emptied first, so that a station absent from the new measurements does not keep its old time.
  plan_.measuredMs.clear();
  for (const auto& [station, time] : follower.Pace().measured)
    plan_.measuredMs[station] = rk27wire::Milliseconds(time);
  output_->Replanned(plan_);
}

void Report::Pass(const rk27host::PassStats& pass, const std::vector<ItemValues>& items) {
  output_->Pass(pass, FailureTexts(pass.failures), items);
}

void Report::Once(const rk27host::TrackedRequest& once, const ItemValues& values) {
  output_->Once(once, values);
}

void Report::Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) {
  output_->Write(outcome, item, station);
}

// Corrects a copy of the loop's counts, then derives the figures the outputs share. The tallies in
// `stations_` are changed in place instead, so a second call would hand them the same withdrawals
// again.
void Report::Summary(const RunSummary& s) {
  // The last exchange of a write withdrawn at its deadline ended it: a give-up, not a retry.
  rk27host::LoopStats stats = *s.stats;
  // With 5 retries, 1 give-up and 2 withdrawn writes, the copy ends at 3 retries and 3 give-ups.
  for (const auto& [station, count] : s.withdrawnSent) {
    stations_.Withdrawn(station, count);
    stats.retries -= count;
    stats.givenUp += count;
    stats.givenUpByException[kWithdrawn] += count;  // listed with the give-ups by name
  }
  RunSummary summary = s;
  // This and the pointers in `d` refer to locals and members, so an output may use them during the
  // call but must not keep them.
  summary.stats = &stats;
  Diagnosis d;
  d.plan = plan_;
  d.plan.name = PlanText();
  d.invalid = &faults_;
  d.framingHint = framingFaults_ >= kRepeatedFraming;
  d.stations = &stations_;
  // Pass number 0 means that no pass failed.
  if (s.failedPassNumber > 0) d.firstFailures = FailureTexts(s.failures);
  d.cutOff = stations_.CutOff();
  // Broadcasts are taken out because no station answers them; requests cut off are added because
  // `exchanges` does not hold them. 100 exchanges with 10 broadcasts and 1 cut off give 91.
  d.requests = stats.exchanges - stats.broadcasts + d.cutOff;
  d.errors = stats.exchanges - stats.accepted;
  // The share is of all exchanges, broadcasts included: 195 accepted of 200 give 5 errors and 2.5
  // percent. A run without exchanges gives 0 instead of dividing by zero.
  d.lossPercent = stats.exchanges ? 100.0 * d.errors / stats.exchanges : 0;
  output_->Summary(summary, d);
}

void Report::Warning(const std::string& text) {
  Warn(text);
}

void Report::ProbeSent(int station, const QByteArray& frame) const {
  if (options_.trace)
    TraceLine("-> " + rk27host::HexText(frame) + "   [probe station " + std::to_string(station) +
              "]");
}

void Report::ProbeReply(const QByteArray& reply, const std::string& fault) const {
  if (!options_.trace) return;
  TraceLine(reply.isEmpty()
                ? "<- (nothing)"
                : "<- " + rk27host::HexText(reply) + "   [" + std::to_string(reply.size()) +
                      " bytes" + (fault.empty() ? "" : "; " + fault) + "]");
}

void Report::StationProbed(const StationProbe& p) {
  output_->StationProbed(p);
}

void Report::ScanDone(const ScanSummary& s) {
  output_->ScanDone(s);
}

void Report::LineState(bool up, const std::string& text, const std::vector<ItemValues>& items) {
  output_->LineState(up, text, items);
}

void Report::LineEvent(const std::string& text) {
  Warning(text);
}

void Report::Discarded(const QByteArray& bytes) {
  if (options_.trace) TraceLine("   discarded " + rk27host::HexText(bytes));
}

void Report::FrameSent(const VarInfo& request, const QByteArray& frame) {
  lastFrame_ = frame;
  // Without this, a request that gets no reply would be judged by the reply to the one before.
  lastReply_.clear();
  stations_.Sent(request.station);
  if (!options_.trace) return;
  const std::string target = rk27host::RequestText(request, options_.driver.relayMode);
  TraceLine("-> " + rk27host::HexText(frame) + "   [" +
            (request.kind == rk27::kKindWrite ? "write " : "read ") + target + " station " +
            std::to_string(request.station) + "]");
}

void Report::ReplyReceived(const VarInfo&, const QByteArray& reply, int expected,
                           const std::string& exception) {
  // Stored before the trace check, since Finished needs it with the trace off too.
  lastReply_ = reply;
  stations_.Replied(reply, exception);
  if (!options_.trace) return;
  const std::string wanted = expected < 0 ? "any length" : std::to_string(expected) + " expected";
  if (reply.isEmpty()) {
    TraceLine(expected == rk27::kReplyNone ? "<- (no reply expected)"
                                           : "<- (nothing, " + wanted + ")");
    return;
  }
  TraceLine("<- " + rk27host::HexText(reply) + "   [" + std::to_string(reply.size()) + " bytes, " +
            wanted + (exception.empty() ? "" : "; " + exception) + "]");
}

// Needs the frame and reply of the same exchange, so it must run before the next FrameSent
// replaces them.
std::string Report::FaultOfLastReply(int code) const {
  // Relay frames are no Modbus frames; an accepted reply or none at all has no fault to name.
  if (options_.driver.relayMode || rk27host::IsAccepted(code) || lastReply_.isEmpty()) return {};
  return rk27host::ReplyFault(lastFrame_, lastReply_);
}

void Report::Finished(const VarInfo& request, int code, rk27host::WorkKind) {
  stations_.Finished(code);
  const std::string fault = FaultOfLastReply(code);
  if (!fault.empty()) {
    // Counted by the check, without the lengths that tell one reply from another.
    ++faults_[fault.substr(0, fault.find(" ("))];
    if (rk27host::IsFramingFault(fault)) ++framingFaults_;
    lastFault_[RequestKey(request.station,
                          rk27host::RequestText(request, options_.driver.relayMode))] = fault;
  }
  if (options_.trace) {
    TraceLine("   result " + std::to_string(code) + " " + rk27host::ResultMeaning(code) +
              (fault.empty() ? "" : ": " + fault));
  }
}

}  // namespace rk27poll
