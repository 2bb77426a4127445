// The register mirror: the twelve area buffers laid end to end, X first and CV32 last.
#ifndef ZERIN_RK27_REGISTER_MIRROR_H
#define ZERIN_RK27_REGISTER_MIRROR_H

#include <array>
#include <cstdint>

#include "core/register_areas.h"

namespace rk27 {

inline constexpr std::array<int, kAreaCount + 1> kAreaOffsets = [] {
  std::array<int, kAreaCount + 1> offsets{};
  for (int t = 0; t < kAreaCount; ++t) offsets[t + 1] = offsets[t] + kAreas[t].bufferBytes;
  return offsets;
}();

inline constexpr int kMirrorBytes = kAreaOffsets[kAreaCount];

// Every accessor returns null for a unit or byte outside its area, so no caller can reach past
// an area's end into its neighbour.
struct RegisterMirror {
  uint8_t bytes[kMirrorBytes] = {};

  // The byte that holds bit `unit` of a bit area.
  uint8_t* BitByte(long long areaType, long long unit) {
    if (!IsBitArea(areaType) || unit < 0 || unit >= kAreas[areaType].units) return nullptr;
    return bytes + kAreaOffsets[areaType] + unit / 8;
  }
  // The first byte of a 16-bit unit (areas 7-10) or of a 32-bit unit (CV32).
  uint8_t* UnitBytes(long long areaType, long long unit) {
    if (!IsArea(areaType) || IsBitArea(areaType) || unit < 0 || unit >= kAreas[areaType].units)
      return nullptr;
    return bytes + kAreaOffsets[areaType] + unit * (areaType == kAreaCV32 ? 4 : 2);
  }
  // Byte `offset` of an area's buffer.
  uint8_t* AreaByte(long long areaType, long long offset) {
    if (!IsArea(areaType) || offset < 0 || offset >= kAreas[areaType].bufferBytes) return nullptr;
    return bytes + kAreaOffsets[areaType] + offset;
  }
};

}  // namespace rk27

#endif
