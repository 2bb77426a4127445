// One TCP connection of a host to a device server or gateway: a connect that gives up after its
// timeout and names why (unknown host, refused, no answer), and waits that end at the timeout,
// on the stop signal, or when the peer goes away.
#ifndef RK27HOST_TCP_CONNECTION_H
#define RK27HOST_TCP_CONNECTION_H

#include <QByteArray>
#include <chrono>
#include <string>

#include "host/network_address.h"
#include "host/stop_signal.h"

namespace rk27host {

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection() { Close(); }
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Tries every address of the host in turn within `timeout`; false with the reason.
  bool Connect(const NetworkAddress& address, std::chrono::milliseconds timeout,
               const StopSignal* stop, std::string* error);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The whole of `bytes`, within `timeout`; false with the reason when the connection fails.
  bool Write(const QByteArray& bytes, std::chrono::milliseconds timeout, std::string* error);

  enum class Wait { kReadable, kTimeout, kStopped, kClosed };
  Wait WaitReadable(std::chrono::microseconds timeout) const;

  // Appends what has arrived, at most `limit` bytes; kClosed when the peer has closed or the
  // connection failed, kTimeout when nothing was there.
  Wait ReadAvailable(int limit, QByteArray* into);

  void SetStopSignal(const StopSignal* stop) { stop_ = stop; }

 private:
  bool ConnectOne(const void* address, unsigned length, std::chrono::milliseconds timeout,
                  std::string* error);

  int fd_ = -1;
  const StopSignal* stop_ = nullptr;
};

}  // namespace rk27host

#endif
