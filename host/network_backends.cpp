/*
 * Pairs each network scheme with a factory that builds its transport from the device text and the
 * line settings; a further transport with the same constructor needs one more entry in
 * NetworkBackends.
 */
#include "host/network_backends.h"

#include "host/mbap_transport.h"
#include "host/rtu_over_tcp_transport.h"

namespace rk27host {
namespace {

template <typename NetworkTransportType>
TransportBackend Backend(const char* scheme) {
  return {scheme, [](const std::string& device, const LineSettings& line) {
            return std::unique_ptr<Transport>(std::make_unique<NetworkTransportType>(device, line));
          }};
}

}  // namespace

std::vector<TransportBackend> NetworkBackends() {
  return {Backend<RtuOverTcpTransport>(kRtuOverTcpScheme), Backend<MbapTransport>(kMbapScheme)};
}

}  // namespace rk27host
