// The CPU that one exchange costs the master, the driver against libmodbus, measured the same way
// for both: a read of 32 registers of D, answered at once by a peer thread on a pseudo-terminal.
// libmodbus cannot build a request or check a reply without doing the I/O itself, so both masters
// do their own I/O, and the user-mode CPU time of the master's thread (getrusage RUSAGE_THREAD)
// counts the request, the CRCs and the reply checks; the kernel's share of the I/O, which the
// peer's speed decides, is reported apart as system time.
//
// Each master makes EXCHANGES / 10 exchanges to warm up, then EXCHANGES measured ones.
//
//   exchange_cpu [EXCHANGES]      (default 200000) prints one JSON object
#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/bench_driver.h"
#include "exchange/exchange.h"
#include "planning/planning.h"

namespace {

constexpr int kRequestBytes = 8;

// Raw pseudo-terminal: the peer on the master side, the masters open the slave side by name.
struct PseudoTerminal {
  PseudoTerminal() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::exit(3);
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    path = name;
  }
  ~PseudoTerminal() {
    close(master);
    close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

// Answers every 8-byte request with `reply` as soon as it is complete.
class Peer {
 public:
  Peer(int fd, const QByteArray& reply) : fd_(fd), reply_(reply), thread_([this] { Serve(); }) {}
  ~Peer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Serve() {
    char request[kRequestBytes];
    int filled = 0;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, request + filled, kRequestBytes - filled);
      if (n <= 0) continue;
      filled += static_cast<int>(n);
      if (filled < kRequestBytes) continue;
      filled = 0;
      if (write(fd_, reply_.constData(), reply_.size()) != reply_.size()) return;
    }
  }

  int fd_;
  QByteArray reply_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Cost {
  double userNs;
  double systemNs;
  double wallNs;
};

double Nanoseconds(const timeval& t) {
  return 1e9 * static_cast<double>(t.tv_sec) + 1e3 * static_cast<double>(t.tv_usec);
}

// Runs `exchange` `count` times on this thread; per exchange.
template <typename Exchange>
Cost Measure(int count, Exchange exchange) {
  rusage before{};
  rusage after{};
  getrusage(RUSAGE_THREAD, &before);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) exchange();
  const auto wall = std::chrono::steady_clock::now() - start;
  getrusage(RUSAGE_THREAD, &after);
  return {(Nanoseconds(after.ru_utime) - Nanoseconds(before.ru_utime)) / count,
          (Nanoseconds(after.ru_stime) - Nanoseconds(before.ru_stime)) / count,
          std::chrono::duration<double, std::nano>(wall).count() / count};
}

// The host's side of an exchange on a descriptor: send the frame, collect replyLength bytes.
bool Transfer(int fd, const FrameInfo& frame, QByteArray* reply) {
  if (write(fd, frame.bytes.constData(), frame.sendLength) != frame.sendLength) return false;
  reply->resize(frame.replyLength);
  int filled = 0;
  while (filled < frame.replyLength) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
    const ssize_t n = read(fd, reply->data() + filled, frame.replyLength - filled);
    if (n <= 0) return false;
    filled += static_cast<int>(n);
  }
  return true;
}

// One exchange of each master. Kept out of line, so that callgrind can count the instructions of
// each on its own (--toggle-collect=DriverExchange, --toggle-collect=LibmodbusExchange).
__attribute__((noinline)) bool DriverExchange(Zerin_RK27_Series& driver, int fd,
                                              QByteArray* reply) {
  const FrameInfo* frame = rk27::ComCommunication(driver);
  if (!frame || !Transfer(fd, *frame, reply)) return false;
  return rk27::DataCom(driver, reply, reply->size())->result == rk27::kResultAccepted;
}

__attribute__((noinline)) bool LibmodbusExchange(modbus_t* context, uint16_t* registers) {
  return modbus_read_registers(context, 0x4338, 32, registers) == 32;
}

void Print(const char* name, const Cost& cost, bool comma) {
  std::printf("\"%s\":{\"user_ns\":%.0f,\"system_ns\":%.0f,\"wall_ns\":%.0f}%s", name, cost.userNs,
              cost.systemNs, cost.wallNs, comma ? "," : "");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
  if (count <= 0) return 2;

  rk27::bench::BenchDriver bench;
  Zerin_RK27_Series& driver = *bench;
  const VarInfo read = rk27::bench::ReadRequest(rk27::kAreaD, 0, 32);
  rk27::AddListReadVar(driver, &read);
  const QByteArray reply = rk27::bench::ReplyTo(*rk27::ComCommunication(driver));

  PseudoTerminal pty;
  Peer peer(pty.master, reply);

  // The driver, as a host drives it, on the slave side opened like a serial device.
  const int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  QByteArray received;
  bool driverOk = true;
  const auto driverExchange = [&] {
    if (!DriverExchange(driver, fd, &received)) driverOk = false;
  };
  Measure(count / 10, driverExchange);  // warm-up
  const Cost driverCost = Measure(count, driverExchange);
  close(fd);

  // libmodbus, the same request (station 1, function 3, 0x4338, 32 registers) on the same line.
  modbus_t* context = modbus_new_rtu(pty.path.c_str(), 115200, 'N', 8, 1);
  if (!context || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) return 3;
  uint16_t registers[32];
  bool libmodbusOk = true;
  const auto libmodbusExchange = [&] {
    if (!LibmodbusExchange(context, registers)) libmodbusOk = false;
  };
  Measure(count / 10, libmodbusExchange);
  const Cost libmodbusCost = Measure(count, libmodbusExchange);
  modbus_close(context);
  modbus_free(context);

  std::printf("{\"exchanges\":%d,", count);
  Print("driver", driverCost, true);
  Print("libmodbus", libmodbusCost, false);
  std::printf(",\"ok\":%s}\n", driverOk && libmodbusOk ? "true" : "false");
  return driverOk && libmodbusOk ? 0 : 1;
}
