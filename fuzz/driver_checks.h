// What must hold after every driver call, whatever the input, and the helpers the fuzz targets
// share to build well-formed replies and to see which mirror bytes a call touched.
#ifndef ZERIN_RK27_FUZZ_DRIVER_CHECKS_H
#define ZERIN_RK27_FUZZ_DRIVER_CHECKS_H

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver_state.h"
#include "core/register_mirror.h"
#include "framing/framing.h"

namespace rk27::fuzz {

// Stops the run with a finding; libFuzzer keeps the input that led here.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline bool IsResultCode(int code) {
  if (code == kResultRetrying || code == kResultAccepted || code == kResultOtherLink) return true;
  for (int family : {kResultBadReply, kResultNoReply, kResultWrongLength})
    for (int base : {family, family + kResultOtherLink})
      if (code >= base && code < base + kResultOwnerSlots) return true;
  return false;
}

// Holds between any two calls: one request in flight at most, the item index in step with its
// list, and a result code the host can interpret.
inline void RequireInvariants(const Zerin_RK27_Series& driver) {
  Require(driver.FrameList.size() <= 1, "more than one frame pending");
  Require(driver.dataItemIndex.size() == static_cast<size_t>(driver.DataItemList.size()),
          "DataItem index out of step with DataItemList");
  Require(IsResultCode(driver.ResultInfo.result), "ResultInfo.result is not a result code");
}

// True when some byte of `after` differs from `before` outside the buffer of `areaType` (all
// buffers when it names no area): a write that spilled into a neighbouring area.
inline bool ChangedOutsideArea(const RegisterMirror& before, const RegisterMirror& after,
                               int areaType) {
  const int begin = IsArea(areaType) ? kAreaOffsets[areaType] : 0;
  const int end = IsArea(areaType) ? kAreaOffsets[areaType + 1] : 0;
  return std::memcmp(before.bytes, after.bytes, begin) != 0 ||
         std::memcmp(before.bytes + end, after.bytes + end, kMirrorBytes - end) != 0;
}

// Longest reply the fuzz targets build; a frame that expects more gets the raw payload.
inline constexpr int kMaxBuiltReply = 0x10000;

// A reply of exactly the length `frame` expects: station and function code, then for a read the
// byte count and `payload` (cut or padded with zeros), for a write the echo of the frame's address
// and value or quantity; then a correct CRC.
inline QByteArray WellFormedReply(const FrameInfo& frame, const QByteArray& payload) {
  const int length = frame.replyLength;
  if (length < 2 || length > kMaxBuiltReply) return payload.left(length < 0 ? 0 : length);
  QByteArray reply;
  reply.append(frame.bytes.isEmpty() ? '\0' : frame.bytes[0]);
  reply.append(frame.bytes.size() > 1 ? frame.bytes[1] : '\0');
  if (frame.var.kind == kKindWrite) {
    reply.append(frame.bytes.mid(2, 4));
  } else {
    reply.append(static_cast<char>(frame.dataLen));
    reply.append(payload);
  }
  if (reply.size() < length - 2) reply.append(QByteArray(length - 2 - reply.size(), '\0'));
  reply.truncate(length - 2);
  const uint16_t crc = ModbusCrc16(reinterpret_cast<const uint8_t*>(reply.constData()),
                                   static_cast<uint16_t>(reply.size()));
  reply.append(static_cast<char>(crc & 0xFF));
  reply.append(static_cast<char>(crc >> 8));
  return reply;
}

}  // namespace rk27::fuzz

#endif
