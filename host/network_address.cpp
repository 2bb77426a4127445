#include "host/network_address.h"

#include <cstdlib>

namespace rk27host {
namespace {

constexpr long kHighestPort = 65535;

bool IsPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  char* end = nullptr;
  const long port = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && port >= 1 && port <= kHighestPort && text[0] != '-' && text[0] != '+';
}

}  // namespace

bool ParseNetworkAddress(const std::string& device, const std::string& scheme,
                         NetworkAddress* address, std::string* error) {
  const std::string rest = device.substr(scheme.size());
  std::string host;
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close != std::string::npos && rest.compare(close, 2, "]:") == 0) {
      host = rest.substr(1, close - 1);
      port = rest.substr(close + 2);
    }
  } else {
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(':') == colon) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
  }
  if (host.empty() || !IsPort(port)) {
    *error = "'" + device + "' is not " + scheme + "HOST:PORT (a port of 1 to 65535; an IPv6 " +
             "address in brackets)";
    return false;
  }
  *address = {host, port};
  return true;
}

}  // namespace rk27host
