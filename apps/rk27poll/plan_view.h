// rk27poll's view of the driver's read plan (--plan) and its choice of blockSize for the line
// (--block-size auto), both asked of the driver without a line.
#ifndef RK27POLL_PLAN_VIEW_H
#define RK27POLL_PLAN_VIEW_H

#include <string>

#include "host/driver_library.h"
#include "rk27poll/options.h"

namespace rk27poll {

// Sets options->driver.blockSize to the size whose plan takes the least wire time per pass at
// the line settings; false with the reason when the driver plans nothing.
bool ChooseBlockSize(const rk27host::DriverApi& driver, PollOptions* options, std::string* error);

// Prints the plan as a table, or as one JSON object with --json; returns the exit status.
int ShowPlan(const rk27host::DriverApi& driver, const PollOptions& options);

}  // namespace rk27poll

#endif
