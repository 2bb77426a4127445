/*
 * Translates between device address texts, area numbers with unit indexes, and Modbus addresses,
 * all driven by one table. ParseDeviceAddress gives the area and index that ModbusAddress takes.
 */
#include "simulator/address_map.h"

#include <cctype>
#include <cstdlib>

namespace rk27sim {
namespace {

// The position in this table is the area number. ModbusAddress tests for 2 (M) and LiveData uses 2
// and 7 (D), so the order must stay.
constexpr Area kAreas[kAreaCount] = {
    {"X", "X", AreaKind::kBits, 256, 0, 8, 0x0000},
    {"Y", "Y", AreaKind::kBits, 256, 0, 8, 0x0100},
    {"M", "M", AreaKind::kBits, 8000, 0, 10, 0x0200},
    {"SM", "SM", AreaKind::kBits, 512, 8000, 10, 0x0F00},
    {"S", "S", AreaKind::kBits, 4096, 0, 10, 0x0800},
    {"T", "T", AreaKind::kBits, 512, 0, 10, 0x0C00},
    {"C", "C", AreaKind::kBits, 256, 0, 10, 0x0E00},
    {"D", "D", AreaKind::kWords, 8000, 0, 10, 0x4338},
    {"SD", "SD", AreaKind::kWords, 512, 8000, 10, 0x6278},
    {"TV", "TV", AreaKind::kWords, 512, 0, 10, 0x4000},
    {"CV", "CV", AreaKind::kWords, 200, 0, 10, 0x4200},
    {"CV32", "CV", AreaKind::kCounters32, 56, 200, 10, 0x42C8},
};

// M1536 and above live in a block of their own.
constexpr int kUpperMFirstIndex = 1536;
// Added to the full index, not to the offset past 1536: M1536 lies at 0x1700 + 0x600 = 0x1D00. The
// ordinary M base would put it at 0x0800, where S begins.
constexpr int kUpperMBase = 0x1700;

}  // namespace

const Area* AreaByNumber(int areaType) {
  return areaType >= 0 && areaType < kAreaCount ? &kAreas[areaType] : nullptr;
}

std::optional<int> ModbusAddress(int areaType, long long index) {
  const Area* area = AreaByNumber(areaType);
  if (!area) return std::nullopt;
  long long address = area->base + index;
  // Each 32-bit counter fills two registers, so index 3 (CV203) starts at 0x42C8 + 6 = 0x42CE.
  if (area->kind == AreaKind::kCounters32) address = area->base + 2 * index;
  if (areaType == 2 && index >= kUpperMFirstIndex) address = kUpperMBase + index;
  if (address < 0 || address > 0xFFFF) return std::nullopt;
  return static_cast<int>(address);
}

std::optional<DeviceAddress> ParseDeviceAddress(const std::string& text) {
  size_t letters = 0;
  while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters]))) {
    ++letters;
  }
  std::string prefix = text.substr(0, letters);
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string digits = text.substr(letters);
  // The limit of six characters also keeps the number within what strtol can return in a long.
  if (prefix.empty() || digits.empty() || digits.size() > 6) return std::nullopt;
  for (int areaType = 0; areaType < kAreaCount; ++areaType) {
    const Area& area = kAreas[areaType];
    if (prefix != area.prefix) continue;
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, area.radix);
    // strtol would accept a leading sign or space, hence the digit test. It stops at a digit
    // outside the radix, so X8 is refused, while X17 gives index 15.
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(digits[0]))) continue;
    const long index = number - area.firstLabel;
    // Out of range means trying the next area, not failing: CV200 is past the 200 units of CV,
    // then matches CV32 as index 0.
    if (index >= 0 && index < area.units) return DeviceAddress{areaType, static_cast<int>(index)};
  }
  return std::nullopt;
}

}  // namespace rk27sim
