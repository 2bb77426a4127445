// The address in a network device text: "tcp://HOST:PORT", "mbap://[::1]:502", and the schemes
// that take one.
#ifndef RK27HOST_NETWORK_ADDRESS_H
#define RK27HOST_NETWORK_ADDRESS_H

#include <string>

namespace rk27host {

// A serial device server carries RTU frames on a port of its own choosing; a Modbus TCP gateway
// listens on the Modbus TCP port unless told otherwise, so its port may be left out.
inline constexpr const char* kRtuOverTcpScheme = "tcp://";
inline constexpr const char* kMbapScheme = "mbap://";

struct NetworkAddress {
  std::string host;  // a name, an IPv4 address or an IPv6 address without its brackets
  std::string port;  // 1 to 65535, as text for getaddrinfo
};

// Parses what follows `scheme` in `device`; false with a message naming the device. A scheme
// with a port of its own (mbap://) takes the host alone.
bool ParseNetworkAddress(const std::string& device, const std::string& scheme,
                         NetworkAddress* address, std::string* error);

}  // namespace rk27host

#endif
