// Between a host and a simulated PLC served over TCP on loopback: a peer that relays each
// connection to one of its own to the PLC, noting the function code of each request, and drops
// the first connection that carries a request of a given function once the PLC has answered it,
// the answer unsent, as a device server or gateway that loses its connection in mid-exchange.
#ifndef RK27_TESTS_SUPPORT_DROPPING_PEER_H
#define RK27_TESTS_SUPPORT_DROPPING_PEER_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rk27::test {

// Modbus function codes of the requests a test drops after.
inline constexpr int kWriteRegisterFunction = 6;
inline constexpr int kReadRegistersFunction = 3;

// Drops the first connection that carries a request of `dropAfter`.
class DroppingPeer {
  static constexpr int kPollMs = 50;
  // Longer than the simulator takes to answer on a busy machine.
  static constexpr int kReplyWaitMs = 5000;
  // Where the function code is in a request: after the station, or after the Modbus TCP header.
  static constexpr int kRtuFunctionAt = 1;
  static constexpr int kMbapFunctionAt = 7;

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

}  // namespace rk27::test

#endif
