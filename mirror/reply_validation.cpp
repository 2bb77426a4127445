#include "framing/framing.h"
#include "mirror/mirror.h"

namespace rk27 {

int ValidateReply(const Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  if (driver.FrameList.isEmpty()) return kRejected;
  const FrameInfo& frame = driver.FrameList.first();
  if (frame.var.station == 0 && length == 0) return kValidWrite;  // a broadcast has no reply
  // Fewer than two bytes leave no room for the CRC.
  if (length < 2 || length > reply.size()) return kRejected;

  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const uint16_t crc = ModbusCrc16(bytes, static_cast<uint16_t>(length - 2));
  if (bytes[length - 2] != (crc & 0xFF) || bytes[length - 1] != (crc >> 8)) return kRejected;

  switch (frame.var.kind) {
    case 0:
      return kValidRead;
    case 1:
      return kValidWrite;
    default:
      return kRejected;
  }
}

}  // namespace rk27
