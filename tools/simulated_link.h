// The simulated PLC on a pseudo-terminal inside the tool, for work without hardware: the
// simulator serves the master side and the poll loop opens the other side as a serial line.
#ifndef RK27POLL_SIMULATED_LINK_H
#define RK27POLL_SIMULATED_LINK_H

#include <memory>
#include <string>
#include <vector>

#include "sim/simulated_plc.h"
#include "tools/options.h"

namespace rk27poll {

class SimulatedLink {
 public:
  SimulatedLink() = default;
  ~SimulatedLink();
  SimulatedLink(const SimulatedLink&) = delete;
  SimulatedLink& operator=(const SimulatedLink&) = delete;

  // Starts the simulator for `stations`; *devicePath receives the side the poll loop opens.
  bool Start(const SimOptions& options, const LineSettings& line, const std::vector<int>& stations,
             std::string* devicePath, std::string* error);
  rk27sim::SimCounters Counters() const { return plc_->Counters(); }

 private:
  int master_ = -1;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27poll

#endif
