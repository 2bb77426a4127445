// Modbus TCP framing (MBAP) beside Modbus RTU: the same unit id and PDU, with a header of
// transaction id, protocol 0 and length in front instead of the CRC behind. A gateway and its
// clients convert both ways alike, so one codec serves the simulator's gateway and the hosts.
#ifndef RK27_WIRE_MBAP_FRAME_H
#define RK27_WIRE_MBAP_FRAME_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rk27wire {

constexpr size_t kMbapHeaderSize = 7;  // transaction, protocol, length, unit id
// The length field counts the unit id and the PDU, which is at most 253 bytes.
constexpr size_t kMbapLengthLimit = 254;

struct MbapFrame {
  uint16_t transactionId = 0;
  std::vector<uint8_t> rtu;  // unit id as the station, the PDU, the CRC
};

// Length of the whole frame whose header is the kMbapHeaderSize bytes at `header`; 0 when they
// cannot begin a Modbus TCP frame (another protocol, or a length without a PDU or above the limit).
size_t MbapFrameLength(const uint8_t* header);

// Empty unless `frame` holds exactly one whole Modbus TCP frame.
std::optional<MbapFrame> RtuFromMbap(const uint8_t* frame, size_t length);

// The Modbus TCP frame that carries the RTU frame `rtu` (station, PDU, CRC) without its CRC;
// empty when `rtu` holds no PDU.
std::vector<uint8_t> MbapFromRtu(uint16_t transactionId, const uint8_t* rtu, size_t length);

}  // namespace rk27wire

#endif
