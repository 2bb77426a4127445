/*
 * Registers a transport backend that, when opened, starts a simulated PLC on a new pseudo-terminal
 * and then connects a serial transport to the terminal's path. Sending, receiving, discarding and
 * draining go straight to that transport, so they need an Open that got as far as creating it.
 */
#include "panel/link/simulated_line.h"

#include <unistd.h>

#include <memory>

#include "host/serial_transport.h"
#include "sim/simulated_plc.h"

namespace rk27panel {
namespace {

// Serves the simulator on the master side of a pseudo-terminal and talks to it through the
// serial transport on the other side.
class SimulatedLine : public rk27host::Transport {
 public:
  SimulatedLine(std::vector<int> stations, const rk27host::LineSettings& line)
      : stations_(std::move(stations)), line_(line) {}
  ~SimulatedLine() override {
    // The simulator's destructor joins its serving thread, so the descriptor is closed only when
    // no thread is using it.
    serial_.reset();
    plc_.reset();
    if (master_ >= 0) close(master_);
  }
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;

  bool Open(std::string* error) override {
    std::string path;
    master_ = rk27sim::OpenPseudoTerminal(&path, error);
    if (master_ < 0) return false;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.baud = line_.baud;
    settings.parity = line_.parity;
    settings.stopBits = line_.stopBits;
    settings.stations = stations_;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    // After a failure here the descriptor stays in master_, and the destructor closes it.
    if (!plc_->Start(error)) return false;
    serial_ = std::make_unique<rk27host::SerialTransport>(path, line_);
    // Stop signal and event sink are handed on before Open, so they are already in place while the
    // port opens.
    serial_->SetStopSignal(Stop());
    serial_->SetEventSink([this](const std::string& text) { Event(text); });
    return serial_->Open(error);
  }
  bool Send(const QByteArray& frame, std::string* error) override {
    return serial_->Send(frame, error);
  }
  rk27host::ReceiveStatus Receive(int expected, QByteArray* reply) override {
    return serial_->Receive(expected, reply);
  }
  QByteArray Discard(bool awaitLate) override { return serial_->Discard(awaitLate); }
  void Drain() override { serial_->Drain(); }
  std::string Describe() const override { return "simulated PLC"; }

 private:
  std::vector<int> stations_;
  rk27host::LineSettings line_;
  int master_ = -1;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
  std::unique_ptr<rk27host::SerialTransport> serial_;
};

}  // namespace

void RegisterSimulatedLine(const std::vector<int>& stations) {
  // The lambda keeps its own copy of the station list, because it runs after the caller's vector
  // may be gone.
  rk27host::RegisterBackend(rk27host::TransportBackend{
      kSimulatedDevice, [stations](const std::string&, const rk27host::LineSettings& line) {
        return std::unique_ptr<rk27host::Transport>(
            std::make_unique<SimulatedLine>(stations, line));
      }});
}

}  // namespace rk27panel
