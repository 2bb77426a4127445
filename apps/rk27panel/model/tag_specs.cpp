/*
 * Converts tags between the host's rk27host::Tag, the panel's TagSpec and the JSON of a tag file.
 * Reading lets rk27host::ReadTagFile parse the file and passes each tag through SpecOf; writing
 * builds the text in TagFileJson and hands it to WriteTextFile. Both directions copy field by
 * field, so a new TagSpec field needs a line in SpecOf and one in TagFileJson, or it is lost on
 * the way. The write checks judge an address alone, not a tag's writable flag.
 */
#include "rk27panel/model/tag_specs.h"

#include <zerin_rk27/records.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "host/tag_file.h"
#include "rk27panel/model/panel_text.h"
#include "rk27panel/model/text_file.h"

namespace rk27panel {
namespace {

TagSpec SpecOf(const rk27host::Tag& tag) {
  TagSpec spec;
  spec.name = FromStd(tag.name);
  spec.address = FromStd(rk27host::CanonicalText(tag.address));
  // A negative station means the tag names none, and the address stays without a prefix; station 2
  // puts "2/" in front.
  if (tag.address.station >= 0) spec.address.prepend(QString::number(tag.address.station) + '/');
  spec.scale = tag.scale;
  spec.offset = tag.offset;
  spec.unit = FromStd(tag.unit);
  spec.writable = tag.writable;
  spec.description = FromStd(tag.description);
  spec.alarm = tag.alarm;
  spec.group = FromStd(tag.group);
  for (const std::string& text : tag.texts) spec.texts << FromStd(text);
  return spec;
}

// The tests on high, low and state ask whether they are set, not what they hold, so a high limit
// of 0 is still written.
QJsonObject AlarmJson(const rk27host::TagAlarm& alarm) {
  QJsonObject o;
  if (alarm.high) o.insert(QStringLiteral("high"), *alarm.high);
  if (alarm.low) o.insert(QStringLiteral("low"), *alarm.low);
  if (alarm.deadband != 0) o.insert(QStringLiteral("deadband"), alarm.deadband);
  if (alarm.state) o.insert(QStringLiteral("state"), *alarm.state);
  return o;
}

}  // namespace

bool ReadTagSpecs(const QString& path, std::vector<TagSpec>* tags, QString* error) {
  std::vector<rk27host::Tag> read;
  std::string why;
  // The file is read into a local list, so a failed read leaves `tags` as it was.
  if (!rk27host::ReadTagFile(path.toStdString(), &read, &why)) {
    *error = FromStd(why);
    return false;
  }
  tags->clear();
  for (const rk27host::Tag& tag : read) tags->push_back(SpecOf(tag));
  return true;
}

QByteArray TagFileJson(const std::vector<TagSpec>& tags) {
  QJsonArray list;
  for (const TagSpec& tag : tags) {
    QJsonObject o{{QStringLiteral("name"), tag.name}, {QStringLiteral("address"), tag.address}};
    // Defaults stay out, as a hand-written file leaves them out.
    if (tag.scale != 1) o.insert(QStringLiteral("scale"), tag.scale);
    if (tag.offset != 0) o.insert(QStringLiteral("offset"), tag.offset);
    if (!tag.unit.isEmpty()) o.insert(QStringLiteral("unit"), tag.unit);
    if (tag.writable) o.insert(QStringLiteral("writable"), true);
    if (!tag.description.isEmpty()) o.insert(QStringLiteral("description"), tag.description);
    if (tag.alarm.Any()) o.insert(QStringLiteral("alarm"), AlarmJson(tag.alarm));
    if (!tag.group.isEmpty()) o.insert(QStringLiteral("group"), tag.group);
    if (!tag.texts.isEmpty())
      o.insert(QStringLiteral("texts"), QJsonArray::fromStringList(tag.texts));
    list.append(o);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("tags"), list}}).toJson();
}

bool TakesWrites(const rk27host::VariableRef& ref) {
  return ref.count == 1 && ref.areaType != rk27::kAreaX;
}

bool AddressTakesWrites(const QString& address) {
  rk27host::VariableRef ref;
  std::string ignored;
  // The order matters: `ref` is looked at only once the parse has filled it.
  return !rk27host::ParseVariableRef(address.trimmed().toStdString(), false, &ref, &ignored) ||
         TakesWrites(ref);
}

bool WriteTagSpecs(const QString& path, const std::vector<TagSpec>& tags, QString* error) {
  return WriteTextFile(path, QString::fromUtf8(TagFileJson(tags)), error);
}

}  // namespace rk27panel
