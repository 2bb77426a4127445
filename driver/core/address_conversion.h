// Device address text to area index, the rule of PLCAddressChangeIntef.
#ifndef ZERIN_RK27_ADDRESS_CONVERSION_H
#define ZERIN_RK27_ADDRESS_CONVERSION_H

#include <QString>

namespace rk27 {

// Index of the first unit within the area, or kInvalidAddress for a text that names no unit.
int AddressToIndex(unsigned int areaType, const QString& addrText);

}  // namespace rk27

#endif
