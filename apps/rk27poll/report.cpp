#include "rk27poll/report.h"

#include <sys/time.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <ctime>

#include "host/areas.h"
#include "host/hex_text.h"
#include "host/read_plan.h"
#include "host/reply_check.h"
#include "host/result_meaning.h"
#include "host/value_codec.h"

namespace rk27poll {
namespace {

using rk27host::Micros;

constexpr double kMicrosPerMilli = 1000.0;
// Garbled replies seen this often point at the line's settings rather than one bad frame.
constexpr int kRepeatedFraming = 2;
constexpr const char* kFramingHint =
    "replies keep failing their CRC or framing: check the baud rate, parity and stop bits "
    "(-b, -P, -s)";

double Ms(Micros duration) {
  return static_cast<double>(duration.count()) / kMicrosPerMilli;
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// One output line, flushed at once so that a reader sees each event as it happens.
void Line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// "14:03:07.042", the wall clock as line traces show it.
void TraceLine(const std::string& text) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  std::fprintf(stderr, "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<long>(now.tv_usec / 1000), text.c_str());
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string RequestKey(int station, const std::string& request) {
  return std::to_string(station) + " " + request;
}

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

void AddOutcome(QJsonObject* event, const rk27host::TrackedRequest& request) {
  (*event)["status"] = rk27host::OutcomeName(request.Result());
  (*event)["code"] = request.Code();
  (*event)["meaning"] = Q(rk27host::ResultMeaning(request.Code()));
  if (!request.exception.empty()) (*event)["exception"] = Q(request.exception);
}

}  // namespace

// "Level, D10:2 (request D0:12) at station 1: no reply (41)": the variables first, as named on the
// command line.
std::string Report::FailureText(const rk27host::PassFailure& f) const {
  std::string names;
  for (int index : f.served) {
    names += (names.empty() ? "" : ", ") + options_.variables[static_cast<size_t>(index)].text;
  }
  std::string text = (names.empty() ? f.request : names + " (request " + f.request + ")") +
                     " at station " + std::to_string(f.station) + ": " +
                     rk27host::ResultMeaning(f.code) + " (" + std::to_string(f.code) + ")";
  // An exception reply is the station's answer, whatever the driver made of its length.
  if (!f.exception.empty()) text = text.substr(0, text.rfind(": ") + 2) + f.exception;
  const auto fault = lastFault_.find(RequestKey(f.station, f.request));
  if (f.exception.empty() && fault != lastFault_.end()) text += ", " + fault->second;
  return text;
}

void Report::Emit(QJsonObject event) const {
  event["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  Line(QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString());
}

std::string Report::PlanText() const {
  return rk27host::PlanName(rk27host::PlansLeastTime(options_), options_.driver.blockSize,
                            options_.autoBlockSize, options_.driver.relayMode);
}

void Report::Started(const std::string& line, int readRequests) {
  if (options_.json) {
    Emit({{"event", "start"},
          {"line", Q(line)},
          {"read_requests", readRequests},
          {"plan", Q(PlanText())},
          {"turnaround", Q(turnaround_)}});
    return;
  }
  Line("rk27poll on " + line + ", " + std::to_string(readRequests) + " read requests planned (" +
       PlanText() + " plan, " + turnaround_ + ")");
}

void Report::Replanned(int readRequests, const rk27host::PlanFollower& follower) {
  turnaround_ = follower.TurnaroundText();
  if (options_.json) {
    QJsonObject measured;
    for (const auto& [station, time] : follower.Pace().measured)
      measured[Q(std::to_string(station))] = rk27wire::Milliseconds(time);
    Emit({{"event", "replan"},
          {"read_requests", readRequests},
          {"plan", Q(PlanText())},
          {"turnaround", Q(turnaround_)},
          {"turnaround_ms", measured}});
    return;
  }
  Line("read plan made again for the " + turnaround_ + ": " + std::to_string(readRequests) +
       " read requests");
}

std::string Report::Label(const ItemValues& values, int i) const {
  const PollItem& item = *values.item;
  std::string name =
      item.tag >= 0 && item.ref.count == 1 ? item.text : rk27host::ValueName(item.ref, i);
  if (options_.driver.perVarStation) name = std::to_string(values.station) + "/" + name;
  return name;
}

void Report::ValueLines(const ItemValues& values) {
  const PollItem& item = *values.item;
  const rk27host::VariableRef& ref = item.ref;
  const rk27host::Tag* tag =
      item.tag >= 0 ? &options_.tags[static_cast<size_t>(item.tag)] : nullptr;
  // Plain 16-bit registers and counters show their hex form beside the number, as before.
  const bool hexBeside = tag == nullptr && !ref.typeGiven && !rk27host::IsBitArea(ref.areaType);
  char line[160];
  for (size_t i = 0; i < values.raw.size(); ++i) {
    const std::string name = Label(values, static_cast<int>(i));
    const char* mark = values.stale[i] ? "  stale" : values.uncertain[i] ? "  uncertain" : "";
    std::string shown = "-";
    if (values.read[i] && tag != nullptr) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", tag->Engineering(values.raw[i]));
      shown = number + (tag->unit.empty() ? "" : " " + tag->unit);
    } else if (values.read[i]) {
      shown = rk27host::FormatValue(values.raw[i], ref.areaType, ref.type);
      if (hexBeside) {
        shown +=
            "  " + rk27host::FormatValue(values.raw[i], ref.areaType, rk27host::ValueType::kHex);
      }
    }
    std::snprintf(line, sizeof line, "  %-14s %s%s", name.c_str(), shown.c_str(), mark);
    Line(line);
  }
}

QJsonObject Report::ItemJson(const ItemValues& values) const {
  const PollItem& item = *values.item;
  const rk27host::Tag* tag =
      item.tag >= 0 ? &options_.tags[static_cast<size_t>(item.tag)] : nullptr;
  QJsonArray shown, raw, stale, uncertain;
  for (size_t i = 0; i < values.raw.size(); ++i) {
    const QJsonValue none(QJsonValue::Null);
    raw.append(values.read[i] ? QJsonValue(values.raw[i]) : none);
    shown.append(!values.read[i]  ? none
                 : tag != nullptr ? QJsonValue(tag->Engineering(values.raw[i]))
                                  : QJsonValue(values.raw[i]));
    stale.append(static_cast<bool>(values.stale[i]));
    uncertain.append(static_cast<bool>(values.uncertain[i]));
  }
  QJsonObject json{{"name", Q(item.text)},
                   {"address", Q(rk27host::CanonicalText(item.ref))},
                   {"type", rk27host::TypeName(item.ref.type)},
                   {"station", values.station},
                   {"values", shown},
                   {"stale", stale},
                   {"uncertain", uncertain}};
  if (tag != nullptr) {
    json["raw"] = raw;
    json["unit"] = Q(tag->unit);
  }
  return json;
}

void Report::Pass(const rk27host::PassStats& pass, const std::vector<ItemValues>& items) {
  if (options_.json) {
    QJsonArray variables, failures;
    const double unexpected = pass.unexpectedFrames;
    for (const ItemValues& v : items) variables.append(ItemJson(v));
    for (const rk27host::PassFailure& f : pass.failures) failures.append(Q(FailureText(f)));
    QJsonObject event{{"event", "pass"},
                      {"pass", pass.number},
                      {"ok", pass.ok},
                      {"ms", Ms(pass.busy)},
                      {"late_wait_ms", Ms(pass.lateWait)},
                      {"unexpected_frames", unexpected},
                      {"variables", variables}};
    if (!pass.ok) event["failures"] = failures;
    Emit(event);
    return;
  }
  std::string head = "pass " + std::to_string(pass.number) + ": " + (pass.ok ? "ok" : "failed") +
                     ", " + Fixed(Ms(pass.busy)) + " ms";
  if (pass.lateWait.count() > 0)
    head += " (+" + Fixed(Ms(pass.lateWait)) + " ms waiting for late replies)";
  if (pass.unexpectedFrames > 0)
    head += ", " + std::to_string(pass.unexpectedFrames) + " frames where no reply was due";
  Line(head);
  for (const rk27host::PassFailure& f : pass.failures) Line("  failed: " + FailureText(f));
  for (const ItemValues& v : items) ValueLines(v);
}

void Report::Once(const rk27host::TrackedRequest& once, const ItemValues& values) {
  if (options_.json) {
    QJsonObject event = ItemJson(values);
    event["event"] = "once";
    event["notified"] = once.notified;
    AddOutcome(&event, once);
    Emit(event);
    return;
  }
  Line("once " + values.item->text + ": " + OutcomeText(once));
  ValueLines(values);
}

void Report::Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) {
  if (options_.json) {
    QJsonObject event{{"event", "write"},
                      {"name", Q(item.target.text)},
                      {"address", Q(rk27host::CanonicalText(item.target.ref))},
                      {"station", station},
                      {"status", rk27host::WriteStateName(outcome.state)},
                      {"code", outcome.code},
                      {"meaning", Q(rk27host::ResultMeaning(outcome.code))}};
    if (!outcome.reason.empty()) event["reason"] = Q(outcome.reason);
    Emit(event);
    return;
  }
  std::string text = rk27host::WriteStateName(outcome.state);
  if (!outcome.reason.empty()) text += ": " + outcome.reason;
  if (rk27host::IsGivenUp(outcome.code)) text += " (" + std::to_string(outcome.code) + ")";
  Line("write " + item.target.text + ": " + text);
}

void Report::Summary(const RunSummary& s) {
  const rk27host::LoopStats& stats = *s.stats;
  const long answered = stats.exchanges - stats.broadcasts;
  const long errors = stats.exchanges - stats.accepted;
  const double loss = stats.exchanges ? 100.0 * errors / stats.exchanges : 0;
  if (options_.json) {
    QJsonObject byCode, exceptions;
    for (const auto& [code, count] : stats.givenUpByCode) {
      byCode[Q(std::to_string(code) + " " + rk27host::ResultMeaning(code))] =
          static_cast<double>(count);
    }
    for (const auto& [name, count] : stats.exceptions)
      exceptions[Q(name)] = static_cast<double>(count);
    for (const auto& [name, count] : stats.givenUpByException)
      byCode[Q(name)] = static_cast<double>(count);
    QJsonObject event{{"event", "summary"},
                      {"line", Q(s.line)},
                      {"plan", Q(PlanText())},
                      {"turnaround", Q(turnaround_)},
                      {"reconnects", static_cast<double>(s.reconnects)},
                      {"passes", stats.passes},
                      {"failed_passes", stats.failedPasses},
                      {"exchanges", static_cast<double>(stats.exchanges)},
                      {"requests", static_cast<double>(answered)},
                      {"broadcasts", static_cast<double>(stats.broadcasts)},
                      {"retries", static_cast<double>(stats.retries)},
                      {"failures", static_cast<double>(stats.givenUp)},
                      {"given_up", byCode},
                      {"exceptions", exceptions},
                      {"unexpected_frames", static_cast<double>(stats.unexpectedFrames)},
                      {"uncertain_replies", static_cast<double>(stats.uncertainReplies)},
                      {"last_pass_ms", Ms(stats.lastPass)},
                      {"mean_pass_ms", Ms(stats.MeanPass())},
                      {"worst_pass_ms", Ms(stats.worstPass)},
                      {"late_wait_ms", Ms(stats.lateWait)},
                      {"period_wait_ms", Ms(s.periodWait)},
                      {"bytes_out", static_cast<double>(stats.bytesOut)},
                      {"bytes_in", static_cast<double>(stats.bytesIn)},
                      {"frames_sent", static_cast<double>(stats.exchanges)},
                      {"frames_received", static_cast<double>(stats.accepted - stats.broadcasts)},
                      {"errors", static_cast<double>(errors)},
                      {"loss_percent", loss},
                      {"interrupted", s.interrupted},
                      {"exit_status", s.exitStatus}};
    QJsonObject faults;
    for (const auto& [cause, count] : faults_) faults[Q(cause)] = static_cast<double>(count);
    event["invalid_replies"] = faults;
    event["stations"] = stations_.Json();
    if (framingFaults_ >= kRepeatedFraming) event["hint"] = kFramingHint;
    if (s.failedPassNumber > 0) {
      QJsonArray failures;
      for (const rk27host::PassFailure& f : s.failures) failures.append(Q(FailureText(f)));
      event["first_failed_pass"] =
          QJsonObject{{"pass", s.failedPassNumber}, {"failures", failures}};
    }
    if (s.sim != nullptr) {
      event["sim"] = QJsonObject{{"requests", static_cast<double>(s.sim->requests)},
                                 {"replies", static_cast<double>(s.sim->replies)},
                                 {"dropped", static_cast<double>(s.sim->dropped)},
                                 {"delayed", static_cast<double>(s.sim->delayed)},
                                 {"truncated", static_cast<double>(s.sim->truncated)},
                                 {"corrupted", static_cast<double>(s.sim->corrupted)},
                                 {"duplicated", static_cast<double>(s.sim->duplicated)},
                                 {"exceptions", static_cast<double>(s.sim->exceptions)},
                                 {"rejected", static_cast<double>(s.sim->rejected)}};
    }
    Emit(event);
    return;
  }
  Line("--- " + s.line + " poll statistics" + (s.interrupted ? " (interrupted)" : "") + ", " +
       PlanText() + " plan, " + turnaround_ + " ---");
  Line(std::to_string(stats.passes) + " passes (" + std::to_string(stats.failedPasses) +
       " failed); pass time last " + Fixed(Ms(stats.lastPass)) + " ms, mean " +
       Fixed(Ms(stats.MeanPass())) + " ms, worst " + Fixed(Ms(stats.worstPass)) + " ms; " +
       Fixed(Ms(stats.lateWait)) + " ms waiting for late replies, " + Fixed(Ms(s.periodWait)) +
       " ms for the period");
  Line(std::to_string(answered) + " requests sent, " +
       std::to_string(stats.accepted - stats.broadcasts) + " answered, " +
       std::to_string(stats.broadcasts) + " broadcasts; " + std::to_string(stats.retries) +
       " retries, " + std::to_string(stats.givenUp) + " given up; " + Fixed(loss) + "% loss; " +
       std::to_string(stats.bytesOut) + " bytes out, " + std::to_string(stats.bytesIn) + " in");
  for (const std::string& line : stations_.Lines()) Line(line);
  if (s.reconnects > 0) Line(std::to_string(s.reconnects) + " reconnects after lost connections");
  for (const auto& [code, count] : stats.givenUpByCode) {
    Line("given up: " + std::to_string(count) + " x " + std::to_string(code) + " " +
         rk27host::ResultMeaning(code));
  }
  for (const auto& [name, count] : stats.givenUpByException) {
    Line("given up: " + std::to_string(count) + " x " + name);
  }
  for (const auto& [name, count] : stats.exceptions) {
    Line("exception replies: " + std::to_string(count) + " x " + name);
  }
  for (const auto& [cause, count] : faults_) {
    Line("invalid replies: " + std::to_string(count) + " x " + cause);
  }
  if (framingFaults_ >= kRepeatedFraming) Line(kFramingHint);
  if (stats.unexpectedFrames > 0) {
    Line(std::to_string(stats.unexpectedFrames) +
         " frames came where no reply was due (late or repeated replies), " +
         std::to_string(stats.uncertainReplies) +
         " reads marked uncertain; raise the timeout (-o) above the station's slowest reply");
  }
  if (s.failedPassNumber > 0) {
    for (const rk27host::PassFailure& f : s.failures) {
      Line("first failed pass " + std::to_string(s.failedPassNumber) + ": " + FailureText(f));
    }
  }
  if (s.sim != nullptr) {
    const rk27sim::SimCounters& c = *s.sim;
    Line("simulator: " + std::to_string(c.requests) + " requests, " + std::to_string(c.replies) +
         " replies, " + std::to_string(c.dropped) + " dropped, " + std::to_string(c.delayed) +
         " delayed, " + std::to_string(c.truncated) + " truncated, " + std::to_string(c.corrupted) +
         " corrupted, " + std::to_string(c.duplicated) + " duplicated, " +
         std::to_string(c.exceptions) + " exceptions, " + std::to_string(c.rejected) + " rejected");
  }
}

void Report::Warning(const std::string& text) {
  std::fprintf(stderr, "rk27poll: %s\n", text.c_str());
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
  if (options_.json) {
    QJsonObject event{
        {"event", "station"}, {"station", p.station}, {"answered", p.answered}, {"ms", p.ms}};
    if (!p.exception.empty()) event["exception"] = Q(p.exception);
    if (!p.fault.empty()) event["fault"] = Q(p.fault);
    Emit(event);
    return;
  }
  // A silent station is told by the summary alone: a scan of 247 stations lists what is there.
  if (p.answered) {
    Line("station " + std::to_string(p.station) + ": answered in " + Fixed(p.ms) + " ms" +
         (p.exception.empty() ? "" : ", " + p.exception));
  } else if (!p.fault.empty()) {
    Line("station " + std::to_string(p.station) + ": invalid reply (" + p.fault + ")");
  }
}

void Report::ScanDone(const ScanSummary& s) {
  std::string hint;
  if (s.framingFaults >= kRepeatedFraming) hint = kFramingHint;
  if (options_.json) {
    QJsonArray answered;
    for (int station : s.answered) answered.append(station);
    QJsonObject event{{"event", "summary"},
                      {"line", Q(s.line)},
                      {"probed", s.probed},
                      {"answered", answered},
                      {"seconds", s.seconds},
                      {"interrupted", s.interrupted},
                      {"framing_faults", s.framingFaults}};
    if (!hint.empty()) event["hint"] = Q(hint);
    if (!s.lineError.empty()) event["line_error"] = Q(s.lineError);
    Emit(event);
    return;
  }
  std::string list;
  for (int station : s.answered) list += (list.empty() ? "" : ", ") + std::to_string(station);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", s.seconds);
  Line("scan of " + s.line + ": " + std::to_string(s.answered.size()) + " of " +
       std::to_string(s.probed) + " stations answered" + (list.empty() ? "" : " (" + list + ")") +
       " in " + seconds + " s" + (s.interrupted ? ", interrupted" : ""));
  if (!s.lineError.empty()) Warning(s.lineError);
  if (!hint.empty()) Warning(hint);
}

void Report::LineEvent(const std::string& text) {
  Warning(text);
}

void Report::Discarded(const QByteArray& bytes) {
  if (options_.trace) TraceLine("   discarded " + rk27host::HexText(bytes));
}

void Report::FrameSent(const VarInfo& request, const QByteArray& frame) {
  lastFrame_ = frame;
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
