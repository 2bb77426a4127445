#include "wire/mbap_frame.h"

#include "wire/modbus_crc.h"

namespace rk27wire {
namespace {

constexpr size_t kProtocolAt = 2;
constexpr size_t kLengthAt = 4;
constexpr size_t kUnitIdAt = kMbapHeaderSize - 1;
constexpr size_t kShortestLength = 2;  // unit id and function code

uint16_t BigEndianAt(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void AppendBigEndian(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

size_t MbapFrameLength(const uint8_t* header) {
  const size_t length = BigEndianAt(header + kLengthAt);
  if (BigEndianAt(header + kProtocolAt) != 0 || length < kShortestLength ||
      length > kMbapLengthLimit) {
    return 0;
  }
  return kUnitIdAt + length;
}

std::optional<MbapFrame> RtuFromMbap(const uint8_t* frame, size_t length) {
  if (length < kMbapHeaderSize || MbapFrameLength(frame) != length) return std::nullopt;
  MbapFrame decoded;
  decoded.transactionId = BigEndianAt(frame);
  decoded.rtu.reserve(length - kUnitIdAt + kCrcSize);
  decoded.rtu.assign(frame + kUnitIdAt, frame + length);
  AppendCrc(decoded.rtu);
  return decoded;
}

std::vector<uint8_t> MbapFromRtu(uint16_t transactionId, const uint8_t* rtu, size_t length) {
  if (length < kShortestLength + kCrcSize || length - kCrcSize > kMbapLengthLimit) return {};
  const size_t unitAndPdu = length - kCrcSize;
  std::vector<uint8_t> frame;
  frame.reserve(kUnitIdAt + unitAndPdu);
  AppendBigEndian(frame, transactionId);
  AppendBigEndian(frame, 0);
  AppendBigEndian(frame, unitAndPdu);
  frame.insert(frame.end(), rtu, rtu + unitAndPdu);
  return frame;
}

}  // namespace rk27wire
