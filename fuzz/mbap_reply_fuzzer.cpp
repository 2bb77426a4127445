// Fuzzes the Modbus TCP reply path of mbap://: any bytes from the gateway, arriving in pieces of
// any size, scanned for the reply of one transaction as the transport does between reads.
// Checks that nothing is taken beyond what came, that a reply found is the whole RTU frame of its
// Modbus TCP frame with a valid CRC, and that a stream once broken is given up.
//
// Input layout: byte 0-1 the transaction awaited (most significant first), byte 2 the largest
// piece a read brings (1 to 256), then the bytes of the stream.
#include <cstdint>
#include <cstdlib>

#include "host/mbap_transport.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_crc.h"

namespace {

// Transaction id, protocol and length come before the unit id and the PDU.
constexpr int kBeforeUnitId = static_cast<int>(rk27wire::kMbapHeaderSize) - 1;

void Require(bool holds) {
  if (!holds) std::abort();
}

void CheckReply(const QByteArray& reply) {
  if (reply.isEmpty()) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const size_t length = static_cast<size_t>(reply.size());
  Require(length >= 2 + rk27wire::kCrcSize);
  Require(length <= rk27wire::kMbapLengthLimit + rk27wire::kCrcSize);
  const uint16_t crc = rk27wire::Crc16(bytes, length - rk27wire::kCrcSize);
  Require(bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == crc >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const auto transaction = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const size_t piece = 1 + data[2];
  QByteArray pending;
  for (size_t at = 3; at < size; at += piece) {
    const size_t length = std::min(piece, size - at);
    pending.append(reinterpret_cast<const char*>(data + at), static_cast<int>(length));
    const int before = pending.size();
    const rk27host::MbapReplyScan scan = rk27host::ScanMbapReplies(pending, transaction);
    Require(scan.consumed >= 0 && scan.consumed <= before);
    Require(scan.staleFrames >= 0);
    CheckReply(scan.reply);
    // A reply ends the scan with its own frame, whose unit id and PDU it carries.
    if (!scan.reply.isEmpty()) {
      const int carried = scan.reply.size() - static_cast<int>(rk27wire::kCrcSize);
      Require(scan.consumed >= kBeforeUnitId + carried);
      Require(pending.mid(scan.consumed - carried, carried) == scan.reply.left(carried));
    }
    if (scan.broken) return 0;
    pending.remove(0, scan.consumed);
  }
  return 0;
}
