#include "simulator/misread_line.h"

#include <cstddef>

namespace rk27sim {
namespace {

// The line's level for each bit the sender puts on it: high while idle and for a stop bit.
std::vector<bool> LineLevels(const std::vector<uint8_t>& sent, const rk27wire::LineFraming& line) {
  std::vector<bool> levels;
  for (uint8_t byte : sent) {
    levels.push_back(false);  // start bit
    int ones = 0;
    for (int bit = 0; bit < rk27wire::kDataBits; ++bit) {
      const bool one = (byte >> bit) & 1;
      levels.push_back(one);
      ones += one;
    }
    // Even parity makes the ones even, odd parity makes them odd.
    if (line.parity != 'N') levels.push_back((ones % 2 == 1) == (line.parity == 'E'));
    levels.insert(levels.end(), static_cast<size_t>(line.stopBits), true);
  }
  return levels;
}

}  // namespace

std::vector<uint8_t> MisreadAtFasterRate(const std::vector<uint8_t>& sent,
                                         const rk27wire::LineFraming& line, int rateFactor) {
  const std::vector<bool> levels = LineLevels(sent, line);
  const size_t factor = static_cast<size_t>(rateFactor);
  const size_t samples = levels.size() * factor;
  // The level in the middle of the receiver's bit `bit`; idle after the last character.
  auto level = [&](size_t bit) { return bit >= samples || levels[(2 * bit + 1) / (2 * factor)]; };
  const size_t characterBits = static_cast<size_t>(rk27wire::CharacterBits(line));
  std::vector<uint8_t> read;
  for (size_t bit = 0; bit < samples;) {
    if (level(bit)) {
      ++bit;
      continue;
    }
    uint8_t byte = 0;
    for (int data = 0; data < rk27wire::kDataBits; ++data) {
      if (level(bit + 1 + static_cast<size_t>(data))) byte |= static_cast<uint8_t>(1u << data);
    }
    read.push_back(byte);
    bit += characterBits;
  }
  return read;
}

}  // namespace rk27sim
