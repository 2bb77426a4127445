// A simulated PLC inside the test, on a pseudo-terminal that rk27poll opens by its path, so that
// a test can set and read the station images and change the stations that answer.
#ifndef RK27_TESTS_E2E_SIM_ON_PTY_H
#define RK27_TESTS_E2E_SIM_ON_PTY_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27::e2e {

class SimOnPty {
 public:
  explicit SimOnPty(const std::vector<int>& stations, bool relay = false) : relay_(relay) {
    std::string error;
    master_ = rk27sim::OpenPseudoTerminal(&path_, &error);
    EXPECT_GE(master_, 0) << error;
    Serve(stations);
  }
  ~SimOnPty() {
    plc_.reset();
    if (master_ >= 0) close(master_);
  }
  SimOnPty(const SimOnPty&) = delete;
  SimOnPty& operator=(const SimOnPty&) = delete;

  // Starts a fresh simulator for `stations` on the same line, with `faults` in its replies; the
  // images start preset again.
  void Serve(const std::vector<int>& stations, const rk27sim::FaultSettings& faults = {}) {
    plc_.reset();
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.stations = stations;
    settings.relay = relay_;
    settings.live = false;
    settings.faults = faults;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    std::string error;
    EXPECT_TRUE(plc_->Start(&error)) << error;
  }

  const std::string& Path() const { return path_; }
  rk27sim::SimulatedPlc& Plc() { return *plc_; }

  // Units by area number and index, through the simulator's own address map.
  static int Address(int areaType, int index) { return *rk27sim::ModbusAddress(areaType, index); }
  bool Bit(int station, int areaType, int index) const {
    return plc_->Coil(station, Address(areaType, index));
  }
  uint16_t Word(int station, int areaType, int index) const {
    return plc_->Register(station, Address(areaType, index));
  }
  uint32_t Counter(int station, int index) const {
    const int low = Address(rk27sim::kCv32Area, index);
    return plc_->Register(station, low) | static_cast<uint32_t>(plc_->Register(station, low + 1))
                                              << 16;
  }
  void SetBit(int station, int areaType, int index, bool on) {
    plc_->SetCoil(station, Address(areaType, index), on);
  }
  void SetWord(int station, int areaType, int index, uint16_t value) {
    plc_->SetRegister(station, Address(areaType, index), value);
  }

 private:
  bool relay_;
  int master_ = -1;
  std::string path_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27::e2e

#endif
