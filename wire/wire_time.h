// Time that Modbus RTU traffic takes on a serial line: characters with their real bits, frames,
// and the silent interval that ends each frame. Pure functions, shared by the simulator's pacing,
// the hosts' read plans and the benchmarks, so that all of them model the line alike.
#ifndef RK27_WIRE_WIRE_TIME_H
#define RK27_WIRE_WIRE_TIME_H

#include <chrono>

#include "wire/modbus_limits.h"

namespace rk27wire {

using Nanoseconds = std::chrono::nanoseconds;

struct LineFraming {
  int baud = kDefaultBaud;
  char parity = kDefaultParity;  // 'N', 'E' or 'O'
  int stopBits = kDefaultStopBits;
};

// Above this rate the silent interval no longer shrinks with the character time.
inline constexpr int kFixedIntervalAbove = 19200;
inline constexpr Nanoseconds kFixedSilentInterval = std::chrono::microseconds(1750);

// Start bit, the data bits, the parity bit unless none, and the stop bits.
constexpr int CharacterBits(const LineFraming& line) {
  return 1 + kDataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
}

constexpr Nanoseconds CharacterTime(const LineFraming& line) {
  return Nanoseconds(CharacterBits(line) * 1000000000LL / line.baud);
}

// `bytes` characters back to back, without the silence after them.
constexpr Nanoseconds FrameTime(const LineFraming& line, long long bytes) {
  return Nanoseconds(bytes * CharacterBits(line) * 1000000000LL / line.baud);
}

// 3.5 character times, and a fixed 1.75 ms above 19200 baud, as Modbus over serial lines has it.
constexpr Nanoseconds SilentInterval(const LineFraming& line) {
  if (line.baud > kFixedIntervalAbove) return kFixedSilentInterval;
  return Nanoseconds(7 * CharacterBits(line) * 1000000000LL / (2LL * line.baud));
}

// One request and its reply, each frame followed by the silent interval. A request that expects
// no reply (a broadcast) takes its own frame and interval only.
constexpr Nanoseconds ExchangeTime(const LineFraming& line, long long bytesOut, long long bytesIn,
                                   bool answered = true) {
  const Nanoseconds request = FrameTime(line, bytesOut) + SilentInterval(line);
  return answered ? request + FrameTime(line, bytesIn) + SilentInterval(line) : request;
}

// `frames` frames of `bytes` characters in all, each frame followed by the silent interval: a
// whole pass at once, without the rounding of adding its exchanges up one by one.
constexpr Nanoseconds TrafficTime(const LineFraming& line, long long bytes, long long frames) {
  return FrameTime(line, bytes) + frames * SilentInterval(line);
}

inline double Milliseconds(Nanoseconds time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

}  // namespace rk27wire

#endif
