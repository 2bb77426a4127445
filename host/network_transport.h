// What the two network transports share: the connection to a device server or gateway, opened
// once, and made again after it is lost, with a back-off that also holds for a peer that takes
// each connection and drops it before any reply; reads of a reply that end at
// the response and inter-character timeouts. The exchange in flight when a connection is lost
// fails, and whatever of its reply had come is dropped; the transport tells that its frame went
// out on the lost connection, so that a write is not sent a second time on the next.
#ifndef RK27HOST_NETWORK_TRANSPORT_H
#define RK27HOST_NETWORK_TRANSPORT_H

#include <chrono>

#include "host/network_address.h"
#include "host/tcp_connection.h"
#include "host/transport.h"

namespace rk27host {

class NetworkTransport : public Transport {
 public:
  NetworkTransport(std::string device, std::string scheme, const LineSettings& settings);

  bool Open(std::string* error) override;
  quint64 Reconnects() const override { return reconnects_; }
  bool LostAfterSend() const override { return lostAfterSend_; }
  int FailedInARow() const override { return failures_; }
  std::string Describe() const override { return device_; }

 protected:
  using Clock = std::chrono::steady_clock;
  enum class Fill { kFull, kTimeout, kStopped, kClosed };

  // Connected, or connected again after a loss; false with the reason once the back-off has run
  // its course.
  bool EnsureConnected(std::string* error);
  // Sends `bytes`; a connection lost on the way is let go (and the exchange fails on receiving),
  // and so is one that a stop kept from being made again.
  bool SendBytes(const QByteArray& bytes, std::string* error);
  // Closes the connection, with the reason as a line event; what has been received is dropped.
  // `replyDue`: the last frame sent had no whole reply yet.
  void Lose(const std::string& why, bool replyDue = false);
  bool Connected() const { return connection_.IsOpen(); }
  // What a receive without a connection gives: the stop, or a failed exchange.
  ReceiveStatus Unconnected() const {
    return Stop() != nullptr && Stop()->Raised() ? ReceiveStatus::kStopped
                                                 : ReceiveStatus::kTimeout;
  }

  // Reads until `pending` holds `wanted` bytes (or begins with a whole exception reply, with
  // `stopAtException`): the first byte by `firstByteBy`, each later one within the
  // inter-character timeout.
  Fill FillTo(int wanted, Clock::time_point firstByteBy, bool stopAtException = false);
  // Whatever has arrived, without waiting.
  void TakeAvailable();
  // Sleeps unless stopped first; false when stopped.
  bool Pause(std::chrono::microseconds duration) const;

  // Connections in a row that the peer closed after their first request, before any reply.
  int ClosedAtFirstRequest() const { return closedAtFirst_; }
  // Added to the error of a line given up: what the way it failed suggests.
  virtual std::string LossHint() const { return {}; }

  const LineSettings& Settings() const { return settings_; }
  ListenWindows Windows() const override { return WindowsFor(settings_); }
  QByteArray& Pending() { return pending_; }

 private:
  std::string device_;
  std::string scheme_;
  LineSettings settings_;
  NetworkAddress address_;
  TcpConnection connection_;
  // Reads what has come; a byte from the peer shows the connection works.
  TcpConnection::Wait Read();

  QByteArray pending_;  // received, not yet taken as a reply
  quint64 reconnects_ = 0;
  bool opened_ = false;
  bool answered_ = false;  // the connection has brought a byte
  bool lostAfterSend_ = false;
  int sentOnConnection_ = 0;  // frames sent on the connection open
  int closedAtFirst_ = 0;
  int failures_ = 0;  // connections in a row that failed or brought nothing
  std::string lastFailure_;
};

}  // namespace rk27host

#endif
