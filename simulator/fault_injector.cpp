#include "simulator/fault_injector.h"

#include "simulator/misread_line.h"

namespace rk27sim {
namespace {

// A master at twice the line's rate: the commonest slip, 19200 against a PLC at 9600.
constexpr int kWrongFramingRateFactor = 2;

}  // namespace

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
  // Drawn only when asked for, so that the runs of a seed without it stay as they were.
  plan.wrongFraming = settings_.wrongFraming > 0 && Happens(settings_.wrongFraming);
  plan.cutDraw = static_cast<uint32_t>(random_());
  plan.bitDraw = static_cast<uint32_t>(random_());
  if (plan.drop) plan = FaultPlan{true};  // nothing reaches the line, so nothing else happens to it
  return plan;
}

FaultPlan FaultInjector::BehindGateway(FaultPlan plan) {
  if (!plan.corrupt && !plan.wrongFraming) return plan;
  plan.targetFailed = true;
  plan.drop = plan.bitDraw % 2 == 0;
  return plan;
}

void FaultInjector::Damage(const FaultPlan& plan, const rk27wire::LineFraming& framing,
                           std::vector<uint8_t>& reply) {
  if (plan.targetFailed) return;  // the gateway's own reply, whole
  // At least one byte stays, so that the master sees a reply begin and then stop.
  if (plan.truncate && reply.size() > 1) reply.resize(1 + plan.cutDraw % (reply.size() - 1));
  if (plan.corrupt && !reply.empty()) {
    const size_t bit = plan.bitDraw % (reply.size() * 8);
    reply[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  }
  if (plan.wrongFraming) reply = MisreadAtFasterRate(reply, framing, kWrongFramingRateFactor);
}

void FaultInjector::Count(const FaultPlan& plan, SimCounters& counters) {
  counters.dropped += plan.drop;
  counters.delayed += plan.delay;
  counters.truncated += plan.truncate;
  counters.corrupted += plan.corrupt;
  counters.duplicated += plan.duplicate;
  counters.exceptions += plan.exception;
  counters.misframed += plan.wrongFraming;
  counters.replies += !plan.drop;
}

}  // namespace rk27sim
