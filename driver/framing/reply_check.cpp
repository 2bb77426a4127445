#include "framing/framing.h"
#include "framing/modbus_functions.h"

namespace rk27 {
namespace {

// Bytes of a Modbus reply before its payload or fields: station, function code.
constexpr int kReplyHeadBytes = 2;
constexpr int kCrcBytes = 2;
// A write reply echoes the request's start address and its value (5, 6) or quantity (16).
constexpr int kWriteEchoBytes = 4;

// Whether the first `count` bytes from `at` on are the same in the reply and the frame sent.
bool Echoes(const QByteArray& sent, const uint8_t* reply, int length, int at, int count) {
  if (sent.size() < at + count || length < at + count + kCrcBytes) return false;
  for (int i = at; i < at + count; ++i)
    if (reply[i] != static_cast<uint8_t>(sent[i])) return false;
  return true;
}

// Whether a Modbus reply answers the frame sent rather than an earlier request or another
// station: the station and the function code echo the frame's (an exception reply has its own
// function code), a read reply states the byte count the frame asked for, and a write reply
// echoes the address and the value or quantity written. The frame's function code decides the
// form; a reply too short to hold its fields answers nothing.
bool AnswersFrame(const FrameInfo& frame, const uint8_t* reply, int length) {
  const QByteArray& sent = frame.bytes;
  if (!Echoes(sent, reply, length, 0, kReplyHeadBytes)) return false;
  if (!IsModbusRead(static_cast<uint8_t>(sent[1])))
    return Echoes(sent, reply, length, kReplyHeadBytes, kWriteEchoBytes);
  return length > kReplyHeadBytes + kCrcBytes && reply[kReplyHeadBytes] == frame.dataLen;
}

bool CrcMatches(const uint8_t* reply, int length) {
  const uint16_t crc = ModbusCrc16(reply, static_cast<uint16_t>(length - kCrcBytes));
  return reply[length - 2] == (crc & 0xFF) && reply[length - 1] == (crc >> 8);
}

}  // namespace

ReplyCheck CheckReply(const FrameInfo& frame, const QByteArray& reply, int length,
                      bool matchRequest) {
  const int expected = frame.replyLength;
  if (length == 0 && expected != kReplyNone) return ReplyCheck::kNoReply;
  if (length != expected && expected != kReplyAnyLength) return ReplyCheck::kBadLength;
  if (frame.var.station == kBroadcastStation && length == 0) return ReplyCheck::kValidWrite;
  // Fewer than two bytes leave no room for the CRC.
  if (length < kCrcBytes || length > reply.size()) return ReplyCheck::kInvalid;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  if (!CrcMatches(bytes, length)) return ReplyCheck::kInvalid;
  if (matchRequest && !AnswersFrame(frame, bytes, length)) return ReplyCheck::kInvalid;
  switch (frame.var.kind) {
    case kKindRead:
      return ReplyCheck::kValidRead;
    case kKindWrite:
      return ReplyCheck::kValidWrite;
    default:
      return ReplyCheck::kInvalid;
  }
}

}  // namespace rk27
