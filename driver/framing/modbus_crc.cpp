#include <array>
#include <cstddef>
#include <utility>

#include "framing/framing.h"

namespace rk27 {
namespace {

constexpr uint16_t kPolynomial = 0xA001;  // 0x8005 reflected
constexpr size_t kSlices = 8;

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
  for (size_t slice = 1; slice < kSlices; ++slice) {
    for (int byte = 0; byte < 256; ++byte) {
      const uint16_t previous = tables[slice - 1][byte];
      tables[slice][byte] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  }
  return tables;
}

constexpr CrcTable kTables = MakeTables();

uint16_t FoldByte(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ byte) & 0xFF]);
}

// Byte i of the 16-bit state, to be folded into byte i of a block (none beyond the second).
constexpr unsigned StateByte(uint16_t crc, size_t i) {
  return i < 2 ? (crc >> (8 * i)) & 0xFF : 0;
}

// Folds a block with one independent lookup per byte: after taking in the state, byte i takes the
// slice that carries it over the bytes after it in the block.
template <size_t... I>
uint16_t FoldBlock(uint16_t crc, const uint8_t* block, std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(I);
  static_assert(n >= 2 && n <= kSlices);
  return static_cast<uint16_t>((kTables[n - 1 - I][block[I] ^ StateByte(crc, I)] ^ ...));
}

}  // namespace

uint16_t ModbusCrc16(const uint8_t* bytes, uint16_t length) {
  uint16_t crc = 0xFFFF;
  const uint8_t* const end = bytes + length;
  // Below four bytes the slices gain nothing. A six-byte request head takes one block of four.
  if (length >= 4) {
    for (; end - bytes >= 8; bytes += 8) crc = FoldBlock(crc, bytes, std::make_index_sequence<8>());
    if (end - bytes >= 4) {
      crc = FoldBlock(crc, bytes, std::make_index_sequence<4>());
      bytes += 4;
    }
  }
  for (; bytes != end; ++bytes) crc = FoldByte(crc, *bytes);
  return crc;
}

}  // namespace rk27
