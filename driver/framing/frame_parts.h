// Pieces that every frame builder shares: field writes, the Modbus head and CRC trailer, and the
// common bookkeeping that turns finished bytes into a FrameInfo on FrameList.
#ifndef ZERIN_RK27_FRAME_PARTS_H
#define ZERIN_RK27_FRAME_PARTS_H

#include <QByteArray>
#include <cstdint>

#include "core/wide_arithmetic.h"
#include "framing/framing.h"

namespace rk27 {

// Writes the low `width` (at most 8) bytes of `value` to `out`, most significant first.
inline void PutBigEndian(char* out, int64_t value, int width) {
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i)
    out[i] = static_cast<char>((bits >> (8 * (width - 1 - i))) & 0xFF);
}

// Appends the low `width` (at most 8) bytes of `value`, most significant first; one append per
// field, as each append is a call into Qt.
inline void AppendBigEndian(QByteArray& frame, int64_t value, int width) {
  char field[8];
  PutBigEndian(field, value, width);
  frame.append(field, width);
}

// Station, function code and start address: the first four bytes of every Modbus request.
inline void PutModbusHead(char* out, const VarInfo& var, int function, int start) {
  PutBigEndian(out, var.station, 1);
  PutBigEndian(out + 1, function, 1);
  PutBigEndian(out + 2, start, 2);
}

inline void AppendModbusHead(QByteArray& frame, const VarInfo& var, int function, int start) {
  char head[4];
  PutModbusHead(head, var, function, start);
  frame.append(head, sizeof head);
}

// Writes the CRC of the first `length` bytes of `frame` behind them, low byte first.
inline void PutModbusCrc(char* frame, int length) {
  const uint16_t crc =
      ModbusCrc16(reinterpret_cast<const uint8_t*>(frame), static_cast<uint16_t>(length));
  frame[length] = static_cast<char>(crc & 0xFF);
  frame[length + 1] = static_cast<char>(crc >> 8);
}

// Appends the CRC of every byte so far.
inline void AppendModbusCrc(QByteArray& frame) {
  const int length = frame.size();
  frame.resize(length + 2);
  PutModbusCrc(frame.data(), length);
}

// The least count of a CV32 read that names a counter, in Modbus form (count - 1 counters) as in
// relay form (count / 2).
inline constexpr int kMinCv32ReadCount = 2;

// The reply a frame expects from a station other than 0.
struct ExpectedReply {
  int length;
  int dataOffset;
  int dataLen;
};

// A read reply: station, function code, byte count, `dataLen` value bytes, CRC.
inline ExpectedReply ReadReply(int64_t dataLen) {
  return {Low32(dataLen + 5), 3, Low32(dataLen)};
}

// A write reply: station, function code, start address, value or quantity, CRC.
inline constexpr ExpectedReply kWriteReply{8, 0, 0};

inline constexpr ExpectedReply kNoReply{kReplyNone, 0, 0};

// `bytes` with the reply it expects (none for station 0) and a copy of `var`.
FrameInfo MakeFrame(const QByteArray& bytes, const VarInfo& var, const ExpectedReply& reply);

}  // namespace rk27

#endif
