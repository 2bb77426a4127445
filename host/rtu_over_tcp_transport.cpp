#include "host/rtu_over_tcp_transport.h"

#include <zerin_rk27/records.h>

#include "host/modbus_exception.h"
#include "host/reply_check.h"
#include "wire/mbap_frame.h"

namespace rk27host {
namespace {

// A reply of any length is cut here: the largest Modbus RTU frame is 256 bytes.
constexpr int kMaxReply = 512;
// A line that keeps talking is not drained for longer than this before the next frame.
constexpr std::chrono::milliseconds kMaxDrain(100);
// Connections in a row closed after their first request before the line's error says the port
// may be a Modbus TCP server's: one could be a device server's hiccup.
constexpr int kClosesForHint = 3;

// A Modbus TCP server reads an RTU frame as the header of one, and answers under the transaction
// id it found there: the request's station and function bytes, then protocol 0 and a length. (A
// frame whose address is not 0 has no protocol 0, and the server drops the connection.)
bool IsModbusTcpReply(const QByteArray& request, const QByteArray& reply) {
  constexpr int kTransactionBytes = 2;
  if (request.size() < kTransactionBytes || reply.size() <= int(rk27wire::kMbapHeaderSize)) {
    return false;
  }
  const auto* header = reinterpret_cast<const uint8_t*>(reply.constData());
  return reply.startsWith(request.left(kTransactionBytes)) &&
         rk27wire::MbapFrameLength(header) != 0 && !ReplyFault(request, reply).empty();
}

}  // namespace

RtuOverTcpTransport::RtuOverTcpTransport(std::string device, const LineSettings& settings)
    : NetworkTransport(std::move(device), kRtuOverTcpScheme, settings),
      silentInterval_(SilentInterval(settings)),
      lastActivity_(Clock::now()) {}

bool RtuOverTcpTransport::Send(const QByteArray& frame, std::string* error) {
  const auto quietLeft = std::chrono::duration_cast<std::chrono::microseconds>(
      lastActivity_ + silentInterval_ - Clock::now());
  // A stop cuts the wait short; the receive that follows ends at once.
  if (quietLeft.count() > 0) Pause(quietLeft);
  const bool sent = SendBytes(frame, error);
  lastActivity_ = Clock::now();
  lastFrame_ = frame;
  return sent;
}

ReceiveStatus RtuOverTcpTransport::Receive(int expected, QByteArray* reply) {
  reply->clear();
  if (expected == rk27::kReplyNone) return ReceiveStatus::kComplete;
  if (!Connected()) return Unconnected();  // lost while sending
  const int wanted = expected > 0 ? std::min(expected, kMaxReply) : kMaxReply;
  const Fill fill = FillTo(wanted, Clock::now() + Settings().responseTimeout, true);
  QByteArray& pending = Pending();
  if (fill == Fill::kClosed) {
    Lose(pending.isEmpty() ? std::string("the peer closed the connection")
                           : "the peer closed the connection in the middle of a reply (" +
                                 std::to_string(pending.size()) + " bytes in)",
         true);
    // Said once as it shows, for a run whose line does not fail.
    const std::string hint = LossHint();
    if (!hint.empty() && !lossHintNoted_) Event("note: " + Describe() + ": " + hint);
    lossHintNoted_ = lossHintNoted_ || !hint.empty();
    return ReceiveStatus::kTimeout;
  }
  if (!pending.isEmpty()) lastActivity_ = Clock::now();
  *reply = pending.left(BeginsWithException(pending) ? kExceptionReplyLength : wanted);
  pending.remove(0, reply->size());
  NoteModbusTcpReply(*reply + pending);
  if (fill == Fill::kStopped) return ReceiveStatus::kStopped;
  if (fill == Fill::kFull) return ReceiveStatus::kComplete;
  // Silence after the first bytes ends a reply of any length.
  return !reply->isEmpty() && expected == rk27::kReplyAnyLength ? ReceiveStatus::kComplete
                                                                : ReceiveStatus::kTimeout;
}

void RtuOverTcpTransport::NoteModbusTcpReply(const QByteArray& received) {
  if (modbusTcpNoted_ || !IsModbusTcpReply(lastFrame_, received)) return;
  modbusTcpNoted_ = true;
  Event("note: " + Describe() +
        " answers in Modbus TCP frames, as a gateway does: " + PollAsMbap());
}

std::string RtuOverTcpTransport::PollAsMbap() const {
  const std::string device = Describe();
  return "poll it as " + std::string(kMbapScheme) +
         device.substr(std::string(kRtuOverTcpScheme).size());
}

std::string RtuOverTcpTransport::LossHint() const {
  return ClosedAtFirstRequest() >= kClosesForHint
             ? "the device may speak Modbus TCP: " + PollAsMbap()
             : std::string();
}

QByteArray RtuOverTcpTransport::Discard(std::chrono::microseconds firstByteWithin) {
  if (!Connected()) return {};
  if (firstByteWithin.count() > 0 && Pending().isEmpty()) {
    const Fill first = FillTo(1, Clock::now() + firstByteWithin);
    if (first == Fill::kClosed) Lose("the peer closed the connection");
    if (first != Fill::kFull) return {};
  }
  // Whatever still arrives within the silent interval belongs to the same frame.
  QByteArray dropped;
  const Clock::time_point limit = Clock::now() + kMaxDrain;
  Fill fill = Fill::kFull;
  while (fill == Fill::kFull && Connected() && Clock::now() < limit) {
    TakeAvailable();
    if (!Pending().isEmpty()) lastActivity_ = Clock::now();
    dropped += Pending();
    Pending().clear();
    fill = FillTo(1, lastActivity_ + silentInterval_);
  }
  if (fill == Fill::kClosed) Lose("the peer closed the connection");
  return dropped;
}

}  // namespace rk27host
