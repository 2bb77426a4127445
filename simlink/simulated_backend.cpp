/*
 * Registers a backend whose transports each run a simulated PLC inside the host. When a transport
 * opens, SimulatedLine calls Simulator, which starts a PLC on the master side of a new
 * pseudo-terminal and returns the path for the serial side. All transports share one
 * SimulatedPlcCounters with the host, so its figures come from the PLC started last.
 */
#include "simlink/simulated_backend.h"

#include <unistd.h>

#include "host/transport.h"
#include "simlink/simulated_line.h"

namespace rk27simlink {
namespace {

// A simulator of its own for each line, started afresh each time the line opens.
class SimulatedTransport : public SimulatedLine {
 public:
  SimulatedTransport(const SimulatedPlcOptions& options, const rk27host::LineSettings& line,
                     std::shared_ptr<SimulatedPlcCounters> counters)
      : SimulatedLine(line), options_(options), counters_(std::move(counters)) {}

  // Closing has to happen here: master_ is a plain descriptor that no member destructor closes,
  // and the base class would drop its serial line only after plc_ was gone.
  ~SimulatedTransport() override { Close(); }

 private:
  bool Simulator(const rk27host::LineSettings& line, std::string* path,
                 std::string* error) override {
    Close();
    master_ = rk27sim::OpenPseudoTerminal(path, error);
    if (master_ < 0) return false;
    plc_ = std::make_shared<rk27sim::SimulatedPlc>(SimulatorSettings(options_, line, master_));
    if (!plc_->Start(error)) {
      *error = "cannot start the simulated PLC: " + *error;
      return false;
    }
    // Tracked only after a successful start, and through a weak pointer, so the counters do not
    // keep a closed simulator alive.
    counters_->Track(plc_);
    return true;
  }

  void Close() {
    CloseLine();
    plc_.reset();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  SimulatedPlcOptions options_;
  std::shared_ptr<SimulatedPlcCounters> counters_;
  int master_ = -1;
  std::shared_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace

rk27sim::SimCounters SimulatedPlcCounters::Counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Holding a shared pointer keeps the simulator alive while it is read; once it is gone, the
  // result is a default SimCounters.
  const std::shared_ptr<rk27sim::SimulatedPlc> plc = last_.lock();
  return plc ? plc->Counters() : rk27sim::SimCounters();
}

void SimulatedPlcCounters::Track(std::weak_ptr<rk27sim::SimulatedPlc> plc) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = std::move(plc);
}

std::shared_ptr<SimulatedPlcCounters> RegisterSimulatedBackend(const SimulatedPlcOptions& options) {
  auto counters = std::make_shared<SimulatedPlcCounters>();
  rk27host::RegisterBackend(
      {kSimDevice, [options, counters](const std::string&, const rk27host::LineSettings& line) {
         return std::make_unique<SimulatedTransport>(options, line, counters);
       }});
  return counters;
}

}  // namespace rk27simlink
