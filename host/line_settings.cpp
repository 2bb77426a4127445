#include "host/line_settings.h"

#include <algorithm>

namespace rk27host {
namespace {

constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr int kDataBits = 8;
// Above this rate the silent interval is a fixed 1.75 ms.
constexpr int kFixedIntervalBaud = 19200;
constexpr std::chrono::microseconds kFixedInterval{1750};
constexpr long long kMicrosPerThreeAndAHalfCharacterBits = 3500000;
// Adapters and pseudo-terminals split frames with gaps far above the silent interval.
constexpr std::chrono::microseconds kMinCharTimeout = std::chrono::milliseconds(50);

}  // namespace

const char* SupportedBaudsText() {
  return "1200 2400 4800 9600 19200 38400 57600 115200 230400";
}

bool IsSupportedBaud(int baud) {
  return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

char ParityFromName(const std::string& name) {
  if (name == "none") return 'N';
  if (name == "even") return 'E';
  if (name == "odd") return 'O';
  return 0;
}

const char* ParityName(char parity) {
  return parity == 'N' ? "none" : parity == 'O' ? "odd" : "even";
}

int CharacterBits(const LineSettings& settings) {
  return 1 + kDataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
}

std::chrono::microseconds SilentInterval(const LineSettings& settings) {
  if (settings.baud > kFixedIntervalBaud) return kFixedInterval;
  return std::chrono::microseconds(kMicrosPerThreeAndAHalfCharacterBits * CharacterBits(settings) /
                                   settings.baud);
}

std::chrono::microseconds EffectiveCharTimeout(const LineSettings& settings) {
  if (settings.interCharTimeout.count() > 0) return settings.interCharTimeout;
  return std::max(SilentInterval(settings), kMinCharTimeout);
}

std::string FramingText(const LineSettings& settings) {
  return std::to_string(settings.baud) + " " + std::to_string(kDataBits) + settings.parity +
         std::to_string(settings.stopBits);
}

}  // namespace rk27host
