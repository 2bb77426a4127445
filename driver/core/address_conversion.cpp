#include "core/address_conversion.h"

#include "core/register_areas.h"

namespace rk27 {

int AddressToIndex(unsigned int areaType, const QString& addrText) {
  // Outside the twelve areas a text is a decimal number that is the index itself.
  const bool area = IsArea(areaType);
  const int radix = area ? kAreas[areaType].radix : 10;
  const int firstNumber = area ? kAreas[areaType].firstNumber : 0;
  // A text that is no number in the area's radix names no unit: taken as 0 it would address the
  // area's first unit, and a typing mistake would write a physical output.
  bool converted = false;
  const int value = addrText.toInt(&converted, radix);
  if (!converted) return kInvalidAddress;
  if (firstNumber == 0) return value;
  return value >= firstNumber ? value - firstNumber : kInvalidAddress;
}

}  // namespace rk27
