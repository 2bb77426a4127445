/*
 * Derives framing, timeouts and display text from the line settings, and refuses serial-only
 * options on network devices. The silent interval comes from the wire model and feeds the
 * effective character timeout.
 */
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
  // An explicit value wins even below the floor. Otherwise a silent interval of 4 ms gives 50 ms,
  // and one of 60 ms stays 60 ms.
  if (settings.interCharTimeout.count() > 0) return settings.interCharTimeout;
  return std::max(SilentInterval(settings), kMinCharTimeout);
}

std::string FramingText(const LineSettings& settings) {
  return std::to_string(settings.baud) + " " + std::to_string(rk27wire::kDataBits) +
         settings.parity + std::to_string(settings.stopBits);
}

bool SerialOptionsFit(const std::string& device, const LineSettings& line, std::string* error) {
  // Only a device text with "://" counts as a network device; other texts pass with any options.
  if (device.find("://") == std::string::npos || !(line.rs485.enabled || line.echo)) return true;
  const std::string options = line.rs485.enabled && line.echo ? "--rs485 and --echo"
                              : line.rs485.enabled            ? "--rs485"
                                                              : "--echo";
  *error = options + " set up a serial port; '" + device +
           "' is a network device, whose device server or gateway keeps its own serial side";
  return false;
}

}  // namespace rk27host
