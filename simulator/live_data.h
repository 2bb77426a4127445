// Values that change while the simulator runs, so that a poller shows movement: D0 counts up
// every 100 ms and M0 toggles every 500 ms, continuing from whatever a master wrote there.
#ifndef RK27SIM_LIVE_DATA_H
#define RK27SIM_LIVE_DATA_H

#include <chrono>

#include "simulator/station_image.h"

namespace rk27sim {

class LiveData {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LiveData(Clock::time_point start) : start_(start) {}

  struct Steps {
    long counter = 0;  // increments of D0
    long blinks = 0;   // toggles of M0
  };
  // The steps that fell due since the previous call.
  Steps Due(Clock::time_point now);
  static void Apply(const Steps& steps, StationImage& image);

 private:
  Clock::time_point start_;
  long counterDone_ = 0;
  long blinksDone_ = 0;
};

}  // namespace rk27sim

#endif
