// Settings of one line: the serial framing and the master's timeouts. Network transports use
// the timeouts only.
#ifndef RK27HOST_LINE_SETTINGS_H
#define RK27HOST_LINE_SETTINGS_H

#include <chrono>
#include <string>

#include "wire/modbus_limits.h"
#include "wire/wire_time.h"

namespace rk27host {

inline constexpr std::chrono::milliseconds kDefaultResponseTimeout{1000};

// RS-485 direction control by the kernel's driver: RTS raised while a frame is sent, after the
// delay before, and held for the delay after the last character.
struct Rs485Settings {
  bool enabled = false;
  std::chrono::milliseconds rtsBeforeSend{0};
  std::chrono::milliseconds rtsAfterSend{0};
};

struct LineSettings {
  int baud = rk27wire::kDefaultBaud;
  char parity = rk27wire::kDefaultParity;  // 'N', 'E' or 'O'
  int stopBits = rk27wire::kDefaultStopBits;
  std::chrono::milliseconds responseTimeout = kDefaultResponseTimeout;  // for the first byte
  // Silence that ends a reply once it has begun; zero: derived from the silent interval.
  std::chrono::microseconds interCharTimeout{0};
  Rs485Settings rs485;
  // The adapter returns every frame it sends (a 2-wire bus without echo suppression); the copy is
  // taken away before the reply.
  bool echo = false;
};

// The line's framing as the wire model takes it.
rk27wire::LineFraming FramingOf(const LineSettings& line);

// The Modbus RTU silent interval between frames, as the wire model has it, in whole microseconds.
std::chrono::microseconds SilentInterval(const LineSettings& settings);

// The inter-character timeout in effect: the one set, or the silent interval, but no shorter
// than USB adapters and pseudo-terminals need to pass a frame in one piece.
std::chrono::microseconds EffectiveCharTimeout(const LineSettings& settings);

// "19200 8E1".
std::string FramingText(const LineSettings& settings);

// The kernel's RS-485 mode and the adapter's echo belong to a serial port the host opens; a device
// server or gateway (a device text with "://") keeps its own serial side. False with a message
// that names the options when `line` asks for them on such a device.
bool SerialOptionsFit(const std::string& device, const LineSettings& line, std::string* error);

}  // namespace rk27host

#endif
