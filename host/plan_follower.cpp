/*
 * Makes a new read plan when the turnarounds measured at the stations move away from those in
 * pace_. AfterPass compares them, stores the settled values and hands the loop the new plan;
 * TurnaroundText describes the same pace_, so it reports the values last adopted, not the latest
 * measured.
 */
#include "host/plan_follower.h"

#include <cstdio>
#include <utility>

namespace rk27host {
namespace {

std::string MsText(rk27wire::Nanoseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", rk27wire::Milliseconds(time));
  return text;
}

}  // namespace

PlanFollower::PlanFollower(std::vector<VariableRef> variables, const LinePace& pace, bool follow)
    : variables_(std::move(variables)), pace_(pace), follow_(follow) {}

bool PlanFollower::AfterPass(DriverLink& link, ExchangeLoop& loop) {
  if (!follow_) return false;
  const std::map<int, rk27wire::Nanoseconds> settled = loop.Turnarounds().Settled();
  bool moved = false;
  // One station that moved is enough, and the settled values of all of them are then adopted
  // together.
  for (const auto& [station, turnaround] : settled) {
    moved = moved || TurnaroundMoved(pace_.TurnaroundOf(station), turnaround);
  }
  if (!moved) return false;
  // Must come before the planning below, which takes pace_ as its input.
  pace_.measured = settled;
  loop.Replanned(link.PlanReadyReads(LeastTimePlan(variables_, link.Settings(), pace_)));
  return true;
}

std::string PlanFollower::TurnaroundText() const {
  const std::string assumed = "turnaround " + MsText(pace_.turnaround);
  if (!follow_) return assumed;
  if (pace_.measured.empty()) return assumed + " until measured";
  std::string text = "turnaround";
  const char* between = " ";
  for (const auto& [station, turnaround] : pace_.measured) {
    text += between + MsText(turnaround) + " at station " + std::to_string(station);
    between = ", ";
  }
  return text + " (measured)";
}

}  // namespace rk27host
