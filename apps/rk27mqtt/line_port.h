// What the bridge needs of the line it serves, and nothing more: its tags, their latest readings,
// writes with their outcomes and the line's health. The program implements it over the host
// layer's session; the tests implement it with a table.
#ifndef RK27MQTT_LINE_PORT_H
#define RK27MQTT_LINE_PORT_H

#include <QString>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/session.h"

namespace rk27mqtt {

using rk27host::Quality;
using rk27host::WriteOutcome;
using rk27host::WriteState;

struct PortTag {
  QString name;
  QString unit;
  QString type;  // "u16", "f32", "bit", ...
  bool writable = false;
  QString description = {};
  QString address = {};  // the PLC address as the tag file gives it
  int count = 1;         // values at that address
  bool scaled = false;   // a scale or offset applies, so the values are not the raw ones
  int station = -1;      // the station the tag names; -1: the line's default one
};

struct PortReading {
  Quality quality = Quality::kNoValue;
  // One per value of the tag's address (most tags have one), as the PLC last reported them, a
  // write's value only once a read brings it back; empty before the first read.
  std::vector<double> values;  // engineering units: raw x scale + offset
  std::vector<double> raw;
  int64_t lastGoodMs = 0;         // milliseconds since the epoch of the last good read; 0: none yet
  std::string problem;            // why the quality is not good
  std::optional<double> pending;  // the value of a write of the tag not yet settled
};

// Values read alike: equal, or both not a number (a float the PLC holds as NaN).
inline bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  }
  return true;
}

struct LineHealth {
  uint64_t passes = 0;
  uint64_t retries = 0;
  uint64_t giveUps = 0;
  uint64_t reconnects = 0;
  uint64_t lastPassUs = 0;  // time of the last pass on the line, from first frame to last reply
  uint64_t meanPassUs = 0;
  std::string error;  // the line's last failure; empty while it works
  bool down = false;  // it failed, or never opened, and is not open again yet
  // The read plan polled, empty before one is made: its name, its requests, how often it was
  // made again for a measured turnaround, and the turnaround it assumes (given or measured).
  std::string plan;
  int readRequests = 0;
  int replans = 0;
  std::string turnaround;
};

class LinePort {
 public:
  virtual ~LinePort() = default;
  virtual const std::vector<PortTag>& Tags() const = 0;
  virtual PortReading Read(int tag) const = 0;
  // Queues a write in engineering units, which the line settles within its own write deadline;
  // false with the reason when the value is not one the tag holds, the tag is not writable or the
  // line is down. Its outcome then shows in LastWrite.
  virtual bool Write(int tag, double value, std::string* why) = 0;
  virtual WriteOutcome LastWrite(int tag) const = 0;
  virtual LineHealth Health() const = 0;
  // `changed` is called, on any thread, with the tags whose reading or latest write outcome
  // changed, once Read and LastWrite show it, and with none when only the line's health did, so
  // that the bridge looks at those alone. A change that Write makes itself is not notified.
  virtual void SetChangeNotifier(std::function<void(const std::vector<int>& tags)> changed) = 0;
};

}  // namespace rk27mqtt

#endif
