/*
 * Turns a host tag's numbers into the panel's text and typed text back into numbers. Nearly every
 * function first asks whether the tag is scaled: unscaled tags use the codec of their raw type,
 * scaled ones plain numbers, and single unscaled bits get names.
 */
#include "rk27panel/link/tag_text.h"

#include <cmath>

#include "host/resolution.h"
#include "host/value_codec.h"
#include "rk27panel/model/display_format.h"
#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

// Compared exactly: any other scale or offset, however close, makes the tag a scaled one.
bool Unscaled(const rk27host::Tag& tag) {
  return tag.scale == 1 && tag.offset == 0;
}

// A scaled value as fine as its scale and offset resolve it, as every host shows it.
QString ScaledText(const rk27host::Tag& tag, double engineering) {
  return FromStd(rk27host::Resolution(tag).Text(engineering));
}

// Unscaled, the engineering value is the raw one, in its type's own notation.
QString EngineeringText(const rk27host::Tag& tag, double engineering) {
  if (!Unscaled(tag)) return ScaledText(tag, engineering);
  return FromStd(rk27host::FormatValue(engineering, tag.address.areaType, tag.address.type));
}

}  // namespace

bool IsBitTag(const rk27host::Tag& tag) {
  return tag.address.type == rk27host::ValueType::kBit && Unscaled(tag);
}

int IntegerBits(const rk27host::Tag& tag) {
  const rk27host::ValueType type = tag.address.type;
  // A float's range says nothing about its width, so it is excluded before the range is measured.
  if (!Unscaled(tag) || type == rk27host::ValueType::kBit || type == rk27host::ValueType::kF32) {
    return 0;
  }
  const rk27host::ValueRange range = rk27host::RangeOf(tag.address.areaType, type);
  // The count of values gives the width: 0 to 65535 and -32768 to 32767 both hold 65536 values,
  // and log2 of that is 16.
  return static_cast<int>(std::lround(std::log2(range.high - range.low + 1)));
}

bool IntegerSigned(const rk27host::Tag& tag) {
  // The width is tested first, so a float or a scaled tag is not called signed merely because its
  // range starts below zero.
  return IntegerBits(tag) > 0 && rk27host::RangeOf(tag.address.areaType, tag.address.type).low < 0;
}

QString ValuesText(const rk27host::Tag& tag, const std::vector<double>& raw) {
  QStringList parts;
  for (double value : raw) parts << EngineeringText(tag, tag.Engineering(value));
  return parts.join(QStringLiteral(", "));
}

QStringList BitTexts(const rk27host::Tag& tag) {
  QStringList texts;
  for (const std::string& text : tag.texts) texts << FromStd(text);
  return texts;
}

QString WrittenText(const rk27host::Tag& tag, double engineering) {
  if (IsBitTag(tag)) return BitName(BitTexts(tag), engineering != 0);
  return EngineeringText(tag, engineering);
}

QString EngineeringRange(const rk27host::Tag& tag) {
  if (IsBitTag(tag)) {
    const QStringList texts = BitTexts(tag);
    return Tr("%1 or %2").arg(BitName(texts, false), BitName(texts, true));
  }
  // Scaled tags map these raw bounds: 0 to 65535 with scale 0.1 and offset -50 becomes -50 to
  // 6553.5 - 50 = 6503.5.
  const rk27host::ValueRange raw = rk27host::RangeOf(tag.address.areaType, tag.address.type);
  if (Unscaled(tag)) {
    return Tr("%1 to %2").arg(EngineeringText(tag, raw.low), EngineeringText(tag, raw.high));
  }
  // Bounds in full, as every host names a range: "-50 to 6503.5".
  const rk27host::ValueRange range = rk27host::ScaledRange(raw, {tag.scale, tag.offset});
  return Tr("%1 to %2")
      .arg(FromStd(rk27host::BoundText(range.low)), FromStd(rk27host::BoundText(range.high)));
}

bool ParseTyped(const rk27host::Tag& tag, const QString& text, double* engineering,
                QString* reason) {
  if (Unscaled(tag)) {
    QString typed = text;
    // The general state names become digits in any letter case; the tag file's own texts are not
    // translated here. Everything else goes to ParseValue as typed.
    if (IsBitTag(tag) && text.compare(BitText(true), Qt::CaseInsensitive) == 0) typed = "1";
    if (IsBitTag(tag) && text.compare(BitText(false), Qt::CaseInsensitive) == 0) typed = "0";
    std::string why;
    if (rk27host::ParseValue(typed.toStdString(), tag.address.areaType, tag.address.type,
                             engineering, &why)) {
      return true;
    }
    *reason = FromStd(why);
    return false;
  }
  bool ok = false;
  *engineering = text.toDouble(&ok);
  if (!ok) *reason = Tr("'%1' is not a number").arg(text);
  return ok;
}

}  // namespace rk27panel
