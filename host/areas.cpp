/*
 * Names PLC units and areas for messages and address texts, using the driver's area table, which
 * is indexed unchecked, so callers must first make sure that IsArea accepts the type.
 */
#include "host/areas.h"

#include <cstdio>

namespace rk27host {

int UnitBytes(int areaType) {
  switch (rk27::kAreas[areaType].unit) {
    case rk27::UnitKind::kBit:
      return 1;
    case rk27::UnitKind::kWord:
      return 2;
    case rk27::UnitKind::kDoubleWord:
      return 4;
  }
  return 1;
}

std::string PlcPrefix(int areaType) {
  return IsCounter32Area(areaType) ? rk27::kAreas[rk27::kAreaCV].name : rk27::kAreas[areaType].name;
}

std::string AddressText(int areaType, int index) {
  const rk27::AreaInfo& area = rk27::kAreas[areaType];
  // Only the printed digits depend on the radix: with a first number of 0, index 15 becomes 17 in
  // an octal area and stays 15 in a decimal one.
  const long number = area.firstNumber + index;
  if (area.radix == 8) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%lo", number);
    return octal;
  }
  return std::to_string(number);
}

std::string UnitName(int areaType, int index) {
  return PlcPrefix(areaType) + AddressText(areaType, index);
}

std::string AreaRangeText(int areaType) {
  // Both counter types get the same text, because the PLC numbers them as one CV run.
  if (areaType == rk27::kAreaCV || IsCounter32Area(areaType)) {
    const int last = rk27::kAreas[rk27::kAreaCV32].units - 1;
    return "CV runs from CV0 to " + UnitName(rk27::kAreaCV32, last) + " (32-bit counters from " +
           UnitName(rk27::kAreaCV32, 0) + ")";
  }
  return std::string(rk27::kAreas[areaType].name) + " runs from " + UnitName(areaType, 0) + " to " +
         UnitName(areaType, rk27::kAreas[areaType].units - 1);
}

}  // namespace rk27host
