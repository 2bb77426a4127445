// The network transports in the backend table: tcp:// (RTU over TCP) and mbap:// (Modbus TCP).
#ifndef RK27HOST_NETWORK_BACKENDS_H
#define RK27HOST_NETWORK_BACKENDS_H

#include <vector>

#include "host/transport.h"

namespace rk27host {

std::vector<TransportBackend> NetworkBackends();

}  // namespace rk27host

#endif
