/*
 * Turns a JSON tag list into checked Tag values, or into one message about the first thing wrong.
 * ReadTagFile limits the size and hands the bytes to ParseTags, which runs a TagReader over them.
 * The reader goes tag by tag and field by field; each check returns false through Fail, and that
 * false travels straight up to the caller. The caller's list is replaced only when every tag has
 * passed.
 */
#include "host/tag_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "host/driver_link.h"
#include "host/printable.h"
#include "wire/modbus_limits.h"

namespace rk27host {
namespace {

// Checked against each key of a tag; a new field needs its name here, in the message in ReadTag
// and a read of its own.
constexpr const char* kFields[] = {"name",     "address",     "station", "scale", "offset", "unit",
                                   "writable", "description", "alarm",   "group", "texts"};
// A bit's texts: one for 0, one for 1.
constexpr int kBitTexts = 2;
constexpr const char* kAlarmFields[] = {"high", "low", "deadband", "state"};
// Characters a tag name cannot hold: it is written as NAME=VALUE and listed with commas.
constexpr const char* kNameForbidden = "=, /@:\t";
// Far beyond any plant's tags; a file larger than this is no tag list (/dev/zero, a disk image),
// and reading it whole would take the memory before the parser could say so.
constexpr qint64 kMaxTagFileBytes = 16 * 1024 * 1024;

// Reads one list. The helpers share the error target and tagLabel_, which says where the reader
// is, so they need not pass either along.
class TagReader {
 public:
  TagReader(const std::string& source, std::string* error) : source_(source), error_(error) {}

  bool Read(const QByteArray& json, std::vector<Tag>* tags) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
      return Fail(source_ + ": not JSON: " + parseError.errorString().toStdString() +
                  " at offset " + std::to_string(parseError.offset));
    }
    // For a document that is an array, object() is empty and the value undefined, so asking before
    // the checks below does no harm.
    const QJsonValue list = document.object().value("tags");
    if (!document.isObject() || !list.isArray()) {
      return Fail(source_ + ": expected an object with a \"tags\" array");
    }
    // Collected apart, so a fault in the last tag leaves the caller's list as it was.
    std::vector<Tag> out;
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i) {
      // Counted from 1 for people; it stands until the tag's name is known to be good.
      tagLabel_ = "tag " + std::to_string(i + 1);
      Tag tag;
      if (!array.at(i).isObject()) return Fail(Where() + "is not an object");
      if (!ReadTag(array.at(i).toObject(), &tag)) return false;
      // Names are compared exactly, so Tank1 and tank1 are two tags. Each tag is searched for
      // among all those before it.
      if (FindTag(out, tag.name) != nullptr) {
        return Fail(Where("name") + "'" + tag.name + "' is used by an earlier tag");
      }
      out.push_back(tag);
    }
    *tags = std::move(out);
    return true;
  }

 private:
  // The order matters: the name comes first so that later messages can quote it, and the address
  // comes before station, writable, alarm and texts, which are checked against its station, area,
  // type or count.
  bool ReadTag(const QJsonObject& object, Tag* tag) {
    if (!String(object, "name", true, &tag->name)) return false;
    if (tag->name.empty() || tag->name.find_first_of(kNameForbidden) != std::string::npos ||
        HasControl(tag->name)) {
      return Fail(Where("name") +
                  "must be a non-empty name without spaces, control characters or any of =,/@: "
                  "'" +
                  tag->name + "' is not");
    }
    tagLabel_ = "tag '" + tag->name + "'";
    // A misspelt optional field, such as "scal", would otherwise go unnoticed and leave the
    // default in force.
    for (auto it = object.begin(); it != object.end(); ++it) {
      const std::string key = it.key().toStdString();
      if (std::find(std::begin(kFields), std::end(kFields), key) == std::end(kFields)) {
        return Fail(Where(key) +
                    "unknown field (fields: name address station scale offset "
                    "unit writable description alarm group texts)");
      }
    }
    std::string address;
    if (!String(object, "address", true, &address)) return false;
    std::string why;
    // The parser's own reason is passed on behind the place.
    if (!ParseVariableRef(address, false, &tag->address, &why)) return Fail(Where("address") + why);
    if (object.contains("station") && !Station(object.value("station"), tag)) return false;
    if (!Number(object, "scale", &tag->scale) || !Number(object, "offset", &tag->offset)) {
      return false;
    }
    // With a scale of 0 every raw value would show as the offset, and no written value could be
    // turned back into a raw one.
    if (tag->scale == 0) return Fail(Where("scale") + "must not be 0");
    if (!String(object, "unit", false, &tag->unit) ||
        !String(object, "description", false, &tag->description)) {
      return false;
    }
    if (object.contains("writable")) {
      if (!object.value("writable").isBool())
        return Fail(Where("writable") + "must be true or false");
      tag->writable = object.value("writable").toBool();
      // Only "writable": true is refused here; an X tag may still say false.
      if (tag->writable && tag->address.areaType == rk27::kAreaX) {
        return Fail(Where("writable") + "X inputs cannot be written");
      }
    }
    if (object.contains("alarm") && !Alarm(object.value("alarm"), tag)) return false;
    if (!String(object, "group", false, &tag->group)) return false;
    if (object.contains("texts") && !Texts(object.value("texts"), tag)) return false;
    return true;
  }

  bool Texts(const QJsonValue& value, Tag* tag) {
    // Two texts can name only two states, so a word or a run of several bits has no use for them.
    if (tag->address.type != ValueType::kBit || tag->address.count != 1) {
      return Fail(Where("texts") + "is for a single bit");
    }
    const QJsonArray texts = value.toArray();
    if (!value.isArray() || texts.size() != kBitTexts) {
      return Fail(Where("texts") + "must be two texts, for 0 and for 1");
    }
    for (const QJsonValue& text : texts) {
      // Trimming serves only the test for blank text; the text is stored with its spaces.
      if (!text.isString() || text.toString().trimmed().isEmpty()) {
        return Fail(Where("texts") + "must be two texts, for 0 and for 1");
      }
      tag->texts.push_back(text.toString().toStdString());
    }
    // Equal texts would make the two states look the same on screen.
    if (tag->texts[0] == tag->texts[1]) return Fail(Where("texts") + "must differ");
    return true;
  }

  // A bit takes only "state", other values only "high", "low" and "deadband". Each limit is stored
  // as it is read, and the limits are compared with one another once all are in.
  bool Alarm(const QJsonValue& value, Tag* tag) {
    if (!value.isObject()) return Fail(Where("alarm") + "must be an object");
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      const std::string key = it.key().toStdString();
      if (std::find(std::begin(kAlarmFields), std::end(kAlarmFields), key) ==
          std::end(kAlarmFields)) {
        return Fail(Where("alarm." + key) + "unknown field (fields: high low deadband state)");
      }
    }
    TagAlarm& alarm = tag->alarm;
    const bool bit = tag->address.type == ValueType::kBit && tag->address.count == 1;
    if (object.contains("state")) {
      if (!bit) return Fail(Where("alarm.state") + "is for a single bit; give high or low");
      if (!object.value("state").isBool()) {
        return Fail(Where("alarm.state") + "must be true or false");
      }
      alarm.state = object.value("state").toBool();
    }
    for (const char* field : {"high", "low", "deadband"}) {
      // Absent limits stay unset in their optionals, which differs from a limit of 0.
      if (!object.contains(field)) continue;
      if (bit) return Fail(Where(std::string("alarm.") + field) + "a bit's alarm is its state");
      double number = 0;
      // The lookup uses the short key, the message the full path, such as alarm.high.
      if (!Number(object, field, &number, std::string("alarm.") + field)) return false;
      // The comparison goes through std::string because == on two char pointers would compare
      // addresses, not text.
      if (field == std::string("high")) alarm.high = number;
      if (field == std::string("low")) alarm.low = number;
      if (field == std::string("deadband")) alarm.deadband = number;
    }
    // Any() does not count the deadband, so {"deadband": 0.2} alone is refused, and so is an empty
    // object.
    if (!alarm.Any()) return Fail(Where("alarm") + "gives no limit (high, low or state)");
    if (alarm.deadband < 0) return Fail(Where("alarm.deadband") + "must not be negative");
    // Equal limits are refused too: with low and high both 5, no value but 5 itself would be out
    // of alarm.
    if (alarm.high && alarm.low && *alarm.low >= *alarm.high) {
      return Fail(Where("alarm.low") + "must be below high");
    }
    return true;
  }

  // The station may stand in the address, in this field or in both, as long as they agree. Without
  // either, address.station stays as the address parser left it.
  bool Station(const QJsonValue& value, Tag* tag) {
    // JSON has only one number type, so 3.0 passes as station 3 while 3.5 differs from its floor
    // and is refused.
    const double station = value.toDouble(-1);
    if (!value.isDouble() || station != std::floor(station) || station < rk27wire::kFirstStation ||
        station > rk27wire::kLastStation) {
      return Fail(Where("station") + "must be a whole number from " +
                  std::to_string(rk27wire::kFirstStation) + " to " +
                  std::to_string(rk27wire::kLastStation));
    }
    // A negative station in the address means that it named none, and this field then supplies it.
    if (tag->address.station >= 0 && tag->address.station != static_cast<int>(station)) {
      return Fail(Where("station") + "differs from the station in the address");
    }
    tag->address.station = static_cast<int>(station);
    return true;
  }

  // A missing optional field leaves the target untouched, so the defaults in Tag hold. A JSON null
  // counts as present and fails the string check.
  bool String(const QJsonObject& object, const char* field, bool required, std::string* out) {
    const QJsonValue value = object.value(field);
    if (value.isUndefined() && !required) return true;
    if (value.isUndefined()) return Fail(Where(field) + "is missing");
    if (!value.isString()) return Fail(Where(field) + "must be a string");
    *out = value.toString().toStdString();
    return true;
  }

  // Missing is fine here for every caller, and the target then keeps its value: scale stays 1 and
  // offset 0. The optional name replaces the key in messages only.
  bool Number(const QJsonObject& object, const char* field, double* out,
              const std::string& name = std::string()) {
    const QJsonValue value = object.value(field);
    if (value.isUndefined()) return true;
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
      return Fail(Where(name.empty() ? field : name) + "must be a number");
    }
    *out = value.toDouble();
    return true;
  }

  // Gives the start of a message, as "plant.json: tag 'Level', field 'scale': ", or without the
  // field part when none is given.
  std::string Where(const std::string& field = std::string()) const {
    return source_ + ": " + tagLabel_ + (field.empty() ? ": " : ", field '" + field + "': ");
  }

  // Returns false so that a check can report and leave in one statement. Messages can quote text
  // from the file, hence the pass through Printable.
  bool Fail(const std::string& message) {
    *error_ = Printable(message);
    return false;
  }

  // A reference, so the source string must outlive the reader; ParseTags uses the reader within a
  // single expression.
  const std::string& source_;
  std::string* error_;
  std::string tagLabel_;
};

}  // namespace

bool ParseTags(const QByteArray& json, const std::string& source, std::vector<Tag>* tags,
               std::string* error) {
  return TagReader(source, error).Read(json, tags);
}

bool ReadTagFile(const std::string& path, std::vector<Tag>* tags, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = Printable(path) + ": cannot read: " + file.errorString().toStdString();
    return false;
  }
  // One byte past the limit tells a file that is too large, of whatever kind, without reading it.
  const QByteArray json = file.read(kMaxTagFileBytes + 1);
  // The read stops at 16777217 bytes, so a result of that size means there was more than the limit
  // allows; exactly 16777216 still passes.
  if (json.size() > kMaxTagFileBytes) {
    *error = Printable(path) + ": larger than " + std::to_string(kMaxTagFileBytes) +
             " bytes, too large for a tag list";
    return false;
  }
  return ParseTags(json, path, tags, error);
}

// The pointer leads into the vector and is good only until the vector changes or goes away.
const Tag* FindTag(const std::vector<Tag>& tags, const std::string& name) {
  for (const Tag& tag : tags) {
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

}  // namespace rk27host
