/*
 * Creates a transport that suits the framing asked for, then connects it to the host's signals and
 * opens it. CreateLine comes first, OpenLine second.
 */
#include "host/line_setup.h"

namespace rk27host {

std::unique_ptr<Transport> CreateLine(const std::string& device, const LineSettings& line,
                                      bool relay, std::string* error) {
  std::unique_ptr<Transport> transport = CreateTransport(device, line, error);
  if (transport && relay && !transport->SupportsRelay()) {
    *error = transport->Describe() + " does not carry relay frames";
    return nullptr;
  }
  return transport;
}

bool OpenLine(Transport& transport, const StopSignal* stop, Transport::EventSink events,
              std::string* error) {
  // Set before Open, so that a stop can also end the opening.
  transport.SetStopSignal(stop);
  if (events) transport.SetEventSink(std::move(events));
  return transport.Open(error);
}

}  // namespace rk27host
