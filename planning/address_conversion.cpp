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
  // A text that is no number in the area's radix names no unit: taken as 0 it would address the
  // area's first unit, and a typing mistake would write a physical output.
  bool converted = false;
  const int value = addrText.toInt(&converted, numbering.radix);
  if (!converted) return kInvalidAddress;
  if (numbering.start == 0) return value;
  return value >= numbering.start ? value - numbering.start : kInvalidAddress;
}

}  // namespace rk27
