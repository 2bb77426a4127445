#include "host/network_transport.h"

#include <thread>

namespace rk27host {
namespace {

// Attempts to connect again after a loss, the first at once, then after waits that double.
constexpr int kReconnectAttempts = 5;
constexpr std::chrono::milliseconds kFirstBackoff(100);
// Read in pieces of this size; a reply is at most 260 bytes.
constexpr int kReadChunk = 512;

}  // namespace

NetworkTransport::NetworkTransport(std::string device, std::string scheme,
                                   const LineSettings& settings)
    : device_(std::move(device)), scheme_(std::move(scheme)), settings_(settings) {}

bool NetworkTransport::Open(std::string* error) {
  if (!ParseNetworkAddress(device_, scheme_, &address_, error)) return false;
  connection_.SetStopSignal(Stop());
  if (!connection_.Connect(address_, settings_.responseTimeout, Stop(), error)) {
    *error = device_ + ": " + *error;
    return false;
  }
  opened_ = true;
  return true;
}

bool NetworkTransport::EnsureConnected(std::string* error) {
  if (connection_.IsOpen()) return true;
  if (!opened_) {
    *error = device_ + ": not opened";
    return false;
  }
  std::chrono::milliseconds backoff(0);
  std::string why;
  for (int attempt = 0; attempt < kReconnectAttempts; ++attempt) {
    if (!Pause(backoff)) break;
    if (connection_.Connect(address_, settings_.responseTimeout, Stop(), &why)) {
      ++reconnects_;
      Event(device_ + ": connected again (reconnect " + std::to_string(reconnects_) + ")");
      return true;
    }
    backoff = backoff.count() == 0 ? kFirstBackoff : backoff * 2;
  }
  *error = device_ + ": the connection was lost and could not be made again (" +
           std::to_string(kReconnectAttempts) + " attempts): " + why;
  return false;
}

bool NetworkTransport::SendBytes(const QByteArray& bytes, std::string* error) {
  if (!EnsureConnected(error)) return Unconnected() == ReceiveStatus::kStopped;
  std::string why;
  if (!connection_.Write(bytes, settings_.responseTimeout, &why)) Lose(why);
  return true;
}

void NetworkTransport::Lose(const std::string& why) {
  connection_.Close();
  pending_.clear();
  Event(device_ + ": " + why + "; the exchange fails and the connection is made again");
}

NetworkTransport::Fill NetworkTransport::FillTo(int wanted, Clock::time_point firstByteBy) {
  const std::chrono::microseconds charTimeout = EffectiveCharTimeout(settings_);
  while (pending_.size() < wanted) {
    const auto wait =
        pending_.isEmpty()
            ? std::max(
                  std::chrono::microseconds(0),
                  std::chrono::duration_cast<std::chrono::microseconds>(firstByteBy - Clock::now()))
            : charTimeout;
    switch (connection_.WaitReadable(wait)) {
      case TcpConnection::Wait::kStopped:
        return Fill::kStopped;
      case TcpConnection::Wait::kTimeout:
        return Fill::kTimeout;
      case TcpConnection::Wait::kClosed:
        return Fill::kClosed;
      case TcpConnection::Wait::kReadable:
        if (connection_.ReadAvailable(kReadChunk, &pending_) == TcpConnection::Wait::kClosed) {
          return Fill::kClosed;
        }
        break;
    }
  }
  return Fill::kFull;
}

void NetworkTransport::TakeAvailable() {
  TcpConnection::Wait got = TcpConnection::Wait::kReadable;
  while (connection_.IsOpen() && got == TcpConnection::Wait::kReadable) {
    got = connection_.ReadAvailable(kReadChunk, &pending_);
  }
  if (got == TcpConnection::Wait::kClosed) Lose("the peer closed the connection");
}

bool NetworkTransport::Pause(std::chrono::microseconds duration) const {
  if (Stop() != nullptr) return Stop()->SleepFor(duration);
  std::this_thread::sleep_for(duration);
  return true;
}

}  // namespace rk27host
