/*
 * Keeps one simulated PLC alive behind the simulator device while sessions come and go. Register
 * installs a factory whose transports ask Line for a pseudo-terminal path, and Line restarts the
 * simulator only when the running one does not fit. Serves and Close take no lock themselves; Line
 * calls them with the mutex held.
 */
#include "rk27panel/link/kept_simulator.h"

#include <unistd.h>

#include <algorithm>

#include "host/transport.h"
#include "simlink/simulated_line.h"

namespace rk27panel {
namespace {

// The line of the kept simulator: it serves the line's framing, or a fresh one starts.
class KeptTransport : public rk27simlink::SimulatedLine {
 public:
  KeptTransport(std::shared_ptr<KeptSimulator> simulator, const rk27host::LineSettings& line)
      : SimulatedLine(line), simulator_(std::move(simulator)) {}
  // The serial line goes before the simulator it may leave behind.
  ~KeptTransport() override { CloseLine(); }

 private:
  bool Simulator(const rk27host::LineSettings& line, std::string* path,
                 std::string* error) override {
    // Null when the simulator was already gone as this transport was made.
    if (simulator_ == nullptr) {
      *error = "the simulated PLC has gone with the panel's sessions";
      return false;
    }
    return simulator_->Line(line, path, error);
  }

  std::shared_ptr<KeptSimulator> simulator_;
};

// Order and extra stations do not matter: running 1, 2, 3 covers a wish for 1 and 3, but not for
// 4.
bool Covers(const std::vector<int>& have, const std::vector<int>& want) {
  return std::all_of(want.begin(), want.end(), [&have](int station) {
    return std::find(have.begin(), have.end(), station) != have.end();
  });
}

}  // namespace

KeptSimulator::~KeptSimulator() {
  Close();
}

void KeptSimulator::Register(const rk27simlink::SimulatedPlcOptions& options) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = options;
  }
  // Weak, so that the registered backend does not keep the simulator alive. The object must
  // already be owned by a shared_ptr here.
  std::weak_ptr<KeptSimulator> self = shared_from_this();
  rk27host::RegisterBackend(
      {rk27simlink::kSimDevice, [self](const std::string&, const rk27host::LineSettings& line) {
         return std::make_unique<KeptTransport>(self.lock(), line);
       }});
}

bool KeptSimulator::Serves(const rk27host::LineSettings& line) const {
  return plc_ != nullptr && Covers(running_.stations, wanted_.stations) &&
         running_.relay == wanted_.relay && running_.live == wanted_.live &&
         line_.baud == line.baud && line_.parity == line.parity && line_.stopBits == line.stopBits;
}

bool KeptSimulator::Line(const rk27host::LineSettings& line, std::string* path,
                         std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Serves(line)) {
    // Ends the old simulator before its descriptor and path are overwritten.
    Close();
    master_ = rk27sim::OpenPseudoTerminal(&path_, error);
    if (master_ < 0) return false;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(
        rk27simlink::SimulatorSettings(wanted_, line, master_));
    if (!plc_->Start(error)) {
      *error = "cannot start the simulated PLC: " + *error;
      Close();
      return false;
    }
    // Recorded only after a successful start, as Serves compares against what really runs.
    running_ = wanted_;
    line_ = line;
  }
  *path = path_;
  return true;
}

void KeptSimulator::Close() {
  // The simulator works on the master descriptor, so it goes first. The -1 below keeps a second
  // Close from closing a reused descriptor.
  plc_.reset();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace rk27panel
