// Arithmetic on the 32-bit fields of the records, carried out in 64 bits so that hostile values
// cannot overflow, and the hash that keys built from those fields share.
#ifndef ZERIN_RK27_WIDE_ARITHMETIC_H
#define ZERIN_RK27_WIDE_ARITHMETIC_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace rk27 {

// value / divisor rounded towards plus infinity; divisor > 0.
inline int64_t CeilDiv(int64_t value, int64_t divisor) {
  return value > 0 ? (value + divisor - 1) / divisor : -(-value / divisor);
}

// Record fields are 32 bits wide; a wider result keeps its low 32 bits.
inline int Low32(int64_t value) {
  return static_cast<int>(static_cast<uint32_t>(value));
}

// Hash of a key made of int fields.
inline size_t HashFields(std::initializer_list<int> fields) {
  uint64_t h = 0;
  for (int field : fields) h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<uint32_t>(field);
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace rk27

#endif
