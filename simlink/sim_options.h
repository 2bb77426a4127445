// The options of the sim device that the hosts' command lines share, and what the simulated PLC
// runs for a host: the stations given, else each station the host polls or writes.
#ifndef RK27SIMLINK_SIM_OPTIONS_H
#define RK27SIMLINK_SIM_OPTIONS_H

#include <vector>

#include "host/line_options.h"
#include "host/session.h"
#include "host/variable_ref.h"
#include "simlink/simulated_backend.h"

namespace rk27simlink {

struct SimOptions {
  SimulatedPlcOptions plc;
  bool stationsGiven = false;  // --sim-station; else the stations the host uses
};

// "Simulated PLC (DEVICE sim):": --sim-station, --sim-relay, --sim-no-live, the faults.
std::vector<rk27host::OptionRow<SimOptions>> SimOptionRows();

// The stations the simulated PLC answers for a host whose requests go to `refs`: each station
// in the order first named, the default station for a reference that names none, never the
// broadcast station; the default station of a PLC when that leaves none.
std::vector<int> StationsToAnswer(const std::vector<rk27host::VariableRef>& refs,
                                  int defaultStation);

// The simulated PLC for a host: the stations given, else StationsToAnswer; relay frames when
// the driver sends them.
SimulatedPlcOptions SimulatedPlcFor(const SimOptions& options,
                                    const rk27host::DriverSettings& driver,
                                    const std::vector<rk27host::VariableRef>& refs);
// The same for a session, whose tags are its requests.
SimulatedPlcOptions SimulatedPlcFor(const SimOptions& options,
                                    const rk27host::SessionSettings& session);

}  // namespace rk27simlink

#endif
