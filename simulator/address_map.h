// The register areas of the PLC and where each one lies in the Modbus address space.
#ifndef RK27SIM_ADDRESS_MAP_H
#define RK27SIM_ADDRESS_MAP_H

#include <optional>
#include <string>

namespace rk27sim {

enum class AreaKind { kBits, kWords, kCounters32 };

struct Area {
  const char* name;
  const char* prefix;  // letters of its address texts: CV32 counters are written CV200 to CV255
  AreaKind kind;
  int units;       // number of bits, 16-bit values or 32-bit counters
  int firstLabel;  // number of unit 0 in the address texts (SM8000, CV200)
  int radix;       // of the address texts: 8 for X and Y
  int base;        // Modbus address of unit 0
};

constexpr int kAreaCount = 12;
constexpr int kCv32Area = 11;

// Area by number (0 X ... 11 CV32), or null.
const Area* AreaByNumber(int areaType);

// Modbus address of unit `index` of an area: a coil for the bit areas, the first holding register
// for the others (a CV32 counter takes two, low half first). Empty when the area number is unknown
// or the address falls outside 0 to 0xFFFF.
std::optional<int> ModbusAddress(int areaType, long long index);

// Modbus address ranges that hold the whole map.
constexpr int kCoilCount = 0x3640;          // up to M7999 in the upper M block
constexpr int kFirstRegister = 0x4000;      // TV0
constexpr int kRegisterEnd = 0x6278 + 512;  // one past SD8511

// A device address such as "D100", "X17" (octal), "SM8002" or "CV200" (a 32-bit counter).
struct DeviceAddress {
  int areaType;
  int index;
};
std::optional<DeviceAddress> ParseDeviceAddress(const std::string& text);

}  // namespace rk27sim

#endif
