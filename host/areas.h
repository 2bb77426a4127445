// The PLC's register areas as a host sees them: kinds, widths and the PLC's own numbering
// ("X17", "SM8001", "CV201"), all from the public area table of the driver's header.
#ifndef RK27HOST_AREAS_H
#define RK27HOST_AREAS_H

#include <zerin_rk27/records.h>

#include <string>

namespace rk27host {

inline constexpr bool IsArea(long long areaType) {
  return areaType >= 0 && areaType < rk27::kAreaCount;
}
inline bool IsBitArea(int areaType) {
  return IsArea(areaType) && rk27::kAreas[areaType].unit == rk27::UnitKind::kBit;
}
inline bool IsCounter32Area(int areaType) {
  return IsArea(areaType) && rk27::kAreas[areaType].unit == rk27::UnitKind::kDoubleWord;
}

// Bytes per unit in the data of GetRegisterData and SetRegisterData: a bit takes one byte, a
// 16-bit register two, a 32-bit counter four (two 16-bit halves), all little-endian.
int UnitBytes(int areaType);

// The PLC's prefix: "CV" also for the 32-bit counters, which the PLC numbers on from CV200.
std::string PlcPrefix(int areaType);

// The address number alone in the PLC's numbering and radix ("17" for X15), as the driver's
// address texts carry it.
std::string AddressText(int areaType, int index);

// One unit's name as the PLC prints it: "X17", "SM8001", "CV201".
std::string UnitName(int areaType, int index);

// "D runs from D0 to D7999", for messages.
std::string AreaRangeText(int areaType);

}  // namespace rk27host

#endif
