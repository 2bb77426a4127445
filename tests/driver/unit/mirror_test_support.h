// Direct views of the register store for the mirror tests: raw mirror units and DataItem records,
// read without going through the code under test.
#ifndef ZERIN_RK27_TESTS_MIRROR_TEST_SUPPORT_H
#define ZERIN_RK27_TESTS_MIRROR_TEST_SUPPORT_H

#include <cstring>
#include <optional>

#include "mirror/mirror.h"
#include "support/driver_fixture.h"

namespace rk27::test {

// Offset of an area's buffer within the mirror and the bytes of one unit there.
inline int AreaStart(int areaType) {
  return kAreaOffsets[areaType];
}
inline int UnitWidth(int areaType) {
  return areaType == kAreaCV32 ? 4 : 2;
}

inline uint32_t MirrorValue(const Zerin_RK27_Series& driver, int areaType, int unit) {
  uint32_t value = 0;
  const uint8_t* bytes = driver.mirror.bytes + AreaStart(areaType) + unit * UnitWidth(areaType);
  for (int b = UnitWidth(areaType) - 1; b >= 0; --b) value = value << 8 | bytes[b];
  return value;
}

inline void SetMirrorValue(Zerin_RK27_Series& driver, int areaType, int unit, uint32_t value) {
  uint8_t* bytes = driver.mirror.bytes + AreaStart(areaType) + unit * UnitWidth(areaType);
  for (int b = 0; b < UnitWidth(areaType); ++b) bytes[b] = static_cast<uint8_t>(value >> (8 * b));
}

inline bool MirrorBit(const Zerin_RK27_Series& driver, int areaType, int unit) {
  return (driver.mirror.bytes[AreaStart(areaType) + unit / 8] >> (unit % 8)) & 1;
}

inline bool MirrorIsZero(const Zerin_RK27_Series& driver) {
  for (uint8_t byte : driver.mirror.bytes)
    if (byte) return false;
  return true;
}

// The value of the item with this key, found by a walk of DataItemList; nullopt when missing.
inline std::optional<QByteArray> ItemValue(const Zerin_RK27_Series& driver, int station,
                                           int areaType, int address) {
  for (const DataItem& item : driver.DataItemList)
    if (item.station == station && item.areaType == areaType && item.address == address)
      return item.value;
  return std::nullopt;
}

// A unit's value in the store that perVarStation selects, read directly: the 16-bit or 32-bit
// value, or 0 or 1 for a bit. For the items, nullopt when the unit's item is missing or empty.
inline std::optional<uint32_t> StoredUnit(const Zerin_RK27_Series& driver, int station,
                                          int areaType, int unit) {
  const bool bits = IsBitArea(areaType);
  if (driver.settings->perVarStation == 0)
    return bits ? MirrorBit(driver, areaType, unit) : MirrorValue(driver, areaType, unit);
  const std::optional<QByteArray> value =
      ItemValue(driver, station, areaType, bits ? unit & ~7 : unit);
  if (!value || value->isEmpty()) return std::nullopt;
  if (bits) return (static_cast<uint8_t>(value->at(0)) >> (unit % 8)) & 1;
  uint32_t number = 0;
  for (int b = value->size() - 1; b >= 0; --b)
    number = number << 8 | static_cast<uint8_t>(value->at(b));
  return number;
}

// Gives a 16-bit or 32-bit unit `value` in the store that perVarStation selects.
inline void PresetUnit(Zerin_RK27_Series& driver, int station, int areaType, int unit,
                       uint32_t value) {
  if (driver.settings->perVarStation == 0) return SetMirrorValue(driver, areaType, unit, value);
  QByteArray bytes;
  for (int b = 0; b < UnitWidth(areaType); ++b) bytes.append(static_cast<char>(value >> (8 * b)));
  driver.DataItemList[FindOrCreateItem(driver, station, areaType, unit)].value = bytes;
}

// Settings with per-station values kept as DataItem records.
class ItemStoreTest : public DriverTest {
 protected:
  ItemStoreTest() { info.perVarStation = 1; }
};

}  // namespace rk27::test

#endif
