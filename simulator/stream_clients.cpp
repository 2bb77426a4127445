/*
 * Listens on a TCP port through libmodbus and watches the listener and the accepted clients with
 * one poll, handing the caller one readable descriptor at a time. After Listen, repeated calls to
 * NextWithInput do all the work: they accept newcomers, close clients that hung up and keep in
 * turn_ where the next search begins. Descriptors stay owned by this class, so a caller gives one
 * up through Drop instead of closing it.
 */
#include "simulator/stream_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rk27sim {
namespace {

constexpr int kBacklog = 8;

// Asks the socket itself, since a requested port of 0 lets the system choose; 0 means the query
// failed.
int LocalPort(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// Closed by the peer: readable, yet nothing to read.
bool HungUp(int client) {
  char byte;
  // Peeking leaves the byte for whoever serves the client. Bytes sent before a hang-up still count
  // as input; the end shows once they are read.
  const ssize_t got = recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
}

}  // namespace

bool StreamClients::Listen(const std::string& host, int port, std::string* error) {
  Close();
  const std::string service = std::to_string(port);
  server_ = modbus_new_tcp_pi(host.c_str(), service.c_str());
  if (server_ != nullptr) listener_ = modbus_tcp_pi_listen(server_, kBacklog);
  // Close left listener_ at -1, so this catches a failed context as well as a failed listen.
  if (listener_ < 0) {
    *error = "cannot listen on " + host + ":" + service + ": " + modbus_strerror(errno);
    Close();
    return false;
  }
  fcntl(listener_, F_SETFD, FD_CLOEXEC);
  port_ = LocalPort(listener_);
  return true;
}

void StreamClients::Close() {
  for (int client : clients_) close(client);
  clients_.clear();
  // modbus_free releases only the context, so the listening descriptor needs its own close.
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  if (server_ != nullptr) modbus_free(server_);
  server_ = nullptr;
  port_ = 0;
}

void StreamClients::Accept() {
  const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client < 0) return;
  // A reply goes out as soon as it is written, as it would leave a serial device server.
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  clients_.push_back(client);
}

// May return -1 before the timeout, for instance when the only event was a new connection.
int StreamClients::NextWithInput(std::chrono::milliseconds timeout) {
  std::vector<pollfd> entries{{listener_, POLLIN, 0}};
  for (int client : clients_) entries.push_back({client, POLLIN, 0});
  if (poll(entries.data(), entries.size(), static_cast<int>(timeout.count())) <= 0) return -1;
  if (entries[0].revents & POLLIN) Accept();
  // Entry 0 is the listener. A client accepted just now has no entry yet and waits for the next
  // call.
  const size_t count = entries.size() - 1;
  for (size_t step = 0; step < count; ++step) {
    // With three clients and turn_ at 2 the order is 2, 0, 1; turn_ may equal count, and the
    // modulo wraps it.
    const size_t i = (turn_ + step) % count;
    const pollfd& entry = entries[i + 1];
    if (entry.revents == 0) continue;
    if ((entry.revents & (POLLERR | POLLNVAL)) || HungUp(entry.fd)) {
      Drop(entry.fd);
      return -1;  // the list has changed; the next call looks again
    }
    turn_ = i + 1;
    return entry.fd;
  }
  return -1;
}

void StreamClients::Drop(int client) {
  const auto found = std::find(clients_.begin(), clients_.end(), client);
  if (found == clients_.end()) return;
  close(client);
  clients_.erase(found);
}

}  // namespace rk27sim
