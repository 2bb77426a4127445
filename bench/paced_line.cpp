// How true to the line the paced simulator is: a master that keeps no timing of its own sends
// reads of several sizes to rk27sim over a pseudo-terminal, RTU over TCP and Modbus TCP, and the
// measured time of the run is printed next to what the wire-time model says a serial line of
// that baud rate takes for the same frames.
//
//   paced_line [exchanges per run, default 40]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "simulator/simulated_plc.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_crc.h"
#include "wire/wire_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using rk27sim::Network;

constexpr int kD0 = 0x4338;
constexpr int kReadRegisters = 3;
constexpr int kRequestBytes = 8;
constexpr int kReplyOverhead = 5;  // station, function, byte count, CRC
constexpr int kCounts[] = {1, 8, 32, 125};
constexpr int kReplyWaitMs = 2000;

Bytes ReadRequest(int count) {
  Bytes frame = {1, kReadRegisters, kD0 >> 8, kD0 & 0xFF, 0, static_cast<uint8_t>(count)};
  rk27wire::AppendCrc(frame);
  return frame;
}

bool ReadExactly(int fd, size_t count) {
  uint8_t buffer[512];
  size_t got = 0;
  while (got < count) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, kReplyWaitMs) <= 0) return false;
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

struct Run {
  const char* line;
  int baud;
  double measuredMs = 0;
  double modelMs = 0;
  bool ok = true;
};

// Serves `exchanges` reads on the simulator, the master's side on `fd`.
void Exchange(int fd, bool mbap, int exchanges, Run& run) {
  const rk27wire::LineFraming framing{run.baud, 'E', 1};
  rk27wire::Nanoseconds model{0};
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < exchanges && run.ok; ++i) {
    const int count = kCounts[i % std::size(kCounts)];
    const Bytes rtu = ReadRequest(count);
    const int replyBytes = kReplyOverhead + 2 * count;
    const Bytes out =
        mbap ? rk27wire::MbapFromRtu(static_cast<uint16_t>(i), rtu.data(), rtu.size()) : rtu;
    const size_t in = mbap ? rk27wire::kMbapHeaderSize - 1 + replyBytes - rk27wire::kCrcSize
                           : static_cast<size_t>(replyBytes);
    run.ok = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) &&
             ReadExactly(fd, in);
    model += rk27wire::ExchangeTime(framing, kRequestBytes, replyBytes);
  }
  run.measuredMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The last reply is in before the silent interval that would follow it.
  run.modelMs = rk27wire::Milliseconds(model - rk27wire::SilentInterval(framing));
}

Run Measure(const char* line, Network network, int baud, int exchanges) {
  Run run{line, baud};
  rk27sim::SimSettings settings;
  settings.network = network;
  settings.baud = baud;
  settings.parity = 'E';
  settings.live = false;
  settings.pace = true;
  std::string path;
  std::string error;
  if (network == Network::kNone) settings.fd = rk27sim::OpenPseudoTerminal(&path, &error);
  rk27sim::SimulatedPlc plc(settings);
  if ((network == Network::kNone && settings.fd < 0) || !plc.Start(&error)) {
    std::fprintf(stderr, "paced_line: %s\n", error.c_str());
    std::exit(1);
  }
  const int fd = network == Network::kNone ? open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)
                                           : ConnectLoopback(plc.ListeningPort());
  run.ok = fd >= 0;
  if (run.ok) Exchange(fd, network == Network::kModbusTcp, exchanges, run);
  if (fd >= 0) close(fd);
  plc.Stop();
  if (settings.fd >= 0) close(settings.fd);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int exchanges = argc > 1 ? std::atoi(argv[1]) : 40;
  if (exchanges <= 0) {
    std::fprintf(stderr, "usage: paced_line [exchanges per run]\n");
    return 2;
  }
  std::printf("Paced rk27sim, %d reads of 1, 8, 32 and 125 registers in turn, 8E1:\n\n", exchanges);
  std::printf("%-16s %8s %14s %14s %10s\n", "line", "baud", "measured, ms", "model, ms",
              "measured/model");
  const std::pair<const char*, Network> lines[] = {{"pseudo-terminal", Network::kNone},
                                                   {"tcp:// (RTU)", Network::kRtuOverTcp},
                                                   {"mbap://", Network::kModbusTcp}};
  bool ok = true;
  for (int baud : {9600, 19200, 115200}) {
    for (const auto& [name, network] : lines) {
      const Run run = Measure(name, network, baud, exchanges);
      ok = ok && run.ok;
      std::printf("%-16s %8d %14.1f %14.1f %10.3f%s\n", run.line, run.baud, run.measuredMs,
                  run.modelMs, run.measuredMs / run.modelMs, run.ok ? "" : "  (failed)");
    }
  }
  return ok ? 0 : 1;
}
