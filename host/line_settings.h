// Settings of one line: the serial framing and the master's timeouts. Network transports use
// the timeouts only.
#ifndef RK27HOST_LINE_SETTINGS_H
#define RK27HOST_LINE_SETTINGS_H

#include <chrono>
#include <string>

namespace rk27host {

inline constexpr int kDefaultBaud = 19200;
inline constexpr char kDefaultParity = 'E';
inline constexpr int kDefaultStopBits = 1;
inline constexpr std::chrono::milliseconds kDefaultResponseTimeout{1000};

struct LineSettings {
  int baud = kDefaultBaud;
  char parity = kDefaultParity;  // 'N', 'E' or 'O'
  int stopBits = kDefaultStopBits;
  std::chrono::milliseconds responseTimeout = kDefaultResponseTimeout;  // for the first byte
  // Silence that ends a reply once it has begun; zero: derived from the silent interval.
  std::chrono::microseconds interCharTimeout{0};
};

// The baud rates a line takes, rising; for messages and range checks.
const char* SupportedBaudsText();
bool IsSupportedBaud(int baud);

// 'N', 'E', 'O' from "none", "even", "odd"; 0 for anything else.
char ParityFromName(const std::string& name);
const char* ParityName(char parity);

// Bits on the line per character: start, 8 data, parity, stop.
int CharacterBits(const LineSettings& settings);

// The Modbus RTU silent interval between frames: 3.5 characters, 1.75 ms above 19200 baud.
std::chrono::microseconds SilentInterval(const LineSettings& settings);

// The inter-character timeout in effect: the one set, or the silent interval, but no shorter
// than USB adapters and pseudo-terminals need to pass a frame in one piece.
std::chrono::microseconds EffectiveCharTimeout(const LineSettings& settings);

// "19200 8E1".
std::string FramingText(const LineSettings& settings);

}  // namespace rk27host

#endif
