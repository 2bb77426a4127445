/*
 * Builds the JSON the bridge publishes for tags, line status and set results, and reads the JSON
 * of set requests. The functions keep no state between calls; the builders share small helpers
 * that write a missing or non-finite number, or a missing time, as null. A request's id is kept as
 * plain JSON, the form in which SetResultPayload writes an id into its answer.
 */
#include "rk27mqtt/payloads.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace rk27mqtt {
namespace {

// A set request is a number with an optional id; anything longer is not one.
constexpr int kMaxSetPayloadBytes = 1024;
constexpr double kMicrosPerMilli = 1000;

// JSON has no notation for NaN or infinity, so these become null.
QJsonValue Number(double value) {
  return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// One value as a number, several as an array, none as null.
QJsonValue Numbers(const std::vector<double>& values) {
  if (values.empty()) return QJsonValue();
  if (values.size() == 1) return Number(values.front());
  QJsonArray array;
  // A non-finite element becomes null in its place, so the later values keep their positions.
  for (const double value : values) array.append(Number(value));
  return array;
}

// Zero stands for no time and gives null. The text is UTC with milliseconds: 1500 gives
// "1970-01-01T00:00:01.500Z".
QJsonValue Time(int64_t ms) {
  if (ms == 0) return QJsonValue();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// True and false count as 1 and 0. Text is not converted, so "5" in quotes is refused, as are
// null, arrays and objects; *value is then left alone.
bool ValueOf(const QJsonValue& json, double* value) {
  if (json.isBool()) {
    *value = json.toBool() ? 1 : 0;
    return true;
  }
  if (!json.isDouble()) return false;
  *value = json.toDouble();
  return true;
}

// There is no default case, so a compiler can warn when a new outcome is not handled here.
const char* OutcomeName(SetOutcome outcome) {
  switch (outcome) {
    case SetOutcome::kDone:
      return "done";
    case SetOutcome::kSent:
      return "sent";
    case SetOutcome::kSuperseded:
      return "superseded";
    case SetOutcome::kGivenUp:
      return "given up";
    case SetOutcome::kUnconfirmed:
      return "unconfirmed";
    case SetOutcome::kRefused:
      break;
  }
  return "refused";
}

}  // namespace

// Decides for the tag payload both whether numbers are shown and which quality name goes with
// them, so the two cannot disagree.
bool HasValue(Quality quality) {
  return quality == Quality::kGood || quality == Quality::kStale || quality == Quality::kUncertain;
}

const char* PublishedQualityName(Quality quality) {
  // Reads that failed before the tag was ever read leave it with no value, as before them.
  return rk27host::QualityName(HasValue(quality) ? quality : Quality::kNoValue);
}

// The first six keys are present in every payload, with null where there is nothing to show. The
// time is that of the last good read, not of publishing, so a stale value carries its old time.
QByteArray TagStatePayload(const PortTag& tag, const PortReading& reading) {
  const bool hasValue = HasValue(reading.quality);
  QJsonObject object{{"value", hasValue ? Numbers(reading.values) : QJsonValue()},
                     {"raw", hasValue ? Numbers(reading.raw) : QJsonValue()},
                     {"quality", PublishedQualityName(reading.quality)},
                     {"unit", tag.unit},
                     {"type", tag.type},
                     {"time", Time(reading.lastGoodMs)}};
  if (reading.quality != Quality::kGood && !reading.problem.empty()) {
    object.insert("error", QString::fromStdString(reading.problem));
  }
  // A pending value is shown whatever the quality, even when the value itself is null.
  if (reading.pending) object.insert("pending", Number(*reading.pending));
  return Compact(object);
}

QByteArray StatusPayload(const BridgeStatus& status, int64_t nowMs) {
  if (!status.online) {
    QJsonObject object{{"state", "offline"}, {"reason", status.reason}};
    // A time of 0 leaves the key out here, whereas the online payload would carry a null.
    if (nowMs != 0) object.insert("time", Time(nowMs));
    return Compact(object);
  }
  const LineHealth& h = status.health;
  // A double holds whole counts exactly up to 2^53. The pass times are converted from
  // microseconds, so 12500 is published as 12.5.
  QJsonObject line{{"passes", double(h.passes)},
                   {"retries", double(h.retries)},
                   {"giveUps", double(h.giveUps)},
                   {"reconnects", double(h.reconnects)},
                   {"lastPassMs", double(h.lastPassUs) / kMicrosPerMilli},
                   {"meanPassMs", double(h.meanPassUs) / kMicrosPerMilli}};
  if (!h.error.empty()) line.insert("error", QString::fromStdString(h.error));
  if (h.down) line.insert("down", true);
  QJsonObject object{
      {"state", "online"}, {"tags", status.tags}, {"line", line}, {"time", Time(nowMs)}};
  if (!h.plan.empty()) {
    object.insert("plan", QJsonObject{{"name", QString::fromStdString(h.plan)},
                                      {"readRequests", h.readRequests},
                                      {"replans", h.replans},
                                      {"turnaround", QString::fromStdString(h.turnaround)}});
  }
  return Compact(object);
}

bool ParseSetPayload(const QByteArray& payload, SetRequest* request, QString* why) {
  *request = SetRequest();
  // Tested before parsing, so an oversized payload costs no parsing: 1024 bytes pass, 1025 do not.
  if (payload.size() > kMaxSetPayloadBytes) {
    *why = QString("the payload is longer than %1 bytes").arg(kMaxSetPayloadBytes);
    return false;
  }
  // Qt 5 reads only objects and arrays at the top, so a bare value is read as an array of one.
  QJsonParseError error{};
  // The payload 5 becomes [5]. An empty payload becomes [] and "1,2" becomes [1,2], both valid
  // JSON, which is why the size must be exactly one.
  const QJsonDocument document = QJsonDocument::fromJson('[' + payload + ']', &error);
  const QJsonArray outer = document.array();
  if (error.error != QJsonParseError::NoError || outer.size() != 1) {
    *why = "the payload is not JSON: give a number or {\"value\": NUMBER}";
    return false;
  }
  QJsonValue value = outer.first();
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    // The id is taken before the checks that can refuse the object, so that a refusal can still be
    // matched to its request. Without an id this is undefined.
    request->id = object.value("id");
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() != "value" && it.key() != "id") {
        *why = QString("unknown field '%1': only \"value\" and \"id\" are taken").arg(it.key());
        return false;
      }
    }
    if (!object.contains("value")) {
      *why = "the object has no \"value\"";
      return false;
    }
    // From here both forms take the same path. An object nested inside "value" is not unwrapped
    // again and fails the next check.
    value = object.value("value");
  }
  if (!ValueOf(value, &request->value)) {
    *why = "the value is not a number, true or false";
    return false;
  }
  return true;
}

QByteArray SetResultPayload(const SetResult& result, int64_t nowMs) {
  QJsonObject object{{"outcome", OutcomeName(result.outcome)}, {"time", Time(nowMs)}};
  // A request without an id, or with a null one, gets an answer without the key.
  if (!result.id.isNull() && !result.id.isUndefined()) object.insert("id", result.id);
  // The extra keys depend on the outcome: a refusal has a reason but no value, and a code comes
  // only with a value given up.
  switch (result.outcome) {
    case SetOutcome::kDone:
    case SetOutcome::kSent:
      object.insert("value", Number(result.value));
      break;
    case SetOutcome::kGivenUp:
      object.insert("value", Number(result.value));
      object.insert("code", result.code);
      object.insert("meaning", result.detail);
      break;
    case SetOutcome::kSuperseded:
    case SetOutcome::kUnconfirmed:
      object.insert("value", Number(result.value));
      object.insert("meaning", result.detail);
      break;
    case SetOutcome::kRefused:
      object.insert("reason", result.detail);
      break;
  }
  return Compact(object);
}

}  // namespace rk27mqtt
