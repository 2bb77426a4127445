#include "tools/simulated_link.h"

#include <unistd.h>

namespace rk27poll {

SimulatedLink::~SimulatedLink() {
  plc_.reset();
  if (master_ >= 0) close(master_);
}

bool SimulatedLink::Start(const SimOptions& options, const LineSettings& line,
                          const std::vector<int>& stations, std::string* devicePath,
                          std::string* error) {
  master_ = rk27sim::OpenPseudoTerminal(devicePath, error);
  if (master_ < 0) return false;
  rk27sim::SimSettings settings;
  settings.fd = master_;
  settings.baud = line.baud;
  settings.parity = line.parity;
  settings.stopBits = line.stopBits;
  settings.stations = options.stations.empty() ? stations : options.stations;
  settings.relay = options.relay;
  settings.live = options.live;
  settings.faults = options.faults;
  plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
  return plc_->Start(error);
}

}  // namespace rk27poll
