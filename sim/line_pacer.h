// The pace of a real line for a simulator on a line without timing of its own (a pseudo-terminal
// or TCP): a reply begins once the request has had its transmission time and the silent interval
// after it, and each of its characters takes its real bits.
#ifndef RK27SIM_LINE_PACER_H
#define RK27SIM_LINE_PACER_H

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "wire/wire_time.h"

namespace rk27sim {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePacer(const rk27wire::LineFraming& framing) : framing_(framing) {}

  // When the reply to a request of `requestBytes` whose first byte came at `arrival` begins.
  Clock::time_point ReplyStart(Clock::time_point arrival, size_t requestBytes) const {
    return arrival + rk27wire::FrameTime(framing_, static_cast<long long>(requestBytes)) +
           rk27wire::SilentInterval(framing_);
  }

  // How many characters the line carries within `span`, at least one.
  size_t CharactersWithin(std::chrono::nanoseconds span) const {
    const auto each = rk27wire::CharacterTime(framing_);
    return std::max<size_t>(1, static_cast<size_t>(span / each));
  }

  // When the first `bytes` characters of a reply begun at `start` have been received whole.
  Clock::time_point Received(Clock::time_point start, size_t bytes) const {
    return start + rk27wire::FrameTime(framing_, static_cast<long long>(bytes));
  }

 private:
  rk27wire::LineFraming framing_;
};

}  // namespace rk27sim

#endif
