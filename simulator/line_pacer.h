// The pace of a real line for a simulator on a line without timing of its own (a pseudo-terminal
// or TCP): a request goes onto the line once the line has been quiet for the silent interval, a
// reply begins once the request has had its transmission time, the silent interval after it and
// the station's turnaround, and each of its characters takes its real bits.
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

  // `turnaround`: what the station takes to start an answer after the silent interval.
  LinePacer(const rk27wire::LineFraming& framing, rk27wire::Nanoseconds turnaround)
      : framing_(framing), turnaround_(turnaround) {}

  // When the reply to a request of `requestBytes` whose first byte came at `arrival` begins. A
  // request that comes while the line is still busy (a client of a device server that does not
  // keep the silent interval itself) waits for the line.
  Clock::time_point ReplyStart(Clock::time_point arrival, size_t requestBytes) const {
    return std::max(arrival, quietFrom_) + Frame(requestBytes) +
           rk27wire::SilentInterval(framing_) + turnaround_;
  }

  // When the first `bytes` characters of a reply begun at `start` have been received whole.
  Clock::time_point Received(Clock::time_point start, size_t bytes) const {
    return start + Frame(bytes);
  }

  // The line carried its last character at `end`; the next request waits the silent interval.
  void BusyUntil(Clock::time_point end) { quietFrom_ = end + rk27wire::SilentInterval(framing_); }

  // How many characters the line carries within `span`, at least one.
  size_t CharactersWithin(std::chrono::nanoseconds span) const {
    return std::max<size_t>(1, static_cast<size_t>(span / rk27wire::CharacterTime(framing_)));
  }

 private:
  rk27wire::Nanoseconds Frame(size_t bytes) const {
    return rk27wire::FrameTime(framing_, static_cast<long long>(bytes));
  }

  rk27wire::LineFraming framing_;
  rk27wire::Nanoseconds turnaround_;
  Clock::time_point quietFrom_{};
};

}  // namespace rk27sim

#endif
