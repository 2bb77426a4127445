#include "host/turnaround_meter.h"

#include <algorithm>

namespace rk27host {
namespace {

// A plan is made again once the measurement differs from its assumption by more than this part
// of it...
constexpr int kMovedFraction = 4;
// ...and by more than this, which a busy host's late wake-ups can put into a median of replies.
constexpr rk27wire::Nanoseconds kSchedulingNoise = std::chrono::microseconds(500);

}  // namespace

rk27wire::Nanoseconds MeasuredTurnaround(const ReplyTiming& timing, const ListenWindows& line) {
  return std::max(rk27wire::Nanoseconds(0),
                  timing.firstByte - timing.requestEnd - line.silent - line.character);
}

void TurnaroundMeter::Add(int station, rk27wire::Nanoseconds turnaround) {
  Window& window = stations_[station];
  if (window.last.size() < static_cast<size_t>(kTurnaroundWindow)) {
    window.last.push_back(turnaround);
    return;
  }
  window.last[window.next] = turnaround;
  window.next = (window.next + 1) % window.last.size();
}

std::map<int, rk27wire::Nanoseconds> TurnaroundMeter::Settled() const {
  std::map<int, rk27wire::Nanoseconds> settled;
  for (const auto& [station, window] : stations_) {
    if (window.last.size() < static_cast<size_t>(kTurnaroundWindow)) continue;
    std::vector<rk27wire::Nanoseconds> sorted = window.last;
    const auto middle = sorted.begin() + static_cast<long>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    settled[station] = *middle;
  }
  return settled;
}

bool TurnaroundMoved(rk27wire::Nanoseconds assumed, rk27wire::Nanoseconds measured) {
  const rk27wire::Nanoseconds apart = measured > assumed ? measured - assumed : assumed - measured;
  return apart > kSchedulingNoise && apart * kMovedFraction > assumed;
}

}  // namespace rk27host
