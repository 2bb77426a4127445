// Tag lists in JSON, read with QJsonDocument:
//   {"tags": [{"name": "Tank1Level", "address": "D100@s16", "scale": 0.1, "offset": 0,
//              "unit": "m", "station": 1, "writable": false, "description": "...",
//              "alarm": {"high": 9.5, "low": 0.5, "deadband": 0.2}}]}
// name and address are required; engineering value = raw x scale + offset. A bit's alarm is the
// value that raises it: "alarm": {"state": true}. "group": "Boiler" files a tag under a group for
// the hosts that show groups; a single bit may name its two states: "texts": ["Off", "Running"].
#ifndef RK27HOST_TAG_FILE_H
#define RK27HOST_TAG_FILE_H

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "host/value_codec.h"
#include "host/variable_ref.h"

namespace rk27host {

// When a tag is in alarm, in engineering units: above high or below low, back to normal only
// once the value is inside by the deadband; a bit when it has the alarm state.
struct TagAlarm {
  std::optional<double> high;
  std::optional<double> low;
  double deadband = 0;
  std::optional<bool> state;

  bool Any() const { return high || low || state; }
};

struct Tag {
  std::string name;
  VariableRef address;  // its station, when the tag names one, is address.station
  double scale = 1;
  double offset = 0;
  std::string unit;
  bool writable = false;
  std::string description;
  TagAlarm alarm;
  std::string group;               // empty: none
  std::vector<std::string> texts;  // a single bit's texts for 0 and 1, or empty

  double Engineering(double raw) const { return raw * scale + offset; }
  // The raw value a write of `engineering` sends; false with the reason (out of range, or not a
  // value the tag holds exactly, with the nearest ones).
  bool ToRaw(double engineering, double* raw, std::string* why) const {
    return rk27host::ToRaw(engineering, {scale, offset}, address.areaType, address.type, raw, why,
                           name, unit);
  }
};

// Parses a tag list; `source` names it in messages. False with a message that names the source,
// the tag and the field.
bool ParseTags(const QByteArray& json, const std::string& source, std::vector<Tag>* tags,
               std::string* error);

bool ReadTagFile(const std::string& path, std::vector<Tag>* tags, std::string* error);

// The tag called `name`, or nullptr.
const Tag* FindTag(const std::vector<Tag>& tags, const std::string& name);

}  // namespace rk27host

#endif
