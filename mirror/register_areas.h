// The twelve register areas of the PLC and the layout of their mirror buffers.
#ifndef ZERIN_RK27_REGISTER_AREAS_H
#define ZERIN_RK27_REGISTER_AREAS_H

#include "driver/records.h"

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

}  // namespace rk27

#endif
