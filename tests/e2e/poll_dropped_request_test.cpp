// rk27poll through a device server or gateway that takes a request, passes it to the simulated
// PLC and then drops the connection before the reply: a write that may have landed is not sent
// again on the next connection, a read is.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/register_areas.h"
#include "e2e/outage_sim.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

constexpr int kPollMs = 50;
// Longer than the simulator takes to answer on a busy machine.
constexpr int kReplyWaitMs = 5000;
constexpr int kRtuFunctionAt = 1;
constexpr int kMbapFunctionAt = 7;

// Between rk27poll and the simulated PLC on loopback: relays each connection to one of its own
// to the PLC, noting the function code of each request, and drops the first connection that
// carries a request of `dropAfter` once the PLC has answered it, the answer unsent.
class DroppingPeer {
 public:
  DroppingPeer(int plcPort, bool mbap, int dropAfter)
      : plcPort_(plcPort),
        functionAt_(mbap ? kMbapFunctionAt : kRtuFunctionAt),
        dropAfter_(dropAfter) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DroppingPeer() {
    done_ = true;
    thread_.join();
    close(listener_);
  }

  std::string Device(const char* scheme) const {
    return scheme + std::string("127.0.0.1:") + std::to_string(port_);
  }
  // Requests of `function` passed to the PLC.
  int Requests(int function) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(functions_.begin(), functions_.end(), function));
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void Serve() {
    while (!done_) {
      pollfd entry{listener_, POLLIN, 0};
      if (poll(&entry, 1, kPollMs) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      const int plc = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in address = Loopback(plcPort_);
      if (connect(plc, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        Relay(client, plc);
      }
      close(plc);
      close(client);
    }
  }

  // Until either side closes, or the drop.
  void Relay(int client, int plc) {
    char chunk[512];
    while (!done_) {
      pollfd entries[] = {{client, POLLIN, 0}, {plc, POLLIN, 0}};
      if (poll(entries, 2, kPollMs) <= 0) continue;
      if (entries[1].revents != 0) {
        const ssize_t got = read(plc, chunk, sizeof chunk);
        if (got <= 0 || write(client, chunk, static_cast<size_t>(got)) != got) return;
      }
      if (entries[0].revents == 0) continue;
      const ssize_t got = read(client, chunk, sizeof chunk);
      if (got <= functionAt_ || write(plc, chunk, static_cast<size_t>(got)) != got) return;
      const int function = static_cast<uint8_t>(chunk[functionAt_]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        functions_.push_back(function);
      }
      if (function == dropAfter_ && !dropped_) {
        dropped_ = true;
        // The PLC has taken the request once its answer is here.
        pollfd answer{plc, POLLIN, 0};
        poll(&answer, 1, kReplyWaitMs);
        return;
      }
    }
  }

  const int plcPort_;
  const int functionAt_;
  const int dropAfter_;
  int listener_ = -1;
  int port_ = 0;
  bool dropped_ = false;  // on the relay's thread only
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::vector<int> functions_;
  std::thread thread_;
};

constexpr int kWriteRegister = 6;
constexpr int kReadRegisters = 3;

TEST(PollDroppedRequestTest, AWriteMayLandOnceAndAReadIsRetried) {
  const struct {
    const char* name;
    int dropAfter;
    std::vector<std::string> args;
    int exitStatus;
  } cases[] = {
      // Its result cannot be known, so the run does not end as a success.
      {"write", kWriteRegister, {"--write", "D10=7", "D10"}, 1},
      {"read", kReadRegisters, {"D10"}, 0},
  };
  for (const LineKind kind : {LineKind::kTcp, LineKind::kMbap}) {
    const bool mbap = kind == LineKind::kMbap;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mbap ? " over mbap://" : " over tcp://"));
      OutageSim sim(kind);
      sim.Plc().SetRegister(1, *rk27sim::ModbusAddress(kAreaD, 10), 3);
      DroppingPeer peer(sim.Plc().ListeningPort(), mbap, c.dropAfter);
      std::vector<std::string> args = {"--cycles", "2", "-o", "0.5", "--retries", "2"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const PollRun run = RunPoll(PollArgs(peer.Device(mbap ? "mbap://" : "tcp://"), args));

      EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
      const bool write = c.dropAfter == kWriteRegister;
      EXPECT_EQ(peer.Requests(kWriteRegister), write ? 1 : 0) << run.errors;
      if (write) {
        const QJsonValue result = Named(run.Events("write"), "D10=7");
        EXPECT_EQ(result["status"].toString().toStdString(), "unconfirmed") << run.errors;
        EXPECT_NE(result["reason"].toString().toStdString().find("not sent again"),
                  std::string::npos)
            << result["reason"].toString().toStdString();
      }
      EXPECT_GE(peer.Requests(kReadRegisters), write ? 2 : 3) << run.errors;
      const std::vector<QJsonValue> passes = run.Events("pass");
      ASSERT_EQ(passes.size(), 2u) << run.errors;
      const V value = {write ? 7 : 3};
      for (const QJsonValue& pass : passes) {
        EXPECT_EQ(Numbers(VariableIn(pass, "D10")["values"]), value);
        EXPECT_EQ(Flags(VariableIn(pass, "D10")["stale"]), (std::vector<bool>{false}));
      }
    }
  }
}

}  // namespace
}  // namespace rk27::e2e
