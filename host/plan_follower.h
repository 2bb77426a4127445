// The least-time plan of a line kept in step with its stations: while no turnaround is given,
// each station's is measured (ExchangeLoop::Turnarounds), and once a station's measurement has
// settled more than a quarter away from what the plan assumes, the line is planned again with
// the stations' measurements and the driver handed the new read requests.
#ifndef RK27HOST_PLAN_FOLLOWER_H
#define RK27HOST_PLAN_FOLLOWER_H

#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/exchange_loop.h"
#include "host/least_time_plan.h"
#include "host/variable_ref.h"

namespace rk27host {

class PlanFollower {
 public:
  // `follow`: the line polls with the least-time plan, its turnaround was not given and its
  // transport times replies (a serial line; a network line's round trip is not the station's).
  PlanFollower(std::vector<VariableRef> variables, const LinePace& pace, bool follow);

  // Between passes: plans again when a station's measurement moved away from the plan's
  // assumption, and tells the loop. True when it did.
  bool AfterPass(DriverLink& link, ExchangeLoop& loop);

  bool Follows() const { return follow_; }
  // What the plan in use assumes.
  const LinePace& Pace() const { return pace_; }
  // "turnaround 5.0 ms", "turnaround 0.0 ms until measured", "turnaround 20.1 ms at station 1
  // (measured)".
  std::string TurnaroundText() const;

 private:
  const std::vector<VariableRef> variables_;
  LinePace pace_;
  const bool follow_;
};

}  // namespace rk27host

#endif
