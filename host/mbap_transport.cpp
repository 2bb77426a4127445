/*
 * Carries the driver's RTU frames over Modbus TCP. Send wraps a frame under a new transaction id,
 * and Receive gathers bytes until the reply with that id is whole, then returns it in RTU form.
 * Both Receive and Discard use ScanMbapReplies to cut the pending bytes into frames and count the
 * stale ones.
 */
#include "host/mbap_transport.h"

#include <zerin_rk27/records.h>

#include "wire/mbap_frame.h"

namespace rk27host {
namespace {

const uint8_t* Bytes(const QByteArray& bytes, int at = 0) {
  return reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
}

}  // namespace

// Walks whole frames from the front and stops at the first match, leaving later bytes unconsumed.
// A stale frame of 11 bytes followed by a match of 12 gives consumed 23 and staleFrames 1.
MbapReplyScan ScanMbapReplies(const QByteArray& bytes, uint16_t transaction) {
  MbapReplyScan scan;
  while (bytes.size() - scan.consumed >= static_cast<int>(rk27wire::kMbapHeaderSize)) {
    const int length = static_cast<int>(rk27wire::MbapFrameLength(Bytes(bytes, scan.consumed)));
    // A length of zero marks an invalid header. Without a length the next frame's start cannot be
    // found, so the scan ends.
    if (length == 0) {
      scan.broken = true;
      return scan;
    }
    // The frame is not all here yet; it is left unconsumed so that a later scan sees it from its
    // header.
    if (bytes.size() - scan.consumed < length) return scan;
    const std::optional<rk27wire::MbapFrame> frame =
        rk27wire::RtuFromMbap(Bytes(bytes, scan.consumed), static_cast<size_t>(length));
    scan.consumed += length;
    if (frame->transactionId != transaction) {
      ++scan.staleFrames;
      continue;
    }
    scan.reply = QByteArray(reinterpret_cast<const char*>(frame->rtu.data()),
                            static_cast<int>(frame->rtu.size()));
    return scan;
  }
  return scan;
}

QByteArray MbapWireForm(uint16_t transaction, const QByteArray& rtu) {
  const std::vector<uint8_t> frame =
      rk27wire::MbapFromRtu(transaction, Bytes(rtu), static_cast<size_t>(rtu.size()));
  return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

MbapTransport::MbapTransport(std::string device, const LineSettings& settings)
    : NetworkTransport(std::move(device), kMbapScheme, settings) {}

bool MbapTransport::Send(const QByteArray& frame, std::string* error) {
  // Advanced for each request, so a late reply to the previous one no longer matches.
  transaction_ = NextMbapTransaction(transaction_);
  const QByteArray request = MbapWireForm(transaction_, frame);
  if (request.isEmpty()) {
    *error = "a frame of " + std::to_string(frame.size()) + " bytes has no Modbus TCP form";
    return false;
  }
  return SendBytes(request, error);
}

// The RTU length the driver expects does not bound the read: the frame's own header does.
ReceiveStatus MbapTransport::Receive(int expected, QByteArray* reply) {
  reply->clear();
  // A broadcast (unit id 0) is answered by no gateway.
  if (expected == rk27::kReplyNone) return ReceiveStatus::kComplete;
  if (!Connected()) return Unconnected();
  const Clock::time_point firstByteBy = Clock::now() + Settings().responseTimeout;
  while (true) {
    const MbapReplyScan scan = ScanMbapReplies(Pending(), transaction_);
    // The reply was copied out of the buffer, so its bytes can go before the result is looked at.
    Pending().remove(0, scan.consumed);
    DropStale(scan.staleFrames);
    if (scan.broken) {
      // The stream has lost its frame boundaries, so the connection is given up; the driver sees a
      // timeout.
      Lose("the gateway sent bytes that are no Modbus TCP reply", true);
      return ReceiveStatus::kTimeout;
    }
    if (!scan.reply.isEmpty()) {
      *reply = scan.reply;
      return ReceiveStatus::kComplete;
    }
    // The header tells how much more the frame holds; stale frames do not extend the wait.
    const int frameLength = Pending().size() >= static_cast<int>(rk27wire::kMbapHeaderSize)
                                ? static_cast<int>(rk27wire::MbapFrameLength(Bytes(Pending())))
                                : static_cast<int>(rk27wire::kMbapHeaderSize);
    // First asks for a header; once that is here, for the whole frame it announces.
    const Fill fill = FillTo(frameLength, firstByteBy);
    if (fill == Fill::kStopped) return ReceiveStatus::kStopped;
    if (fill == Fill::kTimeout) return ReceiveStatus::kTimeout;
    if (fill == Fill::kClosed) {
      Lose(Pending().isEmpty() ? std::string("the gateway closed the connection")
                               : "the gateway closed the connection in the middle of a reply (" +
                                     std::to_string(Pending().size()) + " bytes in)",
           true);
      return ReceiveStatus::kTimeout;
    }
  }
}

// Late and repeated replies carry an older transaction id and are dropped as they come, so only
// the whole frames already here are taken away; a frame half in stays for its rest.
QByteArray MbapTransport::Discard(std::chrono::microseconds) {
  if (!Connected()) return {};
  TakeAvailable();
  // Scans for the id after the last request's, so replies to that request count as stale too. The
  // cast wraps 65535 to 0.
  const MbapReplyScan scan = ScanMbapReplies(Pending(), static_cast<uint16_t>(transaction_ + 1));
  const QByteArray dropped = Pending().left(scan.consumed);
  Pending().remove(0, scan.consumed);
  DropStale(scan.staleFrames);
  if (scan.broken) Lose("the gateway sent bytes that are no Modbus TCP reply");
  return dropped;
}

void MbapTransport::DropStale(int frames) {
  if (frames > 0) {
    Event(Describe() + ": dropped " + std::to_string(frames) +
          " stale reply frame(s) of an earlier transaction (awaiting " +
          std::to_string(transaction_) + ")");
  }
}

}  // namespace rk27host
