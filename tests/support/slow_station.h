// A simulated station on a pseudo-terminal that starts each reply `turnaround` after the silent
// interval, at the pace of 115200 baud with even parity, as a PLC that takes its time to answer.
#ifndef ZERIN_RK27_TESTS_SLOW_STATION_H
#define ZERIN_RK27_TESTS_SLOW_STATION_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "simulator/simulated_plc.h"

namespace rk27::test {

class SlowStation {
 public:
  explicit SlowStation(std::chrono::milliseconds turnaround) {
    std::string error;
    master_ = rk27sim::OpenPseudoTerminal(&path_, &error);
    EXPECT_GE(master_, 0) << error;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.baud = 115200;
    settings.parity = 'E';
    settings.live = false;
    settings.pace = true;
    settings.turnaround = turnaround;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    EXPECT_TRUE(plc_->Start(&error)) << error;
  }
  ~SlowStation() {
    plc_.reset();
    if (master_ >= 0) close(master_);
  }
  SlowStation(const SlowStation&) = delete;
  SlowStation& operator=(const SlowStation&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27::test

#endif
