#include "framing/framing.h"
#include "framing/modbus_functions.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

// Bytes of a Modbus reply before its payload or fields: station, function code.
constexpr int kReplyHeadBytes = 2;
constexpr int kCrcBytes = 2;

// Whether a Modbus reply answers the frame sent rather than an earlier request or another
// station: the station and the function code echo the frame's (an exception reply has its own
// function code), and a read reply states the byte count the frame asked for. The frame's function
// code decides the form; a reply too short to hold its fields answers nothing.
bool AnswersFrame(const FrameInfo& frame, const uint8_t* reply, int length) {
  const QByteArray& sent = frame.bytes;
  if (sent.size() < kReplyHeadBytes || length < kReplyHeadBytes + kCrcBytes) return false;
  if (reply[0] != static_cast<uint8_t>(sent[0]) || reply[1] != static_cast<uint8_t>(sent[1]))
    return false;
  if (!IsModbusRead(static_cast<uint8_t>(sent[1]))) return true;
  return length > kReplyHeadBytes + kCrcBytes && reply[kReplyHeadBytes] == frame.dataLen;
}

// Relay frames, and frames of another link, get replies whose form belongs to the device that
// relays them; only the driver's own Modbus frames are matched field by field.
bool IsOwnModbusFrame(const Zerin_RK27_Series& driver, const FrameInfo& frame) {
  const ComInfo* info = driver.settings;
  return info && info->relayMode == 0 && frame.var.linkId == info->linkId;
}

}  // namespace

int ValidateReply(const Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  if (driver.FrameList.isEmpty()) return kRejected;
  const FrameInfo& frame = driver.FrameList.first();
  if (frame.var.station == 0 && length == 0) return kValidWrite;  // a broadcast has no reply
  // Fewer than two bytes leave no room for the CRC.
  if (length < kCrcBytes || length > reply.size()) return kRejected;

  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const uint16_t crc = ModbusCrc16(bytes, static_cast<uint16_t>(length - kCrcBytes));
  if (bytes[length - 2] != (crc & 0xFF) || bytes[length - 1] != (crc >> 8)) return kRejected;
  if (IsOwnModbusFrame(driver, frame) && !AnswersFrame(frame, bytes, length)) return kRejected;

  switch (frame.var.kind) {
    case kKindRead:
      return kValidRead;
    case kKindWrite:
      return kValidWrite;
    default:
      return kRejected;
  }
}

}  // namespace rk27
