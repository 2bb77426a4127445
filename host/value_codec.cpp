#include "host/value_codec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/areas.h"

namespace rk27host {
namespace {

constexpr int kWordBits = 16;
// Digits that show a scaled number without binary noise, however large its raw value.
constexpr int kShownDigits = 15;
// Below this a bound shows in plain digits; above it only the float bounds lie.
constexpr double kWholeDigitsLimit = 1e15;
// Significant digits of a float.
constexpr int kFloatDigits = 9;
// Units in the last place the scaling arithmetic may be off by.
constexpr double kScalingUlps = 8;

// Bits of one unit of the type in the area: 16 for registers, 32 for counters and 32-bit types.
int ValueBits(int areaType, ValueType type) {
  if (IsBitArea(areaType)) return 1;
  return UnitsPerValue(areaType, type) == 2 || IsCounter32Area(areaType) ? 32 : kWordBits;
}

bool IsSigned(ValueType type) {
  return type == ValueType::kS16 || type == ValueType::kS32;
}

uint32_t LittleEndianAt(const QByteArray& data, int offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes && offset + i < data.size(); ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
  }
  return value;
}

void AppendLittleEndian(QByteArray* data, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) data->append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 32 or 16 bits of value i as they lie in the units.
uint32_t BitsOf(const VariableRef& ref, const QByteArray& raw, int i, WordOrder order) {
  const int unitBytes = UnitBytes(ref.areaType);
  if (UnitsPerValue(ref.areaType, ref.type) == 1) {
    return LittleEndianAt(raw, i * unitBytes, unitBytes);
  }
  const uint32_t first = LittleEndianAt(raw, 2 * i * unitBytes, unitBytes);
  const uint32_t second = LittleEndianAt(raw, (2 * i + 1) * unitBytes, unitBytes);
  return order == WordOrder::kLowFirst ? first | second << kWordBits : second | first << kWordBits;
}

double FromBits(uint32_t bits, int width, ValueType type) {
  if (type == ValueType::kF32) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (IsSigned(type)) {
    return width == kWordBits ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
  }
  return bits;
}

uint32_t ToBits(double value, ValueType type) {
  if (type == ValueType::kF32) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// The radix a type's written digits are in: hex and bin values are read as they are shown.
int RadixOf(ValueType type) {
  return type == ValueType::kHex ? 16 : type == ValueType::kBin ? 2 : 10;
}

// Integers: an optional sign, then decimal, 0x hex or 0b binary digits; in radix 16 or 2, digits
// of that radix with its prefix optional.
bool ParseInteger(const std::string& text, int radix, long long* value) {
  size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) pos = 1;
  int base = radix;
  const auto prefixed = [&](char letter) {
    return text.size() > pos + 2 && text[pos] == '0' &&
           std::tolower(static_cast<unsigned char>(text[pos + 1])) == letter;
  };
  if (radix != 2 && prefixed('x')) {
    base = 16;
    pos += 2;
  } else if (radix != 16 && prefixed('b')) {
    base = 2;
    pos += 2;
  }
  if (base != radix && radix != 10) return false;
  if (pos >= text.size() || text[pos] == '-' || text[pos] == '+' ||
      std::isspace(static_cast<unsigned char>(text[pos])))
    return false;
  errno = 0;
  char* end = nullptr;
  const long long magnitude = std::strtoll(text.c_str() + pos, &end, base);
  if (errno != 0 || *end != '\0') return false;
  *value = negative ? -magnitude : magnitude;
  return true;
}

bool InRange(double value, const ValueRange& range) {
  return value >= range.low && value <= range.high;
}

// A number as an engineer typed it: 12.4, not 12.400000000000002; 4294967295 whole.
std::string Shown(double value, int digits = kShownDigits) {
  std::ostringstream text;
  text.precision(digits);
  text << value;
  return text.str();
}

// How far from a whole number the raw value of an exactly representable engineering value can
// land: the rounding of the subtraction and division, and that of the scale's own digits.
double ScalingNoise(double engineering, const Scaling& scaling, double raw) {
  const double operands = std::max(std::fabs(engineering), std::fabs(scaling.offset));
  return kScalingUlps * DBL_EPSILON * (operands / std::fabs(scaling.scale) + std::fabs(raw));
}

std::string OutOfRange(const std::string& shown, int areaType, ValueType type) {
  return "'" + shown + "' is out of range for " + TypeName(type) + ": " +
         RangeText(RangeOf(areaType, type));
}

// A float round-trips through 9 significant digits.
constexpr int kMaxFloatDigits = 9;
// Decimals beyond which a float shows in exponent form (1e-20, not twenty zeros).
constexpr int kMaxFloatDecimals = 15;

std::string Printed(const char* format, int digits, double value) {
  char text[64];
  // A value rounded to zero from below shows as 0, not -0.
  std::snprintf(text, sizeof text, format, digits, value == 0 ? 0.0 : value);
  return text;
}

// The fewest significant digits that give `single` back.
int FloatDigits(float single) {
  for (int digits = 1; digits < kMaxFloatDigits; ++digits) {
    if (std::strtof(Printed("%.*g", digits, static_cast<double>(single)).c_str(), nullptr) ==
        single) {
      return digits;
    }
  }
  return kMaxFloatDigits;
}

}  // namespace

ValueRange RangeOf(int areaType, ValueType type) {
  const int bits = ValueBits(areaType, type);
  switch (type) {
    case ValueType::kBit:
      return {0, 1};
    case ValueType::kS16:
    case ValueType::kS32:
      return {-std::ldexp(1.0, bits - 1), std::ldexp(1.0, bits - 1) - 1};
    case ValueType::kF32:
      return {-FLT_MAX, FLT_MAX};
    default:
      return {0, std::ldexp(1.0, bits) - 1};
  }
}

std::string BoundText(double bound) {
  return std::fabs(bound) < kWholeDigitsLimit ? Shown(bound) : Shown(bound, kFloatDigits);
}

ValueRange ScaledRange(const ValueRange& raw, const Scaling& scaling) {
  const double a = raw.low * scaling.scale + scaling.offset;
  const double b = raw.high * scaling.scale + scaling.offset;
  return {std::min(a, b), std::max(a, b)};
}

std::string RangeText(const ValueRange& range) {
  return BoundText(range.low) + " to " + BoundText(range.high);
}

std::vector<double> DecodeValues(const VariableRef& ref, const QByteArray& raw, WordOrder order) {
  std::vector<double> values(static_cast<size_t>(ref.count));
  const int width = ValueBits(ref.areaType, ref.type);
  for (int i = 0; i < ref.count; ++i) {
    values[static_cast<size_t>(i)] = FromBits(BitsOf(ref, raw, i, order), width, ref.type);
  }
  return values;
}

QByteArray EncodeValues(const VariableRef& ref, const std::vector<double>& values,
                        WordOrder order) {
  QByteArray data;
  const int unitBytes = UnitBytes(ref.areaType);
  for (double value : values) {
    const uint32_t bits = ToBits(value, ref.type);
    if (UnitsPerValue(ref.areaType, ref.type) == 1) {
      AppendLittleEndian(&data, bits, unitBytes);
      continue;
    }
    const uint32_t low = bits & 0xFFFF;
    const uint32_t high = bits >> kWordBits;
    AppendLittleEndian(&data, order == WordOrder::kLowFirst ? low : high, unitBytes);
    AppendLittleEndian(&data, order == WordOrder::kLowFirst ? high : low, unitBytes);
  }
  return data;
}

bool ParseValue(const std::string& text, int areaType, ValueType type, double* value,
                std::string* why) {
  if (type == ValueType::kF32) {
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
        !std::isfinite(number)) {
      *why = "'" + text + "' is not a number";
      return false;
    }
    if (!InRange(number, RangeOf(areaType, type))) {
      *why = OutOfRange(text, areaType, type);
      return false;
    }
    *value = number;
    return true;
  }
  long long number = 0;
  if (!ParseInteger(text, RadixOf(type), &number)) {
    *why = "'" + text + "' is not " +
           (type == ValueType::kHex   ? "a hex number (digits 0-9 and A-F, 0x optional)"
            : type == ValueType::kBin ? "a binary number (digits 0 and 1, 0b optional)"
                                      : "a whole number (decimal, 0x hex or 0b binary)");
    return false;
  }
  if (!InRange(static_cast<double>(number), RangeOf(areaType, type))) {
    *why = OutOfRange(text, areaType, type);
    return false;
  }
  *value = static_cast<double>(number);
  return true;
}

bool ToRaw(double engineering, const Scaling& scaling, int areaType, ValueType type, double* raw,
           std::string* why, const std::string& tagName, const std::string& unit) {
  const double exact = (engineering - scaling.offset) / scaling.scale;
  const ValueRange range = RangeOf(areaType, type);
  const double whole = std::nearbyint(exact);
  const bool integral = type != ValueType::kF32;
  const bool noise = std::fabs(exact - whole) <= ScalingNoise(engineering, scaling, exact);
  const double value = integral && noise ? whole : exact;
  const std::string units = unit.empty() ? "" : " " + unit;
  if (!std::isfinite(value) || !InRange(value, range)) {
    *why = "'" + Shown(engineering) + "' is out of range for " +
           (tagName.empty() ? TypeName(type) : tagName) + ": " +
           RangeText(ScaledRange(range, scaling)) + units;
    return false;
  }
  if (integral && value != whole) {
    const ValueRange nearest = ScaledRange({std::floor(value), std::ceil(value)}, scaling);
    *why = "'" + Shown(engineering) + "' cannot be held exactly by " + TypeName(type) +
           "; the nearest are " + Shown(nearest.low) + " and " + Shown(nearest.high) + units;
    return false;
  }
  *raw = value;
  return true;
}

std::string FormatValue(double value, int areaType, ValueType type) {
  const int bits = ValueBits(areaType, type);
  char text[48];
  switch (type) {
    case ValueType::kHex:
      std::snprintf(text, sizeof text, "0x%0*X", bits / 4, static_cast<unsigned>(value));
      return text;
    case ValueType::kBin: {
      std::string digits;
      const uint32_t v = static_cast<uint32_t>(value);
      for (int b = bits - 1; b >= 0; --b) digits += (v >> b & 1) ? '1' : '0';
      return digits;
    }
    case ValueType::kF32:
      return FloatText(value);
    default:
      std::snprintf(text, sizeof text, "%.0f", value);
      return text;
  }
}

std::string FloatText(double value) {
  const float single = static_cast<float>(value);
  const double shown = static_cast<double>(single);
  if (!std::isfinite(shown)) return Printed("%.*g", 1, shown);
  if (shown == 0) return "0";
  const int digits = FloatDigits(single);
  // The exponent of those digits as printed, which rounding may have carried a decade up.
  const std::string scientific = Printed("%.*e", digits - 1, shown);
  const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
  const int decimals = std::max(0, digits - 1 - exponent);
  if (decimals > kMaxFloatDecimals || std::fabs(shown) >= kWholeDigitsLimit) {
    return Printed("%.*g", digits, shown);
  }
  return Printed("%.*f", decimals, shown);
}

}  // namespace rk27host
