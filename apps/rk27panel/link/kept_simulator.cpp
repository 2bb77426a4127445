#include "rk27panel/link/kept_simulator.h"

#include <unistd.h>

#include <algorithm>

#include "host/serial_transport.h"
#include "host/transport.h"

namespace rk27panel {
namespace {

// The line of the kept simulator: the host's serial transport on its pseudo-terminal.
class KeptTransport : public rk27host::Transport {
 public:
  KeptTransport(std::shared_ptr<KeptSimulator> simulator, const rk27host::LineSettings& line)
      : simulator_(std::move(simulator)), line_(line) {}

  bool Open(std::string* error) override {
    serial_.reset();
    if (simulator_ == nullptr) {
      *error = "the simulated PLC has gone with the panel's sessions";
      return false;
    }
    if (!simulator_->Line(line_, &path_, error)) return false;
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
    return std::string(rk27simlink::kSimDevice) + " (simulated PLC on " + path_ + ", " +
           rk27host::FramingText(line_) + ")";
  }

 private:
  std::shared_ptr<KeptSimulator> simulator_;
  rk27host::LineSettings line_;
  std::string path_;
  std::unique_ptr<rk27host::SerialTransport> serial_;
};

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
    Close();
    master_ = rk27sim::OpenPseudoTerminal(&path_, error);
    if (master_ < 0) return false;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.baud = line.baud;
    settings.parity = line.parity;
    settings.stopBits = line.stopBits;
    settings.stations = wanted_.stations;
    settings.relay = wanted_.relay;
    settings.live = wanted_.live;
    settings.faults = wanted_.faults;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    if (!plc_->Start(error)) {
      *error = "cannot start the simulated PLC: " + *error;
      Close();
      return false;
    }
    running_ = wanted_;
    line_ = line;
  }
  *path = path_;
  return true;
}

void KeptSimulator::Close() {
  plc_.reset();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace rk27panel
