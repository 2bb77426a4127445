// What the driver derives from the area table of the records header: the kind of unit each area
// holds and the bytes and counts of its units.
#ifndef ZERIN_RK27_REGISTER_AREAS_H
#define ZERIN_RK27_REGISTER_AREAS_H

#include <zerin_rk27/records.h>

namespace rk27 {

inline constexpr bool IsArea(long long areaType) {
  return areaType >= 0 && areaType < kAreaCount;
}
inline constexpr bool IsBitArea(long long areaType) {
  return areaType >= kAreaX && areaType <= kAreaC;
}
inline constexpr bool IsWordArea(long long areaType) {
  return areaType >= kAreaD && areaType <= kAreaCV;
}

// Bytes of one 16-bit or 32-bit unit.
inline constexpr int ValueBytes(int areaType) {
  return areaType == kAreaCV32 ? 4 : 2;
}

// Host counts are in 16-bit halves for CV32, in units everywhere else.
inline constexpr int CountsPerUnit(int areaType) {
  return areaType == kAreaCV32 ? 2 : 1;
}

}  // namespace rk27

#endif
