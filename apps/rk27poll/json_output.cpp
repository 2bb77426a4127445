/*
 * Turns each poll event into a compact JSON object on stdout. A handler builds an object whose
 * "event" member names its kind, and Emit stamps the time and writes it out. Passes, one-shot
 * reads and a lost line describe their values in the shape made by ItemJson, and one-shot reads
 * add their result through AddOutcome. The end of a run and the end of a station scan both use the
 * kind "summary", so a reader must tell them apart by their other members.
 */
#include "rk27poll/json_output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "host/resolution.h"
#include "host/result_meaning.h"
#include "host/value_codec.h"
#include "rk27poll/output_line.h"

namespace rk27poll {
namespace {

// fromStdString reads the bytes as UTF-8, so text in another encoding would not come through
// intact.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Takes the event by value, so adding the time leaves the caller's object as it was. The stamp is
// taken when the event is written, not when the exchange took place.
void Emit(QJsonObject event) {
  event["time"] = Q(UtcTime());
  // The compact form has no line breaks, and those inside strings are escaped, so an event stays
  // on one line.
  Line(stdout, QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString());
}

QJsonArray Texts(const std::vector<std::string>& texts) {
  QJsonArray array;
  for (const std::string& text : texts) array.append(Q(text));
  return array;
}

// Adds how a request ended. The exception member is left out when the request names none, so a
// reader must allow for its absence.
void AddOutcome(QJsonObject* event, const rk27host::TrackedRequest& request) {
  (*event)["status"] = rk27host::OutcomeName(request.Result());
  (*event)["code"] = request.Code();
  (*event)["meaning"] = Q(rk27host::ResultMeaning(request.Code()));
  if (!request.exception.empty()) (*event)["exception"] = Q(request.exception);
}

}  // namespace

void JsonOutput::Started(const std::string& line, const PlanInUse& plan) {
  Emit({{"event", "start"},
        {"line", Q(line)},
        {"read_requests", plan.readRequests},
        {"plan", Q(plan.name)},
        {"turnaround", Q(plan.turnaround)}});
}

void JsonOutput::Replanned(const PlanInUse& plan) {
  QJsonObject measured;
  // JSON keys are strings, so station 3 measured at 12 ms becomes "3": 12.
  for (const auto& [station, ms] : plan.measuredMs) measured[Q(std::to_string(station))] = ms;
  Emit({{"event", "replan"},
        {"read_requests", plan.readRequests},
        {"plan", Q(plan.name)},
        {"turnaround", Q(plan.turnaround)},
        {"turnaround_ms", measured}});
}

// Describes one item through parallel arrays, in which the same index speaks of the same value.
// The read, stale and uncertain flags are indexed by the position in raw, so they must be at least
// as long.
QJsonObject JsonOutput::ItemJson(const ItemValues& values) const {
  const PollItem& item = *values.item;
  // A negative index means the item has no tag; its numbers are then shown unconverted.
  const rk27host::Tag* tag =
      item.tag >= 0 ? &options_.tags[static_cast<size_t>(item.tag)] : nullptr;
  QJsonArray shown, raw, stale, uncertain;
  for (size_t i = 0; i < values.raw.size(); ++i) {
    const QJsonValue none(QJsonValue::Null);
    raw.append(values.read[i] ? QJsonValue(values.raw[i]) : none);
    // A value not marked as read becomes null, so its stored number cannot pass for a reading: 7
    // read and 9 not read give [7, null] without a tag. With a tag, the number is converted to
    // engineering units first and then put through the tag's resolution.
    shown.append(!values.read[i]  ? none
                 : tag != nullptr ? QJsonValue(rk27host::Resolution(*tag).Engineering(
                                        tag->Engineering(values.raw[i])))
                                  : QJsonValue(values.raw[i]));
    // The cast yields a plain bool, so the array holds true or false whatever element type the
    // flags are stored in.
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
  // Without a tag, "values" already holds the raw numbers, so "raw" appears only beside converted
  // ones.
  if (tag != nullptr) {
    json["raw"] = raw;
    json["unit"] = Q(tag->unit);
  }
  return json;
}

void JsonOutput::Pass(const rk27host::PassStats& pass, const std::vector<std::string>& failures,
                      const std::vector<ItemValues>& items) {
  QJsonArray variables;
  const double unexpected = pass.unexpectedFrames;
  for (const ItemValues& v : items) variables.append(ItemJson(v));
  QJsonObject event{{"event", "pass"},
                    {"pass", pass.number},
                    {"ok", pass.ok},
                    {"ms", Ms(pass.busy)},
                    {"late_wait_ms", Ms(pass.lateWait)},
                    {"unexpected_frames", unexpected},
                    {"variables", variables}};
  // The list goes out only with a failed pass; a good one has no such member.
  if (!pass.ok) event["failures"] = Texts(failures);
  Emit(event);
}

void JsonOutput::Once(const rk27host::TrackedRequest& once, const ItemValues& values) {
  // Starts from the item's own object, so the outcome sits beside its name and values instead of
  // in a nested list as in a pass.
  QJsonObject event = ItemJson(values);
  event["event"] = "once";
  event["notified"] = once.notified;
  AddOutcome(&event, once);
  Emit(event);
}

void JsonOutput::Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) {
  QJsonObject event{{"event", "write"},
                    {"name", Q(item.target.text)},
                    {"address", Q(rk27host::CanonicalText(item.target.ref))},
                    {"station", station},
                    {"status", rk27host::WriteStateName(outcome.state)},
                    {"code", outcome.code},
                    {"meaning", Q(rk27host::ResultMeaning(outcome.code))}};
  // Left out when the outcome gives no reason.
  if (!outcome.reason.empty()) event["reason"] = Q(outcome.reason);
  Emit(event);
}

void JsonOutput::LineState(bool up, const std::string& text, const std::vector<ItemValues>& items) {
  QJsonArray variables;
  for (const ItemValues& v : items) variables.append(ItemJson(v));
  QJsonObject event{{"event", "line"}, {"state", up ? "open" : "lost"}, {"text", Q(text)}};
  // Only the loss of the line carries the variables, with their stale and uncertain flags as they
  // stand at that moment.
  if (!up) event["variables"] = variables;
  Emit(event);
}

void JsonOutput::Summary(const RunSummary& s, const Diagnosis& d) {
  // The statistics, and further down d.invalid and d.stations, are dereferenced unchecked, so the
  // caller must set all three; only s.sim may be null.
  const rk27host::LoopStats& stats = *s.stats;
  QJsonObject byCode, exceptions;
  for (const auto& [code, count] : stats.givenUpByCode) {
    // The key joins code and meaning, so a reader needs no table of codes.
    byCode[Q(std::to_string(code) + " " + rk27host::ResultMeaning(code))] =
        static_cast<double>(count);
  }
  for (const auto& [name, count] : stats.exceptions)
    exceptions[Q(name)] = static_cast<double>(count);
  // These names share one object with the code keys above. Assigning to a key already present
  // would replace its count, not add to it.
  for (const auto& [name, count] : stats.givenUpByException)
    byCode[Q(name)] = static_cast<double>(count);
  // Counts go out as doubles, which hold whole numbers exactly up to 2^53. Broadcasts get no
  // reply, so they are taken off the accepted exchanges to give the frames received: 100 accepted
  // with 4 broadcasts make 96. The frames sent are the exchanges under a second name.
  QJsonObject event{{"event", "summary"},
                    {"line", Q(s.line)},
                    {"plan", Q(d.plan.name)},
                    {"turnaround", Q(d.plan.turnaround)},
                    {"reconnects", static_cast<double>(s.reconnects)},
                    {"passes", stats.passes},
                    {"failed_passes", stats.failedPasses},
                    {"exchanges", static_cast<double>(stats.exchanges)},
                    {"requests", static_cast<double>(d.requests)},
                    {"broadcasts", static_cast<double>(stats.broadcasts)},
                    {"retries", static_cast<double>(stats.retries)},
                    {"failures", static_cast<double>(stats.givenUp)},
                    {"cut_off", static_cast<double>(d.cutOff)},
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
                    {"errors", static_cast<double>(d.errors)},
                    {"loss_percent", d.lossPercent},
                    {"interrupted", s.interrupted},
                    {"exit_status", s.exitStatus}};
  QJsonObject faults;
  for (const auto& [cause, count] : *d.invalid) faults[Q(cause)] = static_cast<double>(count);
  event["invalid_replies"] = faults;
  event["stations"] = d.stations->Json();
  if (d.framingHint) event["hint"] = kFramingHint;
  // A number of 0 means that no pass failed, and the member is then absent.
  if (s.failedPassNumber > 0) {
    event["first_failed_pass"] =
        QJsonObject{{"pass", s.failedPassNumber}, {"failures", Texts(d.firstFailures)}};
  }
  // Without these counters the member is absent, which a reader can tell from counters that are
  // all zero.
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
}

void JsonOutput::StationProbed(const StationProbe& p) {
  QJsonObject event{
      {"event", "station"}, {"station", p.station}, {"answered", p.answered}, {"ms", p.ms}};
  // Exception and fault are tested separately, so an event may carry either, both or neither.
  if (!p.exception.empty()) event["exception"] = Q(p.exception);
  if (!p.fault.empty()) event["fault"] = Q(p.fault);
  Emit(event);
}

void JsonOutput::ScanDone(const ScanSummary& s) {
  QJsonArray answered;
  // The array is written even when no station answered, and is then empty.
  for (int station : s.answered) answered.append(station);
  QJsonObject event{{"event", "summary"},
                    {"line", Q(s.line)},
                    {"probed", s.probed},
                    {"answered", answered},
                    {"seconds", s.seconds},
                    {"interrupted", s.interrupted},
                    {"framing_faults", s.framingFaults}};
  // The hint starts at the limit itself; below it the reader still gets the count in
  // "framing_faults".
  if (s.framingFaults >= kRepeatedFraming) event["hint"] = kFramingHint;
  if (!s.lineError.empty()) event["line_error"] = Q(s.lineError);
  Emit(event);
}

}  // namespace rk27poll
