#include "host/transport.h"

#include <mutex>
#include <vector>

#include "host/serial_transport.h"

namespace rk27host {
namespace {

struct BackendTable {
  std::mutex mutex;
  std::vector<TransportBackend> backends;
};

BackendTable& Table() {
  static BackendTable table;
  return table;
}

bool Matches(const std::string& prefix, const std::string& device) {
  if (prefix.empty()) return false;
  const bool scheme = prefix.find("://") != std::string::npos;
  return scheme ? device.compare(0, prefix.size(), prefix) == 0 : device == prefix;
}

}  // namespace

void RegisterBackend(TransportBackend backend) {
  BackendTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (TransportBackend& known : table.backends) {
    if (known.prefix == backend.prefix) {
      known = std::move(backend);
      return;
    }
  }
  table.backends.push_back(std::move(backend));
}

std::unique_ptr<Transport> CreateTransport(const std::string& device, const LineSettings& line,
                                           std::string* error) {
  TransportFactory create;
  {
    BackendTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const TransportBackend& backend : table.backends) {
      if (Matches(backend.prefix, device)) create = backend.create;
    }
  }
  if (device.empty()) {
    *error = "no device given";
    return nullptr;
  }
  if (!create && device.find("://") != std::string::npos) {
    *error = "'" + device + "': no transport for this scheme";
    return nullptr;
  }
  std::unique_ptr<Transport> transport =
      create ? create(device, line) : std::make_unique<SerialTransport>(device, line);
  if (!transport) *error = "'" + device + "': the transport cannot be made";
  return transport;
}

}  // namespace rk27host
