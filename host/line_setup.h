// The line as every host sets it up: the transport the device text names, refused when it cannot
// carry the driver's framing, then given the host's stop signal and event sink and opened.
#ifndef RK27HOST_LINE_SETUP_H
#define RK27HOST_LINE_SETUP_H

#include <memory>
#include <string>

#include "host/transport.h"

namespace rk27host {

// The transport for `device`, not yet opened; nullptr with the reason.
std::unique_ptr<Transport> CreateLine(const std::string& device, const LineSettings& line,
                                      bool relay, std::string* error);

// Every wait of the line ends at `stop`; its events go to `events` (none when empty). False with
// the reason when it does not open.
bool OpenLine(Transport& transport, const StopSignal* stop, Transport::EventSink events,
              std::string* error);

}  // namespace rk27host

#endif
