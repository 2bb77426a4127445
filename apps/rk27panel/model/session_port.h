// What the panel needs of a running session: the exchange loop lives on a thread of its own, and
// every call here returns at once, whatever the line is doing.
#ifndef RK27PANEL_MODEL_SESSION_PORT_H
#define RK27PANEL_MODEL_SESSION_PORT_H

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "host/request_tracker.h"
#include "host/session.h"
#include "host/station_tally.h"

namespace rk27panel {

// The host layer's own states: the panel shows them all, "given up" included.
using rk27host::Quality;
using rk27host::WriteState;

// One tag's latest value as the register mirror holds it.
struct TagValue {
  Quality quality = Quality::kNoValue;
  QString text;                // typed and scaled, without the unit; empty when there is no value
  std::vector<double> values;  // the same in engineering units, one per value of the tag
  double number = 0;           // the first of them, for plotting and alarms
  int code = 0;                // result code of the last failed read
  QString exception;           // the Modbus exception that read named, if any
  QString cause;               // why the quality is not good, as the session says
  QDateTime lastGood;
  // While a write is pending: the value being written (text above stays the PLC's last value).
  QString writing;
};

// Only a value the host is sure the PLC holds now is shown as good: a pending write makes the
// PLC's last value uncertain, and every quality but kGood is not good, whatever it is named.
inline bool ShownGood(const TagValue& value) {
  return value.quality == Quality::kGood && value.writing.isEmpty();
}

struct WriteStatus {
  WriteState state = WriteState::kNone;
  int code = 0;    // result code of a write given up
  QString reason;  // why a write was refused
};

// The static description of a tag, for the table's first columns.
struct TagInfo {
  QString name;
  QString address;  // in the PLC's numbering, with station and type ("2/D200@f32")
  QString unit;
  QString description;
  bool writable = false;
  bool bit = false;  // a single bit, written and confirmed as ON or OFF
  rk27host::TagAlarm alarm;
  QString group;      // empty: none
  QStringList texts;  // a single bit's own texts for 0 and 1, or empty: OFF and ON
  // Bits of the raw integer an unscaled integer tag holds (16 or 32), which may be shown in hex
  // or binary, and whether it is signed (its upper half negative); 0 for any other tag.
  int integerBits = 0;
  bool integerSigned = false;
};

// A write checked against the tag's type and scale, for the operator to confirm before it is
// queued.
struct WriteCheck {
  double engineering = 0;  // the value to write
  QString value;           // the value the PLC gets, as the table shows it, without the unit
  QString range;           // the values the tag takes, in engineering units, without the unit
};

// A tag added by hand, with the fields of a tag in a tag file.
struct TagSpec {
  QString name;
  QString address;  // variable reference with type: "D200@f32", "2/M0:8"
  double scale = 1;
  double offset = 0;
  QString unit;
  bool writable = false;
  QString description;
  rk27host::TagAlarm alarm;
  QString group;
  QStringList texts;
};

struct PortStats {
  quint64 exchanges = 0;
  quint64 retries = 0;
  quint64 accepted = 0;
  std::map<int, quint64> givenUpByCode;
  std::map<QString, quint64> exceptions;  // by name: "exception 2, illegal data address"
  quint64 reconnects = 0;
  quint64 passes = 0;
  double passLastMs = 0;
  double passMeanMs = 0;
  double passWorstMs = 0;
  QString lineError;  // why the line is down, empty while it works
  QString plan;       // the read plan polled, once connected: "least-time", "driver, block size 32"
  int readRequests = 0;  // in the plan polled
  // What the plan polled assumes of each station's turnaround, measured or given, as the
  // session words it: "turnaround 2.0 ms at station 1 (measured)".
  QString turnaround;
  quint64 replans = 0;  // plans made again for a measured turnaround
  std::map<int, rk27host::StationTally> stations;
};

enum class TrafficKind { kFrameOut, kReplyIn, kResult, kLine };

// One line of the traffic monitor, stamped when the exchange thread saw it.
struct TrafficEvent {
  TrafficKind kind = TrafficKind::kFrameOut;
  QDateTime time;
  QString request;                                         // in the PLC's numbering: "1/D100:4"
  int station = -1;                                        // of the request; -1 for a line event
  rk27host::WorkKind work = rk27host::WorkKind::kUnknown;  // what the request serves
  QByteArray bytes;                                        // as they went over the wire
  int code = -1;         // result code, -1 when the event has none
  QString text;          // the code's meaning, the Modbus exception's name or the line event
  bool failure = false;  // a failed exchange or a line event
};

// The interface the models see a session through: HostSessionPort (link/) is the one over the
// host layer's Session, and the tests give a fake.
class SessionPort {
 public:
  virtual ~SessionPort() = default;

  virtual std::vector<TagInfo> Tags() const = 0;
  // The tag's value through GetRegisterData; never waits for the line.
  virtual TagValue Value(int tag) const = 0;
  // Checks a value typed in engineering units (a bit also takes ON and OFF) against the tag;
  // false with the reason. Queues nothing.
  virtual bool CheckWrite(int tag, const QString& typed, WriteCheck* check,
                          QString* reason) const = 0;
  // Queues a checked write; false with the reason when the session refuses it.
  virtual bool Write(int tag, const WriteCheck& check, QString* reason) = 0;
  virtual WriteStatus WriteOutcome(int tag) const = 0;
  virtual bool ReadOnce(int tag, QString* reason) = 0;
  virtual PortStats Stats() const = 0;
  // The traffic since the last call, oldest first.
  virtual std::vector<TrafficEvent> TakeTraffic() = 0;
  // The meaning of a result code, for the quality column and the statistics.
  virtual QString Meaning(int code) const = 0;
  virtual QString Description() const = 0;
};

}  // namespace rk27panel

#endif
