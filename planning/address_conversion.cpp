#include "mirror/register_areas.h"
#include "planning/planning.h"

namespace rk27 {

namespace {

// How an area numbers its units in address texts.
struct Numbering {
  int radix;
  int start;  // text value of the area's first unit; 0 when the value is the index
};

Numbering NumberingOf(unsigned int areaType) {
  switch (areaType) {
    case kAreaX:
    case kAreaY:
      return {8, 0};
    case kAreaSM:
    case kAreaSD:
      return {10, 8000};
    case kAreaCV32:
      return {10, 200};
    default:
      return {10, 0};
  }
}

}  // namespace

int AddressToIndex(unsigned int areaType, const QString& addrText) {
  const Numbering numbering = NumberingOf(areaType);
  // A text that does not convert counts as 0, so it is only rejected in areas that count from
  // above 0.
  const int value = addrText.toInt(nullptr, numbering.radix);
  if (numbering.start == 0) return value;
  return value >= numbering.start ? value - numbering.start : -1;
}

}  // namespace rk27
