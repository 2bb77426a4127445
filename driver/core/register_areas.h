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

// The units a host count reaches into (a CV32 half names its counter); none for a count below 1.
inline constexpr long long UnitsNamed(int areaType, long long count) {
  return count > 0 ? (count + CountsPerUnit(areaType) - 1) / CountsPerUnit(areaType) : 0;
}

// Whether `units` units from `index` on lie wholly inside the area; an empty range needs its
// start inside.
inline constexpr bool RangeInArea(long long areaType, long long index, long long units) {
  return IsArea(areaType) && index >= 0 && index < kAreas[areaType].units &&
         units <= kAreas[areaType].units - index;
}

}  // namespace rk27

#endif
