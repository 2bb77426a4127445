// The network transports against a scripted peer on loopback: what goes out, what a reply turns
// into, and what happens when the peer refuses, stalls or goes away.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zerin_rk27/records.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "host/mbap_transport.h"
#include "host/network_address.h"
#include "host/rtu_over_tcp_transport.h"
#include "host/transport.h"

namespace rk27host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kShortTimeout = 200ms;

QByteArray Hex(const char* text) {
  return QByteArray::fromHex(text);
}

// A listening socket on a free loopback port; `serve` runs on its own thread with each accepted
// connection in turn until it returns false.
class Peer {
 public:
  explicit Peer(int backlog = 4) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, backlog), 0);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    StopListening();
    Join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  void Serve(std::function<bool(int client)> serve) {
    thread_ = std::thread([this, serve] {
      while (true) {
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, 2000) <= 0) return;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const bool more = serve(client);
        close(client);
        if (!more) return;
      }
    });
  }

  void StopListening() {
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR), close(listener_);
    listener_ = -1;
  }

  std::string Device(const char* scheme) const {
    return std::string(scheme) + "127.0.0.1:" + std::to_string(port_);
  }
  int Port() const { return port_; }

  // Reads exactly `count` bytes from `client`, or fewer when it stops sending.
  static QByteArray Read(int client, int count) {
    QByteArray bytes;
    while (bytes.size() < count) {
      pollfd entry{client, POLLIN, 0};
      if (poll(&entry, 1, 1000) <= 0) break;
      char chunk[512];
      const ssize_t got = read(client, chunk, std::min<size_t>(sizeof chunk, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(chunk, static_cast<int>(got));
    }
    return bytes;
  }
  static void Write(int client, const QByteArray& bytes) {
    EXPECT_EQ(write(client, bytes.constData(), bytes.size()), bytes.size());
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

LineSettings Quick() {
  LineSettings line;
  line.baud = 115200;
  line.responseTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(kShortTimeout);
  return line;
}

struct Opened {
  std::unique_ptr<Transport> transport;
  std::vector<std::string> events;
};

std::unique_ptr<Opened> Open(const std::string& device) {
  auto opened = std::make_unique<Opened>();
  std::string error;
  opened->transport = CreateTransport(device, Quick(), &error);
  EXPECT_TRUE(opened->transport) << error;
  Opened* raw = opened.get();
  opened->transport->SetEventSink([raw](const std::string& text) { raw->events.push_back(text); });
  EXPECT_TRUE(opened->transport->Open(&error)) << error;
  return opened;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(NetworkAddressTest, TakesHostAndPortAndRefusesTheRest) {
  const std::tuple<const char*, bool, const char*, const char*> cases[] = {
      {"tcp://10.0.0.5:502", true, "10.0.0.5", "502"},
      {"tcp://plc-gw.local:4001", true, "plc-gw.local", "4001"},
      {"tcp://[::1]:502", true, "::1", "502"},
      {"tcp://10.0.0.5", false, "", ""},
      {"tcp://:502", false, "", ""},
      {"tcp://10.0.0.5:0", false, "", ""},
      {"tcp://10.0.0.5:65536", false, "", ""},
      {"tcp://10.0.0.5:50x", false, "", ""},
      {"tcp://::1:502", false, "", ""},
  };
  for (const auto& [device, good, host, port] : cases) {
    NetworkAddress address;
    std::string error;
    EXPECT_EQ(ParseNetworkAddress(device, "tcp://", &address, &error), good) << device;
    if (good) {
      EXPECT_EQ(address.host, host);
      EXPECT_EQ(address.port, port);
    } else {
      EXPECT_NE(error.find(device), std::string::npos) << error;
    }
  }
}

// A gateway listens on the Modbus TCP port, so an mbap:// address may leave it out; a device
// server's port is its own and must be named.
TEST(NetworkAddressTest, AGatewaysPortMayBeLeftOut) {
  const std::tuple<const char*, bool, const char*, const char*> cases[] = {
      {"mbap://10.0.0.5", true, "10.0.0.5", "502"},
      {"mbap://[::1]", true, "::1", "502"},
      {"mbap://plc-gw.local:1502", true, "plc-gw.local", "1502"},
      {"mbap://", false, "", ""},
      {"mbap://10.0.0.5:", false, "", ""},
      {"mbap://::1", false, "", ""},
      {"mbap://[::1", false, "", ""},
  };
  for (const auto& [device, good, host, port] : cases) {
    NetworkAddress address;
    std::string error;
    EXPECT_EQ(ParseNetworkAddress(device, kMbapScheme, &address, &error), good) << device;
    if (good) {
      EXPECT_EQ(address.host, host);
      EXPECT_EQ(address.port, port);
    } else {
      EXPECT_NE(error.find("HOST[:PORT] (a port of 1 to 65535, 502 when left out"),
                std::string::npos)
          << error;
    }
  }
}

// A tcp:// address aimed at a gateway's Modbus TCP port: the gateway reads the RTU frame as a
// Modbus TCP header and answers under it, and the line says to poll the port as mbap://.
TEST(RtuOverTcpTransportTest, RepliesInModbusTcpFramesPointAtMbap) {
  const struct {
    const char* name;
    const char* reply;
    bool noted;
  } cases[] = {
      {"a gateway's exception 11", "010200000003f9cb0b", true},
      {"a sound reply", "01020103e189", false},
      {"a damaged reply", "01020103e188", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peer;
    peer.Serve([&](int client) {
      Peer::Read(client, 8);
      Peer::Write(client, Hex(c.reply));
      return false;
    });
    std::unique_ptr<Opened> line = Open(peer.Device("tcp://"));
    std::string error;
    QByteArray reply;
    ASSERT_TRUE(line->transport->Send(Hex("010200000002f9cb"), &error)) << error;
    line->transport->Receive(6, &reply);
    const std::string mbap = "poll it as " + peer.Device("mbap://");
    EXPECT_EQ(AnyContains(line->events, mbap), c.noted) << line->events.size();
    peer.Join();
  }
}

TEST(NetworkTransportTest, ConnectFailuresNameTheirCauseWithinTheTimeout) {
  Peer closed;
  const std::string refused = closed.Device("tcp://");
  closed.StopListening();
  // A listener whose one-place backlog is taken answers no further connect.
  Peer full(0);
  const int waiting = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(full.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int second = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  connect(second, reinterpret_cast<sockaddr*>(&address), sizeof address);

  // Name resolution waits as long as the system's resolver takes, so it has no bound here.
  const std::tuple<std::string, const char*, bool> cases[] = {
      {"mbap://no-such-host.invalid:502", "unknown host 'no-such-host.invalid'", false},
      {refused, "connection refused", true},
      {full.Device("mbap://"), "connect timeout", true},
      {"tcp://127.0.0.1", "is not tcp://HOST:PORT", true},
  };
  for (const auto& [device, message, bounded] : cases) {
    std::string error;
    std::unique_ptr<Transport> transport = CreateTransport(device, Quick(), &error);
    ASSERT_TRUE(transport) << error;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(transport->Open(&error)) << device;
    EXPECT_NE(error.find(message), std::string::npos) << device << ": " << error;
    if (bounded) {
      EXPECT_LT(Clock::now() - start, kShortTimeout + 1s) << device;
    }
  }
  close(second);
  close(waiting);
}

TEST(MbapReplyScanTest, SkipsOtherTransactionsAndWaitsForWholeFrames) {
  const QByteArray stale = Hex("00060000000501030200");  // transaction 6, cut short
  const QByteArray staleWhole = Hex("0006000000050103020064");
  const QByteArray current = Hex("0007000000050103020065");
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray reply;
    int consumed, stale;
    bool broken;
  };
  const Case cases[] = {
      {"matching", current, Hex("0103020065786f"), 11, 0, false},
      {"stale first", staleWhole + current, Hex("0103020065786f"), 22, 1, false},
      {"stale only", staleWhole, {}, 11, 1, false},
      {"half a frame", stale, {}, 0, 0, false},
      {"header only", current.left(7), {}, 0, 0, false},
      {"another protocol", Hex("0007000100050103020065"), {}, 0, 0, true},
      {"stale then garbage", staleWhole + Hex("ffffffffffffff"), {}, 11, 1, true},
  };
  for (const Case& c : cases) {
    const MbapReplyScan scan = ScanMbapReplies(c.bytes, 7);
    EXPECT_EQ(scan.reply.toHex().toStdString(), c.reply.toHex().toStdString()) << c.name;
    EXPECT_EQ(scan.consumed, c.consumed) << c.name;
    EXPECT_EQ(scan.staleFrames, c.stale) << c.name;
    EXPECT_EQ(scan.broken, c.broken) << c.name;
  }
}

TEST(MbapTransportTest, CarriesRtuFramesAsModbusTcpAndDropsStaleReplies) {
  Peer peer;
  QByteArray firstRequest, secondRequest, broadcast;
  peer.Serve([&](int client) {
    firstRequest = Peer::Read(client, 12);
    Peer::Write(client, Hex("0001000000050103020064"));
    secondRequest = Peer::Read(client, 12);
    // A late copy of the first reply, then the reply of the second transaction.
    Peer::Write(client, Hex("0001000000050103020064") + Hex("0002000000050103020065"));
    broadcast = Peer::Read(client, 12);
    return false;
  });
  std::unique_ptr<Opened> line = Open(peer.Device("mbap://"));
  Transport& mbap = *line->transport;
  EXPECT_FALSE(mbap.SupportsRelay());
  std::string error;
  QByteArray reply;
  ASSERT_TRUE(mbap.Send(Hex("0103439c000151a0"), &error)) << error;
  ASSERT_EQ(mbap.Receive(7, &reply), ReceiveStatus::kComplete);
  EXPECT_EQ(reply.toHex().toStdString(), "0103020064b9af");
  ASSERT_TRUE(mbap.Send(Hex("0103439c000151a0"), &error));
  ASSERT_EQ(mbap.Receive(7, &reply), ReceiveStatus::kComplete);
  EXPECT_EQ(reply.toHex().toStdString(), "0103020065786f");
  EXPECT_TRUE(AnyContains(line->events, "stale reply")) << line->events.size();
  ASSERT_TRUE(mbap.Send(Hex("0006439c00071c73"), &error));
  EXPECT_EQ(mbap.Receive(rk27::kReplyNone, &reply), ReceiveStatus::kComplete);

  peer.Join();
  EXPECT_EQ(firstRequest.toHex().toStdString(),
            "000100000006"
            "0103439c0001");
  EXPECT_EQ(secondRequest.toHex().toStdString(),
            "000200000006"
            "0103439c0001");
  EXPECT_EQ(broadcast.toHex().toStdString(),
            "000300000006"
            "0006439c0007");
}

// The peer closes in the middle of a reply: the exchange fails with the partial reply dropped,
// the next exchange goes out on a new connection, and once the peer stays away the line fails.
TEST(NetworkTransportTest, ReconnectsAfterALossAndFailsTheLineWhenThePeerStaysAway) {
  const QByteArray request = Hex("0103439c000151a0");
  const QByteArray answer = Hex("0103020064b9af");
  for (const char* scheme : {"tcp://", "mbap://"}) {
    SCOPED_TRACE(scheme);
    const bool mbap = std::string(scheme) == "mbap://";
    const QByteArray half = mbap ? Hex("00010000000501") : answer.left(3);
    const QByteArray whole = mbap ? Hex("0002000000050103020064") : answer;
    Peer peer;
    int connection = 0;
    peer.Serve([&](int client) {
      Peer::Read(client, mbap ? 12 : 8);
      Peer::Write(client, ++connection == 1 ? half : whole);
      return connection < 2;
    });
    std::unique_ptr<Opened> line = Open(peer.Device(scheme));
    Transport& transport = *line->transport;
    std::string error;
    QByteArray reply;
    ASSERT_TRUE(transport.Send(request, &error)) << error;
    EXPECT_EQ(transport.Receive(7, &reply), ReceiveStatus::kTimeout);
    EXPECT_TRUE(AnyContains(line->events, "in the middle of a reply"));
    ASSERT_TRUE(transport.Send(request, &error)) << error;
    EXPECT_EQ(transport.Receive(7, &reply), ReceiveStatus::kComplete);
    EXPECT_EQ(reply.toHex().toStdString(), answer.toHex().toStdString());
    EXPECT_EQ(transport.Reconnects(), 1u);

    peer.StopListening();
    EXPECT_EQ(transport.Receive(7, &reply), ReceiveStatus::kTimeout);  // closed after the reply
    EXPECT_FALSE(transport.Send(request, &error));
    EXPECT_NE(error.find("could not be made again"), std::string::npos) << error;
  }
}

// A device server whose serial side is down takes each connection and closes it at once, and a
// Modbus TCP server closes it after an RTU frame: the transport connects again only after a
// growing wait, and after 5 connections in a row without a reply the line fails with an error
// that says so, instead of reconnecting without end. On tcp:// the error adds that the port may
// be a Modbus TCP server's.
TEST(NetworkTransportTest, APeerThatClosesAtOnceIsConnectedToWithBackOffAndFailsTheLine) {
  const struct {
    const char* scheme;
    bool readsRequest;  // closes once the request is in
    bool hinted;
  } cases[] = {{"tcp://", false, true},
               {"tcp://", true, true},
               {"mbap://", false, false},
               {"mbap://", true, false}};
  for (const auto& c : cases) {
    const char* scheme = c.scheme;
    SCOPED_TRACE(std::string(scheme) + (c.readsRequest ? " after the request" : " at once"));
    Peer peer;
    std::atomic<int> connections{0};
    peer.Serve([&](int client) {
      if (c.readsRequest) Peer::Read(client, 8);
      return ++connections < 50;
    });
    std::unique_ptr<Opened> line = Open(peer.Device(scheme));
    Transport& transport = *line->transport;
    const QByteArray request = Hex("0103439c000151a0");
    std::string error;
    QByteArray reply;
    int exchanges = 0;
    while (transport.Send(request, &error) && exchanges < 50) {
      EXPECT_NE(transport.Receive(7, &reply), ReceiveStatus::kComplete);
      ++exchanges;
    }
    EXPECT_NE(error.find("before any reply"), std::string::npos) << error;
    EXPECT_NE(error.find("5 attempts in a row"), std::string::npos) << error;
    const std::string hint =
        "the device may speak Modbus TCP: poll it as " + peer.Device("mbap://");
    EXPECT_EQ(error.find(hint) != std::string::npos, c.hinted) << error;
    // Told once as a note as well, for a run that ends before its line fails.
    const auto notes = std::count_if(line->events.begin(), line->events.end(),
                                     [&](const std::string& e) { return e.find(hint) != e.npos; });
    EXPECT_EQ(notes, c.hinted ? 1 : 0);
    // The first connection and the 5 made again; each closed before any reply.
    EXPECT_LE(connections.load(), 6);
    EXPECT_LE(transport.Reconnects(), 5u);
    peer.StopListening();
  }
}

}  // namespace
}  // namespace rk27host
