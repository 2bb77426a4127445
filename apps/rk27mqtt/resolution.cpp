#include "rk27mqtt/resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rk27mqtt {
namespace {

// A double has 15 to 17 significant digits; a scale needs far fewer decimals than that.
constexpr int kMaxDecimals = 15;
// A float round-trips through 9 significant digits.
constexpr int kMaxFloatDigits = 9;
// Beyond 2^53 a double holds no fractions, so there is nothing to round.
constexpr double kExactLimit = 9007199254740992.0;

double Power10(int exponent) {
  return std::pow(10.0, exponent);
}

// The fewest decimals that write `x` exactly as a double reads it back; -1 when more than
// kMaxDecimals.
int DecimalsOf(double x) {
  for (int d = 0; d <= kMaxDecimals; ++d) {
    if (std::round(x * Power10(d)) / Power10(d) == x) return d;
  }
  return -1;
}

double ShortestFloat(double value) {
  if (!std::isfinite(value)) return value;
  const float single = static_cast<float>(value);
  char text[32];
  for (int digits = 1; digits <= kMaxFloatDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(single));
    if (std::strtof(text, nullptr) == single) return std::strtod(text, nullptr);
  }
  return value;
}

}  // namespace

Resolution::Resolution(const rk27host::Tag& tag) {
  if (tag.address.type == rk27host::ValueType::kF32) {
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

}  // namespace rk27mqtt
