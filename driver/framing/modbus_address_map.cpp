#include "core/register_areas.h"
#include "framing/frame_parts.h"

namespace rk27 {
namespace {

// Base address of each area, indexed by area number.
constexpr int kBaseAddress[kAreaCount] = {0x0000, 0x0100, 0x0200, 0x0F00, 0x0800, 0x0C00,
                                          0x0E00, 0x4338, 0x6278, 0x4000, 0x4200, 0x42C8};

// M has run out of room below S: from this index on its coils continue at a second base.
constexpr int kFirstUpperM = 1536;
constexpr int kUpperMBase = 0x1700;

}  // namespace

int ModbusStartAddress(int areaType, int address) {
  if (!IsArea(areaType)) return 0;
  const int64_t index = address;
  if (areaType == kAreaM && index >= kFirstUpperM) return Low32(kUpperMBase + index);
  // A CV32 counter is a pair of registers.
  if (areaType == kAreaCV32) return Low32(kBaseAddress[kAreaCV32] + 2 * index);
  return Low32(kBaseAddress[areaType] + index);
}

}  // namespace rk27
