// The twelve register areas of the PLC and the layout of their mirror buffers.
#ifndef ZERIN_RK27_REGISTER_AREAS_H
#define ZERIN_RK27_REGISTER_AREAS_H

namespace rk27 {

enum AreaType {
  kAreaX = 0,
  kAreaY = 1,
  kAreaM = 2,
  kAreaSM = 3,
  kAreaS = 4,
  kAreaT = 5,
  kAreaC = 6,
  kAreaD = 7,
  kAreaSD = 8,
  kAreaTV = 9,
  kAreaCV = 10,
  kAreaCV32 = 11,
  kAreaCount = 12
};

enum class UnitKind { kBit, kWord, kDoubleWord };

struct AreaInfo {
  const char* name;
  UnitKind unit;
  int units;        // number of units in the area
  int bufferBytes;  // size of its mirror buffer
};

// Indexed by area number.
inline constexpr AreaInfo kAreas[kAreaCount] = {
    {"X", UnitKind::kBit, 256, 32},     {"Y", UnitKind::kBit, 256, 32},
    {"M", UnitKind::kBit, 8000, 1000},  {"SM", UnitKind::kBit, 512, 64},
    {"S", UnitKind::kBit, 4096, 512},   {"T", UnitKind::kBit, 512, 64},
    {"C", UnitKind::kBit, 256, 32},     {"D", UnitKind::kWord, 8000, 16000},
    {"SD", UnitKind::kWord, 512, 1024}, {"TV", UnitKind::kWord, 512, 1024},
    {"CV", UnitKind::kWord, 200, 400},  {"CV32", UnitKind::kDoubleWord, 56, 224},
};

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
