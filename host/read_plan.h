// Read plans as the driver frames them, asked of the driver itself without a line: its own merged
// plan for a set of variables at a blockSize (ReCreatReadVarList), or the least-time plan handed
// to it as ready requests, then one turn of ComCommunication with made-up replies; what each
// request serves and reads along, and the time of one pass at the line's pace.
#ifndef RK27HOST_READ_PLAN_H
#define RK27HOST_READ_PLAN_H

#include <QByteArray>
#include <string>
#include <vector>

#include "host/driver_library.h"
#include "host/driver_link.h"
#include "host/least_time_plan.h"
#include "host/line_settings.h"
#include "host/variable_ref.h"
#include "wire/wire_time.h"

namespace rk27host {

struct PlannedRequest {
  VarInfo request;  // as the driver built its frame: area, station, address, count
  QByteArray frame;
  int replyBytes = 0;
  int units = 0;            // bits in the bit areas, else units of the area
  std::vector<int> served;  // indexes into the variables planned
  int unitsAlong = 0;       // units read that no variable asked for
};

struct ReadPlan {
  bool leastTime = false;  // else the driver's merged plan at blockSize
  int blockSize = 0;
  std::vector<PlannedRequest> requests;
  long long bytesOut = 0;
  long long bytesIn = 0;
  rk27wire::Nanoseconds wireTime{0};  // one pass at the pace, each station at its turnaround
  bool fitsFrames = true;             // every request within what one Modbus frame can carry
};

// The driver's merged plan, made as rk27poll and the sessions make theirs (DriverLink). The
// driver is left holding it and a settings record that lives only for the call, so a host
// attaches its own (DriverLink::Attach) before it uses the driver again. False with the reason
// when the driver plans nothing or refuses a reply.
bool PlanReads(const DriverApi& driver, const std::vector<VariableRef>& variables,
               const DriverSettings& settings, const LinePace& pace, ReadPlan* plan,
               std::string* error);

// The least-time plan (LeastTimePlan) as the driver frames it, left with the driver as above.
bool PlanLeastTime(const DriverApi& driver, const std::vector<VariableRef>& variables,
                   const DriverSettings& settings, const LinePace& pace, ReadPlan* plan,
                   std::string* error);

// The plan that fits the frames with the least wire time per pass, trying every blockSize from
// 1 to the largest the driver's write frames allow (rk27wire::kMaxBlockSize); on a tie the size
// given in `settings`, else the smallest.
bool BestReadPlan(const DriverApi& driver, const std::vector<VariableRef>& variables,
                  const DriverSettings& settings, const LinePace& pace, ReadPlan* best,
                  std::string* error);

// Sets settings->blockSize to the size of BestReadPlan's plan for `variables` at the pace;
// false with the reason, leaving the settings as they were.
bool ChooseBlockSize(const DriverApi& driver, const std::vector<VariableRef>& variables,
                     const LinePace& pace, DriverSettings* settings, std::string* error);

// Plans the cyclic reads of `variables` on an attached link: the least-time plan when
// `leastTime` and the link's settings take it (LeastTimeApplies), else the driver's merged plan.
// Returns the number of requests planned.
int PlanCyclicReads(DriverLink& link, const std::vector<VariableRef>& variables, bool leastTime,
                    const LinePace& pace);

// "least-time" or "driver, block size 32": which plan a host polls with, for start lines and
// statistics; relay frames always keep the driver's, and the name says why.
std::string PlanName(bool leastTime, int blockSize, bool autoBlockSize, bool relay);

// The pace of a line whose station answers `turnaround` after the silent interval.
LinePace PaceOf(const LineSettings& line, std::chrono::microseconds turnaround);

}  // namespace rk27host

#endif
