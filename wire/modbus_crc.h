// CRC-16 of Modbus RTU; frames carry it low byte first.
#ifndef RK27_WIRE_MODBUS_CRC_H
#define RK27_WIRE_MODBUS_CRC_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rk27wire {

constexpr size_t kCrcSize = 2;

uint16_t Crc16(const uint8_t* bytes, size_t length);

// Appends the CRC of `frame`, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);

}  // namespace rk27wire

#endif
