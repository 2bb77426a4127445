#include "rk27panel/link/tag_text.h"

#include <algorithm>
#include <cmath>

#include "host/value_codec.h"
#include "rk27panel/model/display_format.h"
#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

// Significant digits of a scaled f32 value: a float's precision, without binary noise.
constexpr int kFloatDigits = 7;
// The finest resolution a scale or offset is taken to have.
constexpr int kMaxDecimals = 9;
constexpr double kDecimalTolerance = 1e-9;

bool Unscaled(const rk27host::Tag& tag) {
  return tag.scale == 1 && tag.offset == 0;
}

// The decimals `x` is written with: 2 for 0.01, 0 for 5.
int DecimalsOf(double x) {
  double shifted = std::fabs(x);
  for (int d = 0; d < kMaxDecimals; ++d, shifted *= 10) {
    if (std::fabs(shifted - std::round(shifted)) <= kDecimalTolerance * std::max(1.0, shifted)) {
      return d;
    }
  }
  return kMaxDecimals;
}

// A scaled integer as fine as its scale and offset resolve it: 624 x 0.1 - 50 is "12.4", not
// "12.400000000000006", and 4294967295 x 0.001 keeps all its digits.
QString ScaledText(const rk27host::Tag& tag, double engineering) {
  if (tag.address.type == rk27host::ValueType::kF32) {
    return QString::number(engineering, 'g', kFloatDigits);
  }
  QString text =
      QString::number(engineering, 'f', std::max(DecimalsOf(tag.scale), DecimalsOf(tag.offset)));
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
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
  if (!Unscaled(tag) || type == rk27host::ValueType::kBit || type == rk27host::ValueType::kF32) {
    return 0;
  }
  const rk27host::ValueRange range = rk27host::RangeOf(tag.address.areaType, type);
  return static_cast<int>(std::lround(std::log2(range.high - range.low + 1)));
}

bool IntegerSigned(const rk27host::Tag& tag) {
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
  const rk27host::ValueRange raw = rk27host::RangeOf(tag.address.areaType, tag.address.type);
  QString low = EngineeringText(tag, tag.Engineering(raw.low));
  QString high = EngineeringText(tag, tag.Engineering(raw.high));
  if (tag.scale < 0) std::swap(low, high);
  return Tr("%1 to %2").arg(low, high);
}

bool ParseTyped(const rk27host::Tag& tag, const QString& text, double* engineering,
                QString* reason) {
  if (Unscaled(tag)) {
    QString typed = text;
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
