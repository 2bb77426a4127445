// Decides, reply by reply, which faults reach the line. All draws come from one generator seeded
// from the settings, and every reply takes the same number of draws, so a run can be repeated.
#ifndef RK27SIM_FAULT_INJECTOR_H
#define RK27SIM_FAULT_INJECTOR_H

#include <cstdint>
#include <random>
#include <vector>

#include "simulator/simulated_plc.h"
#include "wire/wire_time.h"

namespace rk27sim {

struct FaultPlan {
  bool drop = false;
  bool delay = false;
  bool truncate = false;
  bool corrupt = false;
  bool duplicate = false;
  bool exception = false;
  bool wrongFraming = false;
  // A gateway whose serial reply failed its check answers exception 11 instead, or nothing (drop).
  bool targetFailed = false;
  uint32_t cutDraw = 0;  // picks the truncated length
  uint32_t bitDraw = 0;  // picks the flipped bit, and behind a gateway whether it answers at all
};

class FaultInjector {
 public:
  explicit FaultInjector(const FaultSettings& settings)
      : settings_(settings), random_(settings.seed) {}

  FaultPlan Draw();

  // What of `plan` reaches a Modbus TCP client: a gateway checks the serial reply, so a damaged
  // one is never passed on as such.
  static FaultPlan BehindGateway(FaultPlan plan);

  // Truncates, corrupts and garbles as planned, for a line of `framing`; the other faults act on
  // the sending.
  static void Damage(const FaultPlan& plan, const rk27wire::LineFraming& framing,
                     std::vector<uint8_t>& reply);

  static void Count(const FaultPlan& plan, SimCounters& counters);

 private:
  bool Happens(double probability);

  FaultSettings settings_;
  std::mt19937 random_;
};

}  // namespace rk27sim

#endif
