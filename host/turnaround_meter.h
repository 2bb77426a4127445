// The turnaround of each station, measured on its replies: from the request's last byte to the
// reply's first, less what the line itself takes (the silent interval that ends the request and
// the first character's own time). The estimate is the median of the last answers, so that a
// late wake-up of the host or a slow reply now and then moves it little.
#ifndef RK27HOST_TURNAROUND_METER_H
#define RK27HOST_TURNAROUND_METER_H

#include <map>
#include <vector>

#include "host/transport.h"
#include "wire/wire_time.h"

namespace rk27host {

// Answers a station's estimate is the median of; it counts once this many came.
inline constexpr int kTurnaroundWindow = 9;

// The turnaround one timed reply shows on a line with these windows' silent interval and
// character; never below zero.
rk27wire::Nanoseconds MeasuredTurnaround(const ReplyTiming& timing, const ListenWindows& line);

class TurnaroundMeter {
 public:
  void Add(int station, rk27wire::Nanoseconds turnaround);
  // The stations measured kTurnaroundWindow times at least, with their estimates.
  std::map<int, rk27wire::Nanoseconds> Settled() const;

 private:
  struct Window {
    std::vector<rk27wire::Nanoseconds> last;  // kTurnaroundWindow at most, oldest overwritten
    size_t next = 0;
  };
  std::map<int, Window> stations_;
};

// Whether a plan that assumes `assumed` is to be made again for `measured`: more than a quarter
// away, and farther than the host's own scheduling moves a median.
bool TurnaroundMoved(rk27wire::Nanoseconds assumed, rk27wire::Nanoseconds measured);

}  // namespace rk27host

#endif
