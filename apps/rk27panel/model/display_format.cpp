/*
 * Writes a tag's values in a chosen notation and reads typed text back in the same one. FormatsFor
 * decides from the tag's type which formats fit, and both directions ask it through Takes, so a
 * format that does not fit gives the tag's own text on the way out and a plain number on the way
 * in. Single bits bypass the formats and go by the names of their states. Key and FromKey carry a
 * format through the settings, and both rely on the same table of names.
 */
#include "rk27panel/model/display_format.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

#include "rk27panel/model/panel_text.h"
#include "rk27panel/model/tag_table_model.h"

namespace rk27panel {
namespace {

// Significant digits of the float form: a single-precision value's.
constexpr int kFloatDigits = 7;
constexpr int kBitsPerHexDigit = 4;
constexpr int kHexBase = 16;
constexpr int kBinaryBase = 2;

// The key is what the settings hold, so changing one makes FromKey refuse formats already saved.
// The entry for kOwn has to stay first in the table, because NamedOf falls back to it.
struct Named {
  DisplayBase base;
  const char* key;
  const char* name;
};

// The names are marked for the translation they are looked up in when shown.
constexpr Named kNamed[] = {
    {DisplayBase::kOwn, "own", QT_TRANSLATE_NOOP("rk27panel", "Own")},
    {DisplayBase::kDecimal, "decimal", QT_TRANSLATE_NOOP("rk27panel", "Decimal")},
    {DisplayBase::kHex, "hex", QT_TRANSLATE_NOOP("rk27panel", "Hex")},
    {DisplayBase::kBinary, "binary", QT_TRANSLATE_NOOP("rk27panel", "Binary")},
    {DisplayBase::kFloat, "float", QT_TRANSLATE_NOOP("rk27panel", "Float")},
    {DisplayBase::kFixed, "decimals", QT_TRANSLATE_NOOP("rk27panel", "%1 decimals")}};

const Named& NamedOf(DisplayBase base) {
  for (const Named& named : kNamed) {
    if (named.base == base) return named;
  }
  return kNamed[0];
}

// The integer's bits as the PLC holds them: a negative value in two's complement.
quint64 Unsigned(double value, int bits) {
  // In 16 bits, -2 becomes -2 + 65536 = 65534, which shows as FFFE in hex.
  const qint64 whole = static_cast<qint64>(std::llround(value));
  return whole < 0 ? static_cast<quint64>(whole + (qint64{1} << bits))
                   : static_cast<quint64>(whole);
}

QString OneValue(const TagInfo& info, double value, const DisplayFormat& format) {
  switch (format.base) {
    case DisplayBase::kDecimal:
      return QString::number(static_cast<qlonglong>(std::llround(value)));
    // The width follows the type: 255 in 16 bits gives FF, padded to 16 / 4 = 4 digits, so 0x00FF.
    // The prefix is joined after toUpper, which keeps its x small.
    case DisplayBase::kHex:
      return QStringLiteral("0x") +
             QString::number(Unsigned(value, info.integerBits), kHexBase)
                 .toUpper()
                 .rightJustified(info.integerBits / kBitsPerHexDigit, QLatin1Char('0'));
    case DisplayBase::kBinary:
      return QString::number(Unsigned(value, info.integerBits), kBinaryBase)
          .rightJustified(info.integerBits, QLatin1Char('0'));
    case DisplayBase::kFloat:
      return QString::number(value, 'g', kFloatDigits);
    case DisplayBase::kFixed:
      return QString::number(value, 'f', format.decimals);
    // Not reached from FormattedValue, which returns the tag's own text before it comes to single
    // values.
    case DisplayBase::kOwn:
      break;
  }
  return QString();
}

// Digits in `base` after an optional prefix, as the integer of the tag's width they stand for
// (the upper half negative for a signed type); empty when they are not.
QString IntegerTyped(const TagInfo& info, QString text, const QString& prefix, int base) {
  if (text.startsWith(prefix, Qt::CaseInsensitive)) text.remove(0, prefix.size());
  bool ok = false;
  const quint64 bits = text.toULongLong(&ok, base);
  // Digits wider than the tag are refused: 1FFFF in 16 bits leaves 1 after the shift. The width is
  // tested before shifting because a shift of a 64-bit number by 64 is undefined.
  if (!ok || text.isEmpty() || (info.integerBits < 64 && bits >> info.integerBits != 0)) {
    return QString();
  }
  qint64 value = static_cast<qint64>(bits);
  // A set top bit means a negative number: FFFE in 16 signed bits is 65534 - 65536 = -2, while an
  // unsigned tag keeps 65534.
  if (info.integerSigned && (bits >> (info.integerBits - 1)) != 0) {
    value -= qint64{1} << info.integerBits;
  }
  return QString::number(value);
}

}  // namespace

QString DisplayFormat::Key() const {
  const QString key = QString::fromLatin1(NamedOf(base).key);
  return base == DisplayBase::kFixed ? key + ':' + QString::number(decimals) : key;
}

std::optional<DisplayFormat> DisplayFormat::FromKey(const QString& key) {
  // Splitting yields at least one part even for an empty key, so parts[0] exists.
  const QStringList parts = key.split(':');
  for (const Named& named : kNamed) {
    if (parts[0] != QLatin1String(named.key)) continue;
    DisplayFormat format;
    format.base = named.base;
    if (named.base != DisplayBase::kFixed) {
      // Only the fixed form carries a number; "hex:2" is refused rather than read as "hex".
      if (parts.size() != 1) return std::nullopt;
      return format;
    }
    bool ok = false;
    // value(1) is an empty string when there is no second part, so "decimals" alone fails in
    // toInt; "decimals:12" fails on the limit of 9.
    format.decimals = parts.value(1).toInt(&ok);
    if (parts.size() != 2 || !ok || format.decimals < 0 || format.decimals > kMostDecimals) {
      return std::nullopt;
    }
    return format;
  }
  return std::nullopt;
}

QString DisplayFormat::Name() const {
  const QString name = Tr(NamedOf(base).name);
  // The count goes in after the lookup, since the translation is found by the text that still
  // holds %1.
  return base == DisplayBase::kFixed ? name.arg(decimals) : name;
}

std::vector<DisplayFormat> FormatsFor(const TagInfo& info) {
  // The tag's own form leads every list, so Takes accepts it for any tag.
  std::vector<DisplayFormat> formats = {DisplayFormat{}};
  if (info.bit) return formats;
  if (info.integerBits > 0) {
    for (DisplayBase base : {DisplayBase::kDecimal, DisplayBase::kHex, DisplayBase::kBinary}) {
      formats.push_back(DisplayFormat{base, 0});
    }
    return formats;
  }
  formats.push_back(DisplayFormat{DisplayBase::kFloat, 0});
  for (int decimals = 0; decimals <= DisplayFormat::kMostDecimals; ++decimals) {
    formats.push_back(DisplayFormat{DisplayBase::kFixed, decimals});
  }
  return formats;
}

bool Takes(const TagInfo& info, const DisplayFormat& format) {
  for (const DisplayFormat& f : FormatsFor(info)) {
    // Equality ignores decimals except in the fixed form, so a stray count in a hex format does
    // not matter here.
    if (f == format) return true;
  }
  return false;
}

QString BitName(const QStringList& texts, bool on) {
  return texts.size() == 2 ? texts[on ? 1 : 0] : BitText(on);
}

QString BitName(const TagInfo& info, bool on) {
  return BitName(info.texts, on);
}

QString FormattedValue(const TagInfo& info, const TagValue& value, const DisplayFormat& format) {
  if (value.text.isEmpty()) return QString();
  // A bit goes on whatever the format, because its names come from the tag. A format chosen for
  // another type, such as float on an integer tag, shows the own text instead of failing.
  if (!info.bit && (format.base == DisplayBase::kOwn || !Takes(info, format))) return value.text;
  QStringList parts;
  for (double v : value.values)
    parts << (info.bit ? BitName(info, v != 0) : OneValue(info, v, format));
  return parts.join(QStringLiteral(", "));
}

QString TypedValue(const TagInfo& info, const DisplayFormat& format, const QString& typed) {
  const QString text = typed.trimmed();
  if (info.bit) {
    // The name for 0 is tried first, so if both states have the same name it reads as 0.
    for (bool on : {false, true}) {
      if (text.compare(BitName(info, on), Qt::CaseInsensitive) == 0) {
        return on ? QStringLiteral("1") : QStringLiteral("0");
      }
    }
    return text;
  }
  // Takes also protects IntegerTyped, whose shift by integerBits - 1 needs a tag with an integer
  // width.
  if (Takes(info, format) && format.base == DisplayBase::kHex) {
    const QString value = IntegerTyped(info, text, QStringLiteral("0x"), kHexBase);
    return value.isEmpty() ? text : value;
  }
  if (Takes(info, format) && format.base == DisplayBase::kBinary) {
    const QString value = IntegerTyped(info, text, QStringLiteral("0b"), kBinaryBase);
    return value.isEmpty() ? text : value;
  }
  return LocaleNumberAsTyped(text, QLocale());
}

}  // namespace rk27panel
