#include "host/resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/value_codec.h"

namespace rk27host {
namespace {

// A double has 15 to 17 significant digits; a scale needs far fewer decimals than that.
constexpr int kMaxDecimals = 15;
// Beyond 2^53 a double holds no fractions, so there is nothing to round.
constexpr double kExactLimit = 9007199254740992.0;
// Digits that show a value of a scale no decimal fits without binary noise.
constexpr int kAnyDigits = 15;

double Power10(int exponent) {
  return std::pow(10.0, exponent);
}

// The fewest decimals that write `x` exactly as a double reads it back; -1 when more than
// kMaxDecimals. Tried through the text itself: arithmetic would be carried out at the x87's
// excess precision on 32-bit x86, where 0.01 * 100 / 100 is not 0.01.
int DecimalsOf(double x) {
  for (int d = 0; d <= kMaxDecimals; ++d) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", d, x);
    if (std::strtod(text, nullptr) == x) return d;
  }
  return -1;
}

std::string Printed(const char* format, int digits, double value) {
  char text[64];
  // A value rounded to zero from below shows as 0, not -0.
  std::snprintf(text, sizeof text, format, digits, value == 0 ? 0.0 : value);
  return text;
}

double ShortestFloat(double value) {
  if (!std::isfinite(value)) return value;
  return std::strtod(FloatText(value).c_str(), nullptr);
}

}  // namespace

Resolution::Resolution(const Tag& tag) {
  if (tag.address.type == ValueType::kF32) {
    single_ = true;
    return;
  }
  const int scale = DecimalsOf(tag.scale);
  const int offset = DecimalsOf(tag.offset);
  decimals_ = scale < 0 || offset < 0 ? -1 : std::max(scale, offset);
}

double Resolution::Engineering(double engineering) const {
  if (single_) return ShortestFloat(engineering);
  if (decimals_ < 0 || !std::isfinite(engineering)) return engineering;
  const double scaled = engineering * Power10(decimals_);
  if (std::fabs(scaled) >= kExactLimit) return engineering;
  return std::round(scaled) / Power10(decimals_);
}

double Resolution::Raw(double raw) const {
  return single_ ? ShortestFloat(raw) : raw;
}

std::string Resolution::Text(double engineering) const {
  if (!std::isfinite(engineering)) return Printed("%.*g", 1, engineering);
  if (single_) return FloatText(engineering);
  if (decimals_ < 0) return Printed("%.*g", kAnyDigits, engineering);
  return Printed("%.*f", decimals_, Engineering(engineering));
}

}  // namespace rk27host
