// The least-time read plan: for the variables of a line, the cyclic read requests that cover
// every unit asked for with the least wire time per pass, handed to the driver as ready requests
// (DriverLink::PlanReadyReads), so that frames, validation and decoding stay the driver's.
#ifndef RK27HOST_LEAST_TIME_PLAN_H
#define RK27HOST_LEAST_TIME_PLAN_H

#include <map>
#include <vector>

#include "host/driver_link.h"
#include "host/variable_ref.h"
#include "wire/wire_time.h"

namespace rk27host {

// What a request costs: the line's framing and the time the station takes to start its answer,
// the same for every station unless one was measured to take another.
struct LinePace {
  rk27wire::LineFraming framing;
  rk27wire::Nanoseconds turnaround{0};
  std::map<int, rk27wire::Nanoseconds> measured{};  // by station
  rk27wire::Nanoseconds TurnaroundOf(int station) const {
    const auto found = measured.find(station);
    return found != measured.end() ? found->second : turnaround;
  }
};

// The plan is built for Modbus RTU frames; relay frames keep the driver's own plan.
bool LeastTimeApplies(const DriverSettings& settings);

// The requests, keyed as the driver reports them (count in request units), for every station
// and area the variables name: per station and area, the cover of the units asked for whose sum
// of request times at the station's pace is least, each request within what one frame carries, none
// cutting a 32-bit value in two. Bit reads start at the first bit they need.
std::vector<RequestKey> LeastTimePlan(const std::vector<VariableRef>& variables,
                                      const DriverSettings& settings, const LinePace& pace);

}  // namespace rk27host

#endif
