// The JSON the bridge publishes and the set requests it reads, through QJsonDocument.
#ifndef RK27MQTT_PAYLOADS_H
#define RK27MQTT_PAYLOADS_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>

#include "rk27mqtt/line_port.h"

namespace rk27mqtt {

// PREFIX/TAG: {"value": 21.5, "raw": 215, "quality": "good", "unit": "degC", "type": "s16",
// "time": "2026-12-30T08:15:20.123Z"}. value and raw are arrays for a tag of several values,
// null before the first read (a float that is not a number is null too); time is that of the
// last good read, null before it; "error" says why the last read failed while not good;
// "pending" is the value of a write not yet settled, which is not the PLC's until a read brings
// it back.
QByteArray TagStatePayload(const PortTag& tag, const PortReading& reading);

// "good", "stale", "uncertain", "no value" (also for a tag whose reads were given up before its
// first value)
const char* PublishedQualityName(Quality quality);
// Whether a reading of this quality has a value to publish.
bool HasValue(Quality quality);

struct BridgeStatus {
  bool online = false;
  QString reason;  // why offline: "stopped", "connection lost"
  int tags = 0;
  LineHealth health;
};

// PREFIX/$status: {"state": "online", "tags": 12, "line": {"passes": ..., "retries": ...,
// "giveUps": ..., "reconnects": ..., "lastPassMs": ..., "meanPassMs": ..., "error": ...,
// "down": true}, "plan": {"name": "least-time", "readRequests": ..., "replans": ...,
// "turnaround": "turnaround 5 ms until measured"}, "time": ...}, the error while the line fails,
// down while it is not open, the plan once one is made; offline: {"state": "offline", "reason":
// ...}
QByteArray StatusPayload(const BridgeStatus& status, int64_t nowMs);

struct SetRequest {
  double value = 0;
  QJsonValue id;  // echoed in the result so the sender can match it; null when not given
};

// A set message: a bare number or true/false, or {"value": NUMBER|BOOL, "id": ANY}. False with
// the reason for anything else; the id is taken whenever the payload is an object that has one,
// so that a refusal answers its caller too.
bool ParseSetPayload(const QByteArray& payload, SetRequest* request, QString* why);

// Sent: a broadcast went out, which no station confirms. Superseded: not written, a later write
// of the same units replaced it before it was sent. Unconfirmed: its frame went out but no reply
// confirmed it, or the line gave no outcome in time: it may or may not have landed.
enum class SetOutcome { kDone, kSent, kSuperseded, kGivenUp, kUnconfirmed, kRefused };

struct SetResult {
  SetOutcome outcome = SetOutcome::kRefused;
  QJsonValue id;
  double value = 0;  // the value written (done, given up and unconfirmed)
  int code = 0;      // given up: the driver's result code
  QString detail;    // given up and unconfirmed: what happened; refused: the reason
};

// PREFIX/TAG/set/result: {"outcome": "done", "value": 3.5, "id": ..., "time": ...};
// {"outcome": "given up", "code": 12, "meaning": "..."}; {"outcome": "unconfirmed", "meaning":
// "..."}; {"outcome": "refused", "reason": "..."}
QByteArray SetResultPayload(const SetResult& result, int64_t nowMs);

}  // namespace rk27mqtt

#endif
