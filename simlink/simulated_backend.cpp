#include "simlink/simulated_backend.h"

#include <unistd.h>

#include "host/serial_transport.h"
#include "host/transport.h"

namespace rk27simlink {
namespace {

class SimulatedTransport : public rk27host::Transport {
 public:
  SimulatedTransport(const SimulatedPlcOptions& options, const rk27host::LineSettings& line,
                     std::shared_ptr<SimulatedPlcCounters> counters)
      : options_(options), line_(line), counters_(std::move(counters)) {}

  ~SimulatedTransport() override { Close(); }

  // Opened again, it starts a fresh simulator on a fresh pseudo-terminal.
  bool Open(std::string* error) override {
    Close();
    master_ = rk27sim::OpenPseudoTerminal(&path_, error);
    if (master_ < 0) return false;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.baud = line_.baud;
    settings.parity = line_.parity;
    settings.stopBits = line_.stopBits;
    settings.stations = options_.stations;
    settings.relay = options_.relay;
    settings.live = options_.live;
    settings.faults = options_.faults;
    // Paced as rk27sim is, so that a pass takes the time it would on a line of this framing.
    settings.pace = true;
    plc_ = std::make_shared<rk27sim::SimulatedPlc>(settings);
    if (!plc_->Start(error)) {
      *error = "cannot start the simulated PLC: " + *error;
      return false;
    }
    counters_->Track(plc_);
    // The pseudo-terminal's missing baud rate and parity are no news for a simulated line.
    serial_ = std::make_unique<rk27host::SerialTransport>(path_, line_);
    serial_->SetStopSignal(Stop());
    serial_->ExpectModbusReplies(ModbusReplies());
    return serial_->Open(error);
  }

  bool Send(const QByteArray& frame, std::string* error) override {
    return serial_->Send(frame, error);
  }
  rk27host::ReceiveStatus Receive(int expected, QByteArray* reply) override {
    return serial_->Receive(expected, reply);
  }
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override {
    return serial_->Discard(firstByteWithin);
  }
  rk27host::ListenWindows Windows() const override { return rk27host::WindowsFor(line_); }
  void ExpectModbusReplies(bool modbus) override {
    Transport::ExpectModbusReplies(modbus);
    if (serial_) serial_->ExpectModbusReplies(modbus);
  }
  void Drain() override {
    if (serial_) serial_->Drain();
  }
  std::string Describe() const override {
    return std::string(kSimDevice) + " (simulated PLC on " + path_ + ", " +
           rk27host::FramingText(line_) + ")";
  }

 private:
  void Close() {
    serial_.reset();
    plc_.reset();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  SimulatedPlcOptions options_;
  rk27host::LineSettings line_;
  std::shared_ptr<SimulatedPlcCounters> counters_;
  int master_ = -1;
  std::string path_;
  std::shared_ptr<rk27sim::SimulatedPlc> plc_;
  std::unique_ptr<rk27host::SerialTransport> serial_;
};

}  // namespace

rk27sim::SimCounters SimulatedPlcCounters::Counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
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
