// rk27poll --scan: one short read to each station named, to find what answers on an unknown bus.
#ifndef RK27POLL_STATION_SCAN_H
#define RK27POLL_STATION_SCAN_H

#include "host/stop_signal.h"
#include "host/transport.h"
#include "rk27poll/options.h"
#include "rk27poll/report.h"

namespace rk27poll {

// Probes each of `options.scanStations` in turn, reporting each as it settles, then the
// summary. Returns 0 when any station answered, kExitFailed when none did.
int ScanStations(rk27host::Transport& transport, const PollOptions& options,
                 const rk27host::StopSignal& stop, Report& report);

}  // namespace rk27poll

#endif
