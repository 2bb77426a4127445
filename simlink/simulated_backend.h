// The device "sim": a simulated PLC on a pseudo-terminal inside the host, for work without
// hardware. The simulator serves the master side; the host opens the other side as its line.
#ifndef RK27SIMLINK_SIMULATED_BACKEND_H
#define RK27SIMLINK_SIMULATED_BACKEND_H

#include <memory>
#include <mutex>
#include <vector>

#include "simulator/simulated_plc.h"

namespace rk27simlink {

inline constexpr const char* kSimDevice = "sim";

struct SimulatedPlcOptions {
  std::vector<int> stations = {1};  // the stations that answer
  bool relay = false;               // expect relay frames
  bool live = true;                 // let some values change over time
  rk27sim::FaultSettings faults;
};

// What the latest simulated PLC has counted while it runs, for the host's summary.
class SimulatedPlcCounters {
 public:
  rk27sim::SimCounters Counters() const;
  void Track(std::weak_ptr<rk27sim::SimulatedPlc> plc);

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<rk27sim::SimulatedPlc> last_;
};

// Registers the "sim" backend with `options`; every transport it makes runs its own simulator.
std::shared_ptr<SimulatedPlcCounters> RegisterSimulatedBackend(const SimulatedPlcOptions& options);

}  // namespace rk27simlink

#endif
