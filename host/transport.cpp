#include "host/transport.h"

#include <mutex>
#include <vector>

#include "host/modbus_exception.h"
#include "host/network_backends.h"
#include "host/serial_transport.h"
#include "wire/wire_time.h"

namespace rk27host {
namespace {

struct BackendTable {
  std::mutex mutex;
  std::vector<TransportBackend> backends;
};

// Every host can reach a device server or gateway without registering anything.
BackendTable& Table() {
  static BackendTable table{{}, NetworkBackends()};
  return table;
}

bool Matches(const std::string& prefix, const std::string& device) {
  if (prefix.empty()) return false;
  const bool scheme = prefix.find("://") != std::string::npos;
  return scheme ? device.compare(0, prefix.size(), prefix) == 0 : device == prefix;
}

// A device that sends a reply again (or a gateway that repeats it) starts the copy once the line
// has been quiet for the silent interval and its turnaround has passed; the third interval and
// the characters are the margin for a busy host.
constexpr int kEchoSilentIntervals = 3;
constexpr int kEchoCharacters = 2;
constexpr int kLateTimeouts = 2;

}  // namespace

ListenWindows WindowsFor(const LineSettings& line) {
  const rk27wire::LineFraming framing{line.baud, line.parity, line.stopBits};
  ListenWindows windows;
  windows.echo = std::chrono::duration_cast<std::chrono::microseconds>(
      kEchoSilentIntervals * rk27wire::SilentInterval(framing) +
      kEchoCharacters * rk27wire::CharacterTime(framing));
  windows.late = kLateTimeouts * line.responseTimeout;
  windows.character = rk27wire::CharacterTime(framing);
  windows.silent = rk27wire::SilentInterval(framing);
  return windows;
}

bool Transport::BeginsWithException(const QByteArray& bytes) const {
  return modbusReplies_ && ExceptionCode(bytes) != 0;
}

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
  const bool network = device.find("://") != std::string::npos;
  if (!create && network) {
    *error = "'" + device + "': no transport for this scheme";
    return nullptr;
  }
  if (!SerialOptionsFit(device, line, error)) return nullptr;
  std::unique_ptr<Transport> transport =
      create ? create(device, line) : std::make_unique<SerialTransport>(device, line);
  if (!transport) *error = "'" + device + "': the transport cannot be made";
  return transport;
}

}  // namespace rk27host
