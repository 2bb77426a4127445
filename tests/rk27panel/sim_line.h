// A simulated PLC inside the test on a pseudo-terminal that the panel opens by its path, so the
// test can set and read the station image and make the station fall silent.
#ifndef RK27_TESTS_PANEL_SIM_LINE_H
#define RK27_TESTS_PANEL_SIM_LINE_H

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27panel::test {

class SimLine {
 public:
  static constexpr int kStation = 1;

  explicit SimLine(const rk27sim::FaultSettings& faults = {}) {
    master_ = rk27sim::OpenPseudoTerminal(&path_, &error_);
    if (master_ < 0) return;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.stations = {kStation};
    settings.live = false;
    settings.faults = faults;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    if (!plc_->Start(&error_)) plc_.reset();
  }
  ~SimLine() {
    plc_.reset();
    if (master_ >= 0) close(master_);
    if (hungUpSlave_ >= 0) close(hungUpSlave_);
  }
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  bool Ready() const { return plc_ != nullptr; }
  const std::string& Error() const { return error_; }
  QString Path() const { return QString::fromStdString(path_); }
  rk27sim::SimulatedPlc& Plc() { return *plc_; }

  // The station stops answering; the line stays open.
  void Silence() { plc_->Stop(); }
  // The line itself goes: the pseudo-terminal hangs up, as an unplugged adapter does. The slave
  // side stays held until the end, which keeps the terminal's number from being given to another
  // program's new one while the panel opens the path again and again.
  void HangUp() {
    plc_->Stop();
    hungUpSlave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    close(master_);
    master_ = -1;
  }

  static int Address(int areaType, int index) { return *rk27sim::ModbusAddress(areaType, index); }
  uint16_t Word(int areaType, int index) const {
    return plc_->Register(kStation, Address(areaType, index));
  }
  void SetWord(int areaType, int index, uint16_t value) {
    plc_->SetRegister(kStation, Address(areaType, index), value);
  }
  bool Bit(int areaType, int index) const { return plc_->Coil(kStation, Address(areaType, index)); }
  void SetBit(int areaType, int index, bool on) {
    plc_->SetCoil(kStation, Address(areaType, index), on);
  }

 private:
  int master_ = -1;
  int hungUpSlave_ = -1;
  std::string path_;
  std::string error_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27panel::test

#endif
