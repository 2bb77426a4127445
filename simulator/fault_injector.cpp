#include "simulator/fault_injector.h"

namespace rk27sim {

bool FaultInjector::Happens(double probability) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < probability;
}

FaultPlan FaultInjector::Draw() {
  FaultPlan plan;
  plan.drop = Happens(settings_.drop);
  plan.delay = Happens(settings_.delay);
  plan.truncate = Happens(settings_.truncate);
  plan.corrupt = Happens(settings_.corrupt);
  plan.duplicate = Happens(settings_.duplicate);
  plan.exception = Happens(settings_.exception);
  plan.cutDraw = static_cast<uint32_t>(random_());
  plan.bitDraw = static_cast<uint32_t>(random_());
  if (plan.drop) plan = FaultPlan{true};  // nothing reaches the line, so nothing else happens to it
  return plan;
}

void FaultInjector::Damage(const FaultPlan& plan, std::vector<uint8_t>& reply) {
  // At least one byte stays, so that the master sees a reply begin and then stop.
  if (plan.truncate && reply.size() > 1) reply.resize(1 + plan.cutDraw % (reply.size() - 1));
  if (plan.corrupt && !reply.empty()) {
    const size_t bit = plan.bitDraw % (reply.size() * 8);
    reply[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  }
}

void FaultInjector::Count(const FaultPlan& plan, SimCounters& counters) {
  counters.dropped += plan.drop;
  counters.delayed += plan.delay;
  counters.truncated += plan.truncate;
  counters.corrupted += plan.corrupt;
  counters.duplicated += plan.duplicate;
  counters.exceptions += plan.exception;
  counters.replies += !plan.drop;
}

}  // namespace rk27sim
