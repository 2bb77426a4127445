/*
 * Splits what follows the scheme of a device text into host and port, filling in the scheme's
 * default port where it has one. A form that fits no branch leaves host or port empty, so the
 * single check at the end catches it and builds the message. The address is written only on
 * success.
 */
#include "host/network_address.h"

#include <cstdlib>
#include <cstring>

#include "wire/modbus_limits.h"

namespace rk27host {
namespace {

constexpr long kHighestPort = 65535;

bool IsPort(const std::string& text) {
  // At most five characters, so strtol cannot overflow even where long has 32 bits.
  if (text.empty() || text.size() > 5) return false;
  char* end = nullptr;
  const long port = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && port >= 1 && port <= kHighestPort && text[0] != '-' && text[0] != '+';
}

// The port a device text of `scheme` stands for without one; empty when it must name one.
std::string DefaultPort(const std::string& scheme) {
  return scheme == kMbapScheme ? std::to_string(rk27wire::kModbusTcpPort) : std::string();
}

}  // namespace

bool ParseNetworkAddress(const std::string& device, const std::string& scheme,
                         NetworkAddress* address, std::string* error) {
  // The scheme is cut off by length without being compared, so the caller must have matched it
  // first; a device text shorter than the scheme makes substr throw.
  const std::string rest = device.substr(scheme.size());
  const std::string defaultPort = DefaultPort(scheme);
  std::string host;
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    // Without a closing bracket this is npos, and close + 1 wraps to 0, which never equals the
    // size of the non-empty rest, so neither branch is taken.
    const size_t close = rest.find(']');
    if (close != std::string::npos && rest.compare(close, 2, "]:") == 0) {
      host = rest.substr(1, close - 1);
      port = rest.substr(close + 2);
    } else if (close + 1 == rest.size() && !defaultPort.empty()) {
      host = rest.substr(1, close - 1);
      port = defaultPort;
    }
  } else {
    const size_t colon = rest.rfind(':');
    // Only a lone colon separates host and port: "plc:502" splits, while a bare "::1" matches
    // neither branch and is refused.
    if (colon != std::string::npos && rest.find(':') == colon) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    } else if (colon == std::string::npos) {
      host = rest;
      port = defaultPort;
    }
  }
  if (host.empty() || !IsPort(port)) {
    const std::string form = defaultPort.empty() ? "HOST:PORT (a port of 1 to 65535"
                                                 : "HOST[:PORT] (a port of 1 to 65535, " +
                                                       defaultPort + " when left out";
    *error = "'" + device + "' is not " + scheme + form + "; an IPv6 address in brackets)";
    return false;
  }
  *address = {host, port};
  return true;
}

}  // namespace rk27host
