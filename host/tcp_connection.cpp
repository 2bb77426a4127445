/*
 * Runs a TCP client socket that never blocks in the kernel's send, receive or connect; waiting is
 * done in WaitFor, which a deadline or the StopSignal given to Connect can end. Connect resolves
 * the host and tries its addresses in turn, and Write, WaitReadable and ReadAvailable then work on
 * fd_. The StopSignal is kept by pointer, so it must outlive its use here.
 */
#include "host/tcp_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace rk27host {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative: a deadline already past gives 0, which makes the next wait a mere look.
std::chrono::microseconds Left(Clock::time_point deadline) {
  return std::max(std::chrono::microseconds(0),
                  std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
}

// The revents of `fd`, 0 on timeout, -1 when stopped.
int WaitFor(int fd, short events, Clock::time_point deadline, const StopSignal* stop) {
  short revents = 0;
  switch (WaitForFd(fd, events, deadline, stop, &revents)) {
    case FdWait::kStopped:
      return -1;
    case FdWait::kTimeout:
      return 0;
    case FdWait::kFailed:
      // Reported as an event, so WaitReadable, finding neither POLLIN nor POLLHUP, answers
      // kClosed.
      return POLLERR;
    case FdWait::kReady:
      break;
  }
  return revents;
}

std::string Milliseconds(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

}  // namespace

bool TcpConnection::Connect(const NetworkAddress& address, std::chrono::milliseconds timeout,
                            const StopSignal* stop, std::string* error) {
  // A second Connect starts afresh and does not leak the earlier socket.
  Close();
  stop_ = stop;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port must be a number; service names such as "http" are not looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "unknown host '" + address.host + "' (" + gai_strerror(rc) + ")";
    return false;
  }
  // Frees the address list on each way out from here, early return included.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  // The clock starts after the name lookup, and all addresses share it: of 3000 ms, a first
  // address that fails after 1000 leaves 2000 for the rest.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Left(deadline));
    if (ConnectOne(each->ai_addr, each->ai_addrlen, left, error)) return true;
    // Without this a stop would only fail the current address and the loop would go on to the
    // next. The error stays that of the last attempt.
    if (stop_ != nullptr && stop_->Raised()) break;
  }
  return false;
}

// Makes one attempt. A failure after the socket exists closes it again, so fd_ is open on return
// only when the connection stands.
bool TcpConnection::ConnectOne(const void* address, unsigned length,
                               std::chrono::milliseconds timeout, std::string* error) {
  const auto* peer = static_cast<const sockaddr*>(address);
  fd_ = socket(peer->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    *error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // On a non-blocking socket EINPROGRESS is the usual answer: the handshake goes on and the wait
  // below sees its end.
  if (connect(fd_, peer, length) != 0 && errno != EINPROGRESS) {
    *error = errno == ECONNREFUSED ? "connection refused" : std::strerror(errno);
    Close();
    return false;
  }
  const int events = WaitFor(fd_, POLLOUT, Clock::now() + timeout, stop_);
  int failure = 0;
  socklen_t size = sizeof failure;
  // A socket becomes writable when the attempt ends, well or badly; SO_ERROR tells which.
  if (events > 0) getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &size);
  if (events <= 0 || failure != 0) {
    *error = events < 0    ? "stopped while connecting"
             : events == 0 ? "no connection within " + Milliseconds(timeout) + " (connect timeout)"
             : failure == ECONNREFUSED ? std::string("connection refused")
                                       : std::string(std::strerror(failure));
    Close();
    return false;
  }
  // Requests are small and each waits for its reply: send each at once.
  const int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

void TcpConnection::Close() {
  if (fd_ >= 0) close(fd_);
  // Marks the socket as gone, so closing twice does not close a descriptor the system has since
  // given to something else.
  fd_ = -1;
}

// Returns true only once all bytes are with the kernel, which does not mean the peer has read
// them. After a failure part of them may already be sent.
bool TcpConnection::Write(const QByteArray& bytes, std::chrono::milliseconds timeout,
                          std::string* error) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int sent = 0;
  // One send may take fewer bytes than offered: if 8 of 12 go, the next pass offers the last 4.
  while (sent < bytes.size()) {
    const ssize_t n =
        send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    // A full send buffer or an interrupting signal is no failure; both go on to the wait and then
    // try again. MSG_NOSIGNAL makes a closed peer show as EPIPE here instead of a SIGPIPE that
    // would end the process.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      *error = errno == EPIPE || errno == ECONNRESET ? "the peer closed the connection"
                                                     : std::strerror(errno);
      return false;
    }
    // The deadline is set once for the whole write, so a peer that takes a little at a time cannot
    // stretch it.
    const int events = WaitFor(fd_, POLLOUT, deadline, stop_);
    if (events <= 0) {
      *error = events < 0 ? "stopped while sending" : "the peer takes nothing (send timeout)";
      return false;
    }
  }
  return true;
}

TcpConnection::Wait TcpConnection::WaitReadable(std::chrono::microseconds timeout) const {
  const int events = WaitFor(fd_, POLLIN, Clock::now() + timeout, stop_);
  if (events < 0) return Wait::kStopped;
  if (events == 0) return Wait::kTimeout;
  // A closed peer is readable too; ReadAvailable tells it by reading nothing.
  return events & (POLLIN | POLLHUP) ? Wait::kReadable : Wait::kClosed;
}

// Appends what has already arrived, at most limit bytes, without waiting. The limit must be above
// 0, since a read of nothing is taken for a closed peer.
TcpConnection::Wait TcpConnection::ReadAvailable(int limit, QByteArray* into) {
  const int before = into->size();
  // Room is made first and cut back after: with 10 bytes held, a limit of 256 and 20 received, the
  // size goes to 266 and then to 30.
  into->resize(before + limit);
  ssize_t n;
  do {
    n = recv(fd_, into->data() + before, static_cast<size_t>(limit), 0);
  } while (n < 0 && errno == EINTR);
  // A failed recv gives -1, and the max then restores the old size.
  into->resize(before + std::max<int>(0, static_cast<int>(n)));
  if (n > 0) return Wait::kReadable;
  // EAGAIN means nothing is there yet; a result of 0 or another error ends the connection for the
  // caller, though fd_ stays open until Close.
  return n < 0 && errno == EAGAIN ? Wait::kTimeout : Wait::kClosed;
}

}  // namespace rk27host
