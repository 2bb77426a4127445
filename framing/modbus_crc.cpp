#include <array>
#include <cstddef>

#include "framing/framing.h"

namespace rk27 {
namespace {

constexpr uint16_t kPolynomial = 0xA001;  // 0x8005 reflected
constexpr int kSlices = 8;

using CrcTable = std::array<std::array<uint16_t, 256>, kSlices>;

// Slice 0 is the classic byte table; slice k advances a byte's contribution over k more bytes,
// so eight input bytes are folded in with eight independent lookups.
constexpr CrcTable MakeTables() {
  CrcTable tables{};
  for (int byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1);
    tables[0][byte] = crc;
  }
  for (int slice = 1; slice < kSlices; ++slice) {
    for (int byte = 0; byte < 256; ++byte) {
      const uint16_t previous = tables[slice - 1][byte];
      tables[slice][byte] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  }
  return tables;
}

constexpr CrcTable kTables = MakeTables();

}  // namespace

// The two state bytes fold into the first two input bytes; each input byte then takes the
// slice that carries it over the bytes still to come in its block.
uint16_t ModbusCrc16(const uint8_t* bytes, uint16_t length) {
  uint16_t crc = 0xFFFF;
  size_t left = length;
  for (; left >= 8; left -= 8, bytes += 8) {
    crc = static_cast<uint16_t>(kTables[7][bytes[0] ^ (crc & 0xFF)] ^
                                kTables[6][bytes[1] ^ (crc >> 8)] ^ kTables[5][bytes[2]] ^
                                kTables[4][bytes[3]] ^ kTables[3][bytes[4]] ^ kTables[2][bytes[5]] ^
                                kTables[1][bytes[6]] ^ kTables[0][bytes[7]]);
  }
  // Most frames are six bytes: one four-byte step and two single bytes.
  if (left >= 4) {
    crc = static_cast<uint16_t>(kTables[3][bytes[0] ^ (crc & 0xFF)] ^
                                kTables[2][bytes[1] ^ (crc >> 8)] ^ kTables[1][bytes[2]] ^
                                kTables[0][bytes[3]]);
    left -= 4;
    bytes += 4;
  }
  for (; left > 0; --left, ++bytes)
    crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ *bytes) & 0xFF]);
  return crc;
}

}  // namespace rk27
