#include <algorithm>

#include "core/register_areas.h"
#include "framing/frame_parts.h"

namespace rk27 {
namespace {

// Length byte, ownerId, kind, linkId, station, areaType, address, count, param1, param2.
constexpr int kRelayHeadBytes = 21;

// The check byte: low 8 bits of the sum of every byte before it, in 16-bit-length pieces so that
// a payload beyond 64 KiB is still covered in full.
char RelayCheck(const QByteArray& frame) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.constData());
  uint32_t sum = 0;
  for (int left = frame.size(); left > 0;) {
    const auto piece = static_cast<uint16_t>(std::min(left, 0xFFFF));
    sum += ByteSum(bytes, piece);
    bytes += piece;
    left -= piece;
  }
  return static_cast<char>(sum & 0xFF);
}

// The request in the driver's own terms, then `payload`, then the check byte.
QByteArray RelayFrame(const VarInfo& var, const QByteArray& payload) {
  const int length = kRelayHeadBytes + payload.size() + 1;
  QByteArray bytes;
  bytes.reserve(length);
  AppendBigEndian(bytes, length, 1);
  AppendBigEndian(bytes, var.ownerId, 1);
  AppendBigEndian(bytes, var.kind, 1);
  AppendBigEndian(bytes, var.linkId, 1);
  AppendBigEndian(bytes, var.station, 1);
  AppendBigEndian(bytes, var.areaType, 2);
  AppendBigEndian(bytes, var.address, 4);
  AppendBigEndian(bytes, var.count, 2);
  AppendBigEndian(bytes, var.param1, 4);
  AppendBigEndian(bytes, var.param2, 4);
  bytes.append(payload);
  bytes.append(RelayCheck(bytes));
  return bytes;
}

// The reply comes back in Modbus read form; CV32 is sized like the word areas here.
ExpectedReply RelayReadReply(const VarInfo& var) {
  if (IsBitArea(var.areaType)) return ReadReply(var.count);
  if (IsArea(var.areaType)) return ReadReply(2 * int64_t{var.count});
  return kNoReply;
}

}  // namespace

std::optional<FrameInfo> BuildRelayReadRequest(const VarInfo& var) {
  // A CV32 count names count / 2 counters here: below the count of one, nothing is read.
  if (var.areaType == kAreaCV32 && var.count < kMinCv32ReadCount) return std::nullopt;
  return MakeFrame(RelayFrame(var, QByteArray()), var, RelayReadReply(var));
}

std::optional<FrameInfo> BuildRelayWriteRequest(const VarInfo& var) {
  return MakeFrame(RelayFrame(var, var.data), var, kWriteReply);
}

}  // namespace rk27
