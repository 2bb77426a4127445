/*
 * Checks a relay frame and rewrites it as a Modbus RTU request. The caller reads the fixed header
 * and asks RelayFrameLength how long the frame is; DecodeRelayFrame then verifies the whole frame
 * and splits it into fields, which ModbusRequestFor lays out with a CRC. Areas and indexes without
 * a Modbus address are not refused here: they still become a request, so that libmodbus answers
 * them with its own exception.
 */
#include "simulator/relay_frame.h"

#include <modbus/modbus.h>

#include <algorithm>

#include "simulator/address_map.h"
#include "wire/modbus_crc.h"

namespace rk27sim {
namespace {

constexpr size_t kReadFrameSize = kRelayHeaderSize + 1;

// Start addresses outside the map, so that libmodbus answers "illegal data address" for an area
// or index that has no Modbus address.
constexpr int kNoCoil = 0xFFFF;
constexpr int kNoRegister = 0x0000;

uint32_t BigEndian(const uint8_t* bytes, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return value;
}

bool IsBitArea(int areaType) {
  const Area* area = AreaByNumber(areaType);
  return area && area->kind == AreaKind::kBits;
}

void Put16(std::vector<uint8_t>& frame, size_t value) {
  frame.push_back(static_cast<uint8_t>(value >> 8));
  frame.push_back(static_cast<uint8_t>(value));
}

// Write payloads carry one byte per bit (1 is ON) or two per register, least significant first.
// A payload shorter than the count writes only the units it holds; one unit beyond libmodbus's
// limit is enough to draw its "illegal data value".
void PutBitWrite(std::vector<uint8_t>& frame, const RelayRequest& request) {
  const size_t units = std::min({static_cast<size_t>(request.count), request.payload.size(),
                                 static_cast<size_t>(MODBUS_MAX_WRITE_BITS + 1)});
  Put16(frame, units);
  // Eight units share a byte, the first in bit 0: 10 units take (10 + 7) / 8 = 2 bytes, and unit 9
  // sets bit 1 of the second.
  frame.push_back(static_cast<uint8_t>((units + 7) / 8));
  for (size_t i = 0; i < units; ++i) {
    if (i % 8 == 0) frame.push_back(0);
    if (request.payload[i] == 1) frame.back() |= static_cast<uint8_t>(1u << (i % 8));
  }
}

// Modbus wants the high byte first, so payload bytes 34 12 go out as 12 34. The division drops an
// odd last byte, and the cap of 124 registers keeps the byte count, 248, within its one byte.
void PutRegisterWrite(std::vector<uint8_t>& frame, const RelayRequest& request) {
  const size_t registers = std::min({static_cast<size_t>(request.count), request.payload.size() / 2,
                                     static_cast<size_t>(MODBUS_MAX_WRITE_REGISTERS + 1)});
  Put16(frame, registers);
  frame.push_back(static_cast<uint8_t>(2 * registers));
  for (size_t i = 0; i < registers; ++i) {
    frame.push_back(request.payload[2 * i + 1]);
    frame.push_back(request.payload[2 * i]);
  }
}

}  // namespace

size_t RelayFrameLength(const uint8_t* header) {
  const size_t lowBits = header[0];
  const int kind = header[2];
  const size_t count = BigEndian(header + 11, 2);
  const size_t payload =
      kind == 1 ? (IsBitArea(static_cast<int>(BigEndian(header + 5, 2))) ? count : 2 * count) : 0;
  // A write of 300 bits implies 22 + 300 = 322, whose low byte is 66, so a length byte of 66 means
  // 322 here. Without agreement the smallest length that holds a whole frame is taken: 40 stays
  // 40, 10 becomes 266.
  const size_t implied = kReadFrameSize + payload;
  if (implied % 256 == lowBits) return implied;
  return lowBits >= kReadFrameSize ? lowBits : lowBits + 256;
}

std::optional<RelayRequest> DecodeRelayFrame(const std::vector<uint8_t>& frame) {
  // This size check must come first: the fields below reach up to byte 20, and the sum byte
  // follows them.
  if (frame.size() < kReadFrameSize) return std::nullopt;
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
  if (static_cast<uint8_t>(sum) != frame.back()) return std::nullopt;
  RelayRequest request;
  const uint8_t* bytes = frame.data();
  request.ownerId = bytes[1];
  request.kind = bytes[2];
  request.linkId = bytes[3];
  request.station = bytes[4];
  request.areaType = static_cast<int>(BigEndian(bytes + 5, 2));
  request.address = static_cast<int32_t>(BigEndian(bytes + 7, 4));
  request.count = static_cast<int>(BigEndian(bytes + 11, 2));
  request.param1 = static_cast<int32_t>(BigEndian(bytes + 13, 4));
  request.param2 = static_cast<int32_t>(BigEndian(bytes + 17, 4));
  request.payload.assign(frame.begin() + kRelayHeaderSize, frame.end() - 1);
  if (request.kind != 0 && request.kind != 1) return std::nullopt;
  return request;
}

std::vector<uint8_t> ModbusRequestFor(const RelayRequest& request) {
  const bool bits = IsBitArea(request.areaType);
  const bool read = request.kind == 0;
  const int functionCode =
      read ? (bits ? MODBUS_FC_READ_COILS : MODBUS_FC_READ_HOLDING_REGISTERS)
           : (bits ? MODBUS_FC_WRITE_MULTIPLE_COILS : MODBUS_FC_WRITE_MULTIPLE_REGISTERS);
  std::vector<uint8_t> frame{static_cast<uint8_t>(request.station),
                             static_cast<uint8_t>(functionCode)};
  Put16(
      frame,
      static_cast<size_t>(
          ModbusAddress(request.areaType, request.address).value_or(bits ? kNoCoil : kNoRegister)));
  // Put16 keeps only 16 bits, so 8192 bytes, or 65536 bits, would wrap to a count of 0; the cap
  // sends 0xFFFF instead, which libmodbus refuses as too many.
  if (read) {
    // Bit reads count bytes of eight bits; the word areas, CV32 included, count registers.
    Put16(frame, bits ? std::min<size_t>(8 * static_cast<size_t>(request.count), 0xFFFF)
                      : static_cast<size_t>(request.count));
  } else if (bits) {
    PutBitWrite(frame, request);
  } else {
    PutRegisterWrite(frame, request);
  }
  rk27wire::AppendCrc(frame);
  return frame;
}

}  // namespace rk27sim
