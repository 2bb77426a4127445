// How the table shows a tag's value, chosen per tag at run time: the tag's own notation, or a
// radix for an unscaled integer (decimal, hex, binary), or a number form for any other value
// (float: seven significant digits, or a fixed count of decimals). A single bit shows its two
// states by name, its own texts where the tag file gives them. A value typed into the table is
// read in the form it is shown in.
#ifndef RK27PANEL_MODEL_DISPLAY_FORMAT_H
#define RK27PANEL_MODEL_DISPLAY_FORMAT_H

#include <QString>
#include <optional>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel {

enum class DisplayBase { kOwn, kDecimal, kHex, kBinary, kFloat, kFixed };

struct DisplayFormat {
  static constexpr int kMostDecimals = 9;

  DisplayBase base = DisplayBase::kOwn;
  int decimals = 0;  // with kFixed, 0 to kMostDecimals

  // As the settings keep it: "own", "decimal", "hex", "binary", "float", "decimals:2".
  QString Key() const;
  static std::optional<DisplayFormat> FromKey(const QString& key);
  // As the menus name it: "Own", "Decimal", "Hex", "Binary", "Float", "2 decimals".
  QString Name() const;

  bool operator==(const DisplayFormat& other) const {
    return base == other.base && (base != DisplayBase::kFixed || decimals == other.decimals);
  }
  bool operator!=(const DisplayFormat& other) const { return !(*this == other); }
};

// The formats a tag may be shown in: the radixes for an unscaled integer, the number forms for
// any other value but a single bit, which has only its own.
std::vector<DisplayFormat> FormatsFor(const TagInfo& info);
bool Takes(const TagInfo& info, const DisplayFormat& format);

// A single bit's state as the tag names it: its own texts (for 0 and 1), or OFF and ON.
QString BitName(const QStringList& texts, bool on);
QString BitName(const TagInfo& info, bool on);

// The value's values in the format, joined by ", ", without the unit; `value.text` (the tag's
// own notation) for kOwn, and for bits their states' names.
QString FormattedValue(const TagInfo& info, const TagValue& value, const DisplayFormat& format);

// A value typed in the format as the session takes it: a bit's name as 1 or 0, hex (with or
// without 0x) and binary (with or without 0b) as the decimal integer they stand for, a number in
// the locale's form as a plain one. Anything else as typed, for the session to refuse.
QString TypedValue(const TagInfo& info, const DisplayFormat& format, const QString& typed);

}  // namespace rk27panel

#endif
