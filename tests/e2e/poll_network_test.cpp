// rk27poll over tcp:// (a serial device server) and mbap:// (a Modbus TCP gateway): against the
// simulated PLC on loopback, against libmodbus's own Modbus TCP server as an independent peer,
// and against peers that refuse, vanish or close in the middle of a reply.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"
#include "support/eventually.h"

namespace rk27::e2e {
namespace {

using namespace std::chrono_literals;
using rk27sim::Network;
using V = std::vector<long long>;

constexpr int kExitLine = 3;

int Address(int areaType, int index) {
  return *rk27sim::ModbusAddress(areaType, index);
}

// The simulated PLC behind a device server or gateway on a loopback port that stays the same
// when it is started again.
class NetworkSim {
 public:
  NetworkSim(Network network, rk27sim::FaultSettings faults = {}) {
    settings_.network = network;
    settings_.live = false;
    settings_.faults = faults;
    Start();
    settings_.listenPort = plc_->ListeningPort();
  }

  // Drops every connection and serves again on the same port, with fresh images.
  void Restart() {
    plc_.reset();
    Start();
  }

  std::string Device() const {
    const char* scheme = settings_.network == Network::kModbusTcp ? "mbap://" : "tcp://";
    return scheme + std::string("127.0.0.1:") + std::to_string(plc_->ListeningPort());
  }
  rk27sim::SimulatedPlc& Plc() { return *plc_; }

 private:
  void Start() {
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings_);
    std::string error;
    ASSERT_TRUE(plc_->Start(&error)) << error;
  }

  rk27sim::SimSettings settings_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

struct Scheme {
  const char* name;
  Network network;
};
const Scheme kSchemes[] = {{"tcp", Network::kRtuOverTcp}, {"mbap", Network::kModbusTcp}};

TEST(PollNetworkTest, ReadsAndWritesThroughADeviceServerAndAGateway) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    NetworkSim sim(scheme.network);
    const PollRun run =
        RunPoll(PollArgs(sim.Device(), {"--cycles", "2", "--write", "D10=7", "--write", "Y3=1",
                                        "D100:3", "M0:8", "CV200"}));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<QJsonValue> passes = run.Events("pass");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Numbers(VariableIn(passes[1], "D100:3")["values"]), (V{100, 101, 102}));
    EXPECT_EQ(Numbers(VariableIn(passes[1], "CV200")["values"]), (V{100000}));
    EXPECT_EQ(sim.Plc().Register(1, Address(kAreaD, 10)), 7);
    EXPECT_TRUE(sim.Plc().Coil(1, Address(kAreaY, 3)));
    EXPECT_EQ(run.Summary()["reconnects"].toInt(), 0);
    EXPECT_NE(run.Summary()["line"].toString().toStdString().find(scheme.name), std::string::npos);
  }
}

TEST(PollNetworkTest, ADroppedConnectionIsMadeAgainAndTheExchangeRetried) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    NetworkSim sim(scheme.network);
    // Passes a period apart leave the poller a long way to go when the test restarts the peer
    // after pass 2, however late it reads that pass; a restart that lands between two attempts
    // may take a second connection.
    constexpr int kPasses = 30;
    const PollRun run = RunPoll(
        PollArgs(sim.Device(),
                 {"--cycles", std::to_string(kPasses), "-l", "50", "--retries", "3", "D100:2"}),
        [&](const QJsonValue& event) {
          if (event["event"].toString() == "pass" && event["pass"].toInt() == 2) {
            sim.Restart();
          }
        });
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.Events("pass").size(), static_cast<size_t>(kPasses));
    EXPECT_GE(run.Summary()["reconnects"].toInt(), 1) << run.errors;
    EXPECT_LE(run.Summary()["reconnects"].toInt(), 2) << run.errors;
    EXPECT_EQ(run.Summary()["failures"].toInt(), 0);
    EXPECT_NE(run.errors.find("connected again"), std::string::npos) << run.errors;
  }
}

// Every reply of the gateway comes twice; the copy carries the transaction before the current
// one and is dropped instead of being taken for the next reply.
TEST(PollNetworkTest, StaleGatewayRepliesAreDropped) {
  rk27sim::FaultSettings faults;
  faults.duplicate = 1;
  NetworkSim sim(Network::kModbusTcp, faults);
  const PollRun run =
      RunPoll(PollArgs(sim.Device(), {"--cycles", "3", "--block-size", "4", "D100:8", "D0"}));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.Summary()["retries"].toInt(), 0);
  EXPECT_EQ(run.Summary()["failures"].toInt(), 0);
  EXPECT_EQ(Numbers(VariableIn(run.Events("pass").back(), "D100:8")["values"]),
            (V{100, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_NE(run.errors.find("stale reply"), std::string::npos) << run.errors;
}

TEST(PollNetworkTest, GatewayCarriesABroadcastAsUnitZeroWithoutAReply) {
  NetworkSim sim(Network::kModbusTcp);
  const PollRun run = RunPoll(PollArgs(sim.Device(), {"-a", "0", "--write", "D10=5"}));
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.Summary()["broadcasts"].toInt(), 1);
  EXPECT_EQ(run.Summary()["bytes_in"].toInt(), 0);
  EXPECT_EQ(Named(run.Events("write"), "D10=5")["status"].toString().toStdString(), "sent");
  // Nothing answers a broadcast, so rk27poll may be gone before the simulator's thread has taken
  // the request from the connection.
  const auto d10 = [&] { return sim.Plc().Register(1, Address(kAreaD, 10)); };
  EXPECT_TRUE(test::Eventually([&] { return d10() == 5; })) << "D10 stays " << d10();
}

TEST(PollNetworkTest, GatewayRefusesRelayModeAndAnswersForUnknownUnits) {
  NetworkSim sim(Network::kModbusTcp);
  const PollRun relay = RunPoll(PollArgs(sim.Device(), {"--relay", "D100"}));
  // A set-up failure, as in every host.
  EXPECT_EQ(relay.exitStatus, kExitLine);
  EXPECT_NE(relay.errors.find("does not carry relay frames"), std::string::npos) << relay.errors;
  EXPECT_TRUE(relay.Events("pass").empty());

  // No station 5 behind the gateway: it says so with exception 11, and the request is given up.
  const PollRun absent =
      RunPoll(PollArgs(sim.Device(), {"-a", "5", "--retries", "0", "--cycles", "1", "D100"}));
  EXPECT_EQ(absent.exitStatus, 1);
  const QJsonObject exceptions = absent.Summary()["exceptions"].toObject();
  ASSERT_EQ(exceptions.size(), 1) << absent.errors;
  EXPECT_EQ(exceptions.keys()[0].toStdString().rfind("exception 11, gateway target", 0), 0u);
}

// A loopback port with a listener that `serve` runs on, one connection at a time.
class ScriptedPeer {
 public:
  ScriptedPeer() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listener_ = fd;
  }
  ~ScriptedPeer() {
    Close();
    if (thread_.joinable()) thread_.join();
  }
  // Accepts one connection, reads a request, sends `partial` and closes; listens no more.
  void CloseMidReply(const std::string& partial) {
    thread_ = std::thread([this, partial] {
      pollfd entry{listener_, POLLIN, 0};
      if (poll(&entry, 1, 5000) <= 0) return;
      const int client = accept(listener_, nullptr, nullptr);
      Close();
      char request[64];
      if (read(client, request, sizeof request) > 0) {
        EXPECT_EQ(write(client, partial.data(), partial.size()),
                  static_cast<ssize_t>(partial.size()));
      }
      close(client);
    });
  }
  void Close() {
    const int fd = listener_.exchange(-1);
    if (fd >= 0) close(fd);
  }
  int Port() const { return port_; }

 private:
  std::atomic<int> listener_{-1};
  int port_ = 0;
  std::thread thread_;
};

TEST(PollNetworkTest, LineFailuresNameTheirCauseAndEndWithTheLineStatus) {
  ScriptedPeer closed;
  const std::string refused = "tcp://127.0.0.1:" + std::to_string(closed.Port());
  closed.Close();
  ScriptedPeer rtuPeer, mbapPeer;
  rtuPeer.CloseMidReply(std::string("\x01\x03\x02", 3));
  mbapPeer.CloseMidReply(std::string("\x00\x01\x00\x00\x00\x05\x01", 7));

  const std::pair<std::string, const char*> cases[] = {
      {refused, "connection refused"},
      {"mbap://no-such-host.invalid:502", "unknown host"},
      {"tcp://127.0.0.1:" + std::to_string(rtuPeer.Port()), "in the middle of a reply"},
      {"mbap://127.0.0.1:" + std::to_string(mbapPeer.Port()), "in the middle of a reply"},
  };
  for (const auto& [device, message] : cases) {
    SCOPED_TRACE(device);
    // Without a reachable name server, resolving takes the system resolver's own timeouts.
    const PollRun run = RunPoll(PollArgs(device, {"--cycles", "1", "D100"}), nullptr, 40s);
    EXPECT_EQ(run.exitStatus, kExitLine) << run.errors;
    EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
  }
}

// libmodbus's Modbus TCP server, serving one client from a mapping at the D area's addresses.
class LibmodbusServer {
 public:
  static constexpr int kD100Value = 4711;

  LibmodbusServer() {
    context_ = modbus_new_tcp("127.0.0.1", 0);
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, Address(kAreaD, 0), 200, 0, 0);
    mapping_->tab_registers[100] = kD100Value;
    listener_ = modbus_tcp_listen(context_, 1);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LibmodbusServer() {
    thread_.join();
    close(listener_);
    modbus_mapping_free(mapping_);
    modbus_free(context_);
  }

  std::string Device() const { return "mbap://127.0.0.1:" + std::to_string(port_); }
  uint16_t Register(int index) const { return mapping_->tab_registers[index]; }

 private:
  void Serve() {
    pollfd entry{listener_, POLLIN, 0};
    if (poll(&entry, 1, 5000) <= 0 || modbus_tcp_accept(context_, &listener_) < 0) return;
    modbus_set_indication_timeout(context_, 5, 0);
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    int length;
    while ((length = modbus_receive(context_, request)) > 0) {
      modbus_reply(context_, request, length, mapping_);
    }
    modbus_close(context_);
  }

  modbus_t* context_;
  modbus_mapping_t* mapping_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(PollNetworkTest, ReadsAndWritesThroughLibmodbusOwnModbusTcpServer) {
  LibmodbusServer server;
  const PollRun run = RunPoll(
      PollArgs(server.Device(), {"--cycles", "2", "--write", "D10@s16=-2", "D100:2", "D10"}));
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const QJsonValue last = run.Events("pass").back();
  EXPECT_EQ(Numbers(VariableIn(last, "D100:2")["values"]), (V{LibmodbusServer::kD100Value, 0}));
  EXPECT_EQ(Numbers(VariableIn(last, "D10")["values"]), (V{0xFFFE}));
  EXPECT_EQ(server.Register(10), 0xFFFE);
}

}  // namespace
}  // namespace rk27::e2e
