// A simulated PLC that goes away and comes back, as a field line does: a device server or gateway
// that reboots on the same loopback port, or a serial adapter unplugged and plugged in again,
// which is a pseudo-terminal behind a fixed link (as udev names an adapter) that is closed and
// opened afresh.
#ifndef RK27_TESTS_E2E_OUTAGE_SIM_H
#define RK27_TESTS_E2E_OUTAGE_SIM_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27::e2e {

enum class LineKind { kPty, kTcp, kMbap };

class OutageSim {
 public:
  explicit OutageSim(LineKind kind, const rk27sim::FaultSettings& faults = {}) : kind_(kind) {
    settings_.live = false;
    settings_.network = kind == LineKind::kTcp    ? rk27sim::Network::kRtuOverTcp
                        : kind == LineKind::kMbap ? rk27sim::Network::kModbusTcp
                                                  : settings_.network;
    Up(faults);
    if (kind_ != LineKind::kPty) settings_.listenPort = plc_->ListeningPort();
  }
  ~OutageSim() { Down(); }
  OutageSim(const OutageSim&) = delete;
  OutageSim& operator=(const OutageSim&) = delete;

  // The PLC goes away: every connection dropped, or the serial device gone.
  void Down() {
    plc_.reset();
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (kind_ == LineKind::kPty) unlink(Link().c_str());
  }

  // A fresh PLC with `faults`, on the same port or behind the same device path.
  void Up(const rk27sim::FaultSettings& faults = {}) {
    std::string error;
    settings_.faults = faults;
    if (kind_ == LineKind::kPty) {
      std::string slave;
      master_ = rk27sim::OpenPseudoTerminal(&slave, &error);
      ASSERT_GE(master_, 0) << error;
      ASSERT_EQ(symlink(slave.c_str(), Link().c_str()), 0);
      settings_.fd = master_;
    }
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings_);
    ASSERT_TRUE(plc_->Start(&error)) << error;
  }

  std::string Device() const {
    if (kind_ == LineKind::kPty) return Link();
    const char* scheme = kind_ == LineKind::kMbap ? "mbap://" : "tcp://";
    return scheme + std::string("127.0.0.1:") + std::to_string(settings_.listenPort);
  }
  // The PLC while it is up.
  rk27sim::SimulatedPlc& Plc() { return *plc_; }

 private:
  std::string Link() const { return dir_.filePath("ttyRK27").toStdString(); }

  const LineKind kind_;
  QTemporaryDir dir_;
  rk27sim::SimSettings settings_;
  int master_ = -1;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27::e2e

#endif
