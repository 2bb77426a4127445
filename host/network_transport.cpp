#include "host/network_transport.h"

#include <algorithm>
#include <thread>

#include "host/run_policy.h"

namespace rk27host {
namespace {

// Connections in a row that fail or bring no reply before the line is given up as failed; the
// first after a connection that worked is made at once, the others after waits that double.
constexpr int kReconnectAttempts = 5;
// Read in pieces of this size; a reply is at most 260 bytes.
constexpr int kReadChunk = 512;

}  // namespace

NetworkTransport::NetworkTransport(std::string device, std::string scheme,
                                   const LineSettings& settings)
    : device_(std::move(device)), scheme_(std::move(scheme)), settings_(settings) {}

bool NetworkTransport::Open(std::string* error) {
  if (!ParseNetworkAddress(device_, scheme_, &address_, error)) return false;
  connection_.SetStopSignal(Stop());
  // Opened again after the line failed, the host has waited out the back-off of the connections
  // before (FailedInARow).
  if (!connection_.Connect(address_, settings_.responseTimeout, Stop(), error)) {
    if (opened_) ++failures_;
    *error = device_ + ": " + *error;
    return false;
  }
  opened_ = true;
  answered_ = false;
  sentOnConnection_ = 0;
  return true;
}

bool NetworkTransport::EnsureConnected(std::string* error) {
  if (connection_.IsOpen()) return true;
  if (!opened_) {
    *error = device_ + ": not opened";
    return false;
  }
  while (failures_ < kReconnectAttempts) {
    if (!Pause(ReopenWait(failures_))) return false;
    std::string why;
    if (connection_.Connect(address_, settings_.responseTimeout, Stop(), &why)) {
      answered_ = false;
      sentOnConnection_ = 0;
      ++reconnects_;
      Event(device_ + ": connected again (reconnect " + std::to_string(reconnects_) + ")");
      return true;
    }
    ++failures_;
    lastFailure_ = why;
  }
  *error = device_ + ": the connection was lost and could not be made again (" +
           std::to_string(kReconnectAttempts) + " attempts in a row, " + lastFailure_ + ")";
  const std::string hint = LossHint();
  if (!hint.empty()) *error += "; " + hint;
  return false;
}

bool NetworkTransport::SendBytes(const QByteArray& bytes, std::string* error) {
  lostAfterSend_ = false;
  if (!EnsureConnected(error)) return Unconnected() == ReceiveStatus::kStopped;
  ++sentOnConnection_;
  std::string why;
  // Part of the frame may have gone out.
  if (!connection_.Write(bytes, settings_.responseTimeout, &why)) Lose(why, true);
  return true;
}

void NetworkTransport::Lose(const std::string& why, bool replyDue) {
  lostAfterSend_ = lostAfterSend_ || replyDue;
  if (replyDue && !answered_ && sentOnConnection_ == 1) ++closedAtFirst_;
  // A peer that takes the connection and drops it before any reply (a device server whose
  // serial side is down) is connected to again only after the back-off.
  if (!answered_) {
    ++failures_;
    lastFailure_ = why + " before any reply";
  }
  connection_.Close();
  pending_.clear();
  Event(device_ + ": " + why + "; the exchange fails and the connection is made again");
}

TcpConnection::Wait NetworkTransport::Read() {
  const TcpConnection::Wait got = connection_.ReadAvailable(kReadChunk, &pending_);
  if (got == TcpConnection::Wait::kReadable) {
    answered_ = true;
    failures_ = 0;
    closedAtFirst_ = 0;
  }
  return got;
}

NetworkTransport::Fill NetworkTransport::FillTo(int wanted, Clock::time_point firstByteBy,
                                                bool stopAtException) {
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
        if (Read() == TcpConnection::Wait::kClosed) return Fill::kClosed;
        if (stopAtException && BeginsWithException(pending_)) return Fill::kFull;
        break;
    }
  }
  return Fill::kFull;
}

void NetworkTransport::TakeAvailable() {
  TcpConnection::Wait got = TcpConnection::Wait::kReadable;
  while (connection_.IsOpen() && got == TcpConnection::Wait::kReadable) {
    got = Read();
  }
  if (got == TcpConnection::Wait::kClosed) Lose("the peer closed the connection");
}

bool NetworkTransport::Pause(std::chrono::microseconds duration) const {
  if (Stop() != nullptr) return Stop()->SleepFor(duration);
  std::this_thread::sleep_for(duration);
  return true;
}

}  // namespace rk27host
