#include "host/line_settings.h"

#include <algorithm>

namespace rk27host {
namespace {

// Adapters and pseudo-terminals split frames with gaps far above the silent interval.
constexpr std::chrono::microseconds kMinCharTimeout = std::chrono::milliseconds(50);

}  // namespace

rk27wire::LineFraming FramingOf(const LineSettings& line) {
  return {line.baud, line.parity, line.stopBits};
}

std::chrono::microseconds SilentInterval(const LineSettings& settings) {
  return std::chrono::duration_cast<std::chrono::microseconds>(
      rk27wire::SilentInterval(FramingOf(settings)));
}

std::chrono::microseconds EffectiveCharTimeout(const LineSettings& settings) {
  if (settings.interCharTimeout.count() > 0) return settings.interCharTimeout;
  return std::max(SilentInterval(settings), kMinCharTimeout);
}

std::string FramingText(const LineSettings& settings) {
  return std::to_string(settings.baud) + " " + std::to_string(rk27wire::kDataBits) +
         settings.parity + std::to_string(settings.stopBits);
}

}  // namespace rk27host
