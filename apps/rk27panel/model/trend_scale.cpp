#include "rk27panel/model/trend_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace rk27panel {
namespace {

// A flat line is shown within a band of one unit of its own size either side (or one, at 0).
constexpr double kFlatBandShare = 0.1;
constexpr double kFlatBandAtZero = 1;
constexpr int kMinTicks = 2;
constexpr double kDecimalBase = 10;
// Steps up to 10^15 and down to 10^-15 stay exact enough for a label.
constexpr int kMaxDecimals = 15;

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Steps that fall on whole labels of a clock, shortest first.
constexpr qint64 kTimeSteps[] = {
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay};

qint64 FloorTo(qint64 value, qint64 step) {
  qint64 q = value / step;
  if (value % step != 0 && value < 0) --q;
  return q * step;
}

qint64 CeilTo(qint64 value, qint64 step) {
  return -FloorTo(-value, step);
}

}  // namespace

ValueScale NiceValueScale(double low, double high, int maxTicks) {
  maxTicks = std::max(maxTicks, kMinTicks);
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) low = high = 0;
  if (low == high) {
    const double band = low == 0 ? kFlatBandAtZero : std::fabs(low) * kFlatBandShare;
    low -= band;
    high += band;
  }
  // The smallest step of 1, 2 or 5 times a power of ten that needs at most maxTicks ticks.
  const double rough = (high - low) / (maxTicks - 1);
  double power = std::pow(kDecimalBase, std::floor(std::log10(rough)));
  for (;;) {
    for (double factor : {1.0, 2.0, 5.0}) {
      const double step = factor * power;
      const double min = std::floor(low / step) * step;
      const double max = std::ceil(high / step) * step;
      const int ticks = static_cast<int>(std::lround((max - min) / step)) + 1;
      if (ticks <= maxTicks) {
        const int decimals =
            std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, kMaxDecimals);
        return ValueScale{min, max, std::max(ticks, kMinTicks), decimals};
      }
    }
    power *= kDecimalBase;
  }
}

TimeScale NiceTimeScale(qint64 first, qint64 last, int maxTicks, int offsetSeconds) {
  maxTicks = std::max(maxTicks, kMinTicks);
  last = std::max(last, first + kSecond);
  const qint64 offset = static_cast<qint64>(offsetSeconds) * kSecond;
  qint64 step = kTimeSteps[std::size(kTimeSteps) - 1];
  for (qint64 candidate : kTimeSteps) {
    const qint64 span = CeilTo(last + offset, candidate) - FloorTo(first + offset, candidate);
    if (span / candidate + 1 <= maxTicks) {
      step = candidate;
      break;
    }
  }
  // Beyond a day the steps are whole days.
  while ((CeilTo(last + offset, step) - FloorTo(first + offset, step)) / step + 1 > maxTicks) {
    step += kDay;
  }
  TimeScale scale;
  scale.min = FloorTo(first + offset, step) - offset;
  scale.max = CeilTo(last + offset, step) - offset;
  scale.ticks = static_cast<int>((scale.max - scale.min) / step) + 1;
  if (step >= kDay) {
    scale.format = QStringLiteral("MM-dd HH:mm");
  } else if (step >= kMinute) {
    scale.format = QStringLiteral("HH:mm");
  } else {
    scale.format = QStringLiteral("HH:mm:ss");
  }
  return scale;
}

}  // namespace rk27panel
