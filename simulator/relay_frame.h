// Relay frames: a request in the PLC's own terms (area, index within the area, count), with a
// length byte in front and a byte-sum check at the end. The simulator serves one by turning it
// into the Modbus RTU request that does the same, so both kinds of frame share one image and one
// way of answering.
#ifndef RK27SIM_RELAY_FRAME_H
#define RK27SIM_RELAY_FRAME_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rk27sim {

constexpr size_t kRelayHeaderSize = 21;  // the bytes before the payload
constexpr size_t kRelayFrameLimit = 22 + 4096;

struct RelayRequest {
  int ownerId = 0;
  int kind = 0;  // 0 read, 1 write
  int linkId = 0;
  int station = 0;
  int areaType = 0;
  int32_t address = 0;  // index within the area
  int count = 0;        // read: bytes of eight bits, or registers; write: units
  int32_t param1 = 0;
  int32_t param2 = 0;
  std::vector<uint8_t> payload;
};

// Length of the frame whose first kRelayHeaderSize bytes are `header`. Byte 0 holds only the low
// 8 bits, so the length a write's count implies is taken when it agrees with them.
size_t RelayFrameLength(const uint8_t* header);

// Empty when the byte sum does not match or the kind is neither read nor write.
std::optional<RelayRequest> DecodeRelayFrame(const std::vector<uint8_t>& frame);

// The Modbus RTU request, CRC included: function code 1 or 3 for a read, 15 or 16 for a write.
std::vector<uint8_t> ModbusRequestFor(const RelayRequest& request);

}  // namespace rk27sim

#endif
