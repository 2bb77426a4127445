#include "mirror/unit_store.h"

#include <algorithm>
#include <cstring>

#include "core/wide_arithmetic.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

uint8_t WithBit(uint8_t byte, long long unit, bool set) {
  const auto mask = static_cast<uint8_t>(1u << (unit % 8));
  return static_cast<uint8_t>(set ? byte | mask : byte & ~mask);
}

// An item holds the bits of the group of eight that starts at a multiple of 8; a negative unit
// stays negative, so it is refused like any unit outside its area.
long long GroupStart(long long unit) {
  return unit & ~7LL;
}

// An element whose bytes did not arrive leaves its item empty, which reads as 0.
void StoreItemValue(DataItem* item, const uint8_t* bytes, int width) {
  if (!item) return;
  if (!bytes) {
    item->value.clear();
    return;
  }
  item->value.resize(width);
  std::memcpy(item->value.data(), bytes, width);
}

}  // namespace

CounterRange UnitsInArea(int areaType, long long first, long long count, long long step) {
  if (!IsArea(areaType) || count <= 0 || step <= 0) return {0, 0};
  const long long begin = std::max<long long>(0, CeilDiv(-first, step));
  const long long end = std::min<long long>(count, CeilDiv(kAreas[areaType].units - first, step));
  return {begin, std::max(begin, end)};
}

UnitStore::UnitStore(Zerin_RK27_Series& driver, int station)
    : UnitStore(driver, station, driver.settings->perVarStation != 0) {}

UnitStore::UnitStore(Zerin_RK27_Series& driver, int station, bool useItems)
    : driver_(driver), station_(station), useItems_(useItems) {}

DataItem* UnitStore::Item(int areaType, long long address) {
  if (!IsArea(areaType) || address < 0 || address >= kAreas[areaType].units) return nullptr;
  const int index = FindOrCreateItem(driver_, station_, areaType, static_cast<int>(address));
  return &driver_.DataItemList[index];
}

void UnitStore::ReadValue(int areaType, long long unit, uint8_t* out) {
  const int width = ValueBytes(areaType);
  const uint8_t* source = nullptr;
  if (!useItems_) {
    source = driver_.mirror.UnitBytes(areaType, unit);
  } else if (const DataItem* item = Item(areaType, unit); item && item->value.size() >= width) {
    source = reinterpret_cast<const uint8_t*>(item->value.constData());
  }
  if (source)
    std::memcpy(out, source, width);
  else
    std::memset(out, 0, width);
}

void UnitStore::WriteValue(int areaType, long long unit, const uint8_t* bytes) {
  const int width = ValueBytes(areaType);
  if (!useItems_) {
    uint8_t* target = driver_.mirror.UnitBytes(areaType, unit);
    if (target && bytes) std::memcpy(target, bytes, width);
    return;
  }
  StoreItemValue(Item(areaType, unit), bytes, width);
}

bool UnitStore::ReadBit(int areaType, long long unit) {
  if (!useItems_) {
    const uint8_t* byte = driver_.mirror.BitByte(areaType, unit);
    return byte && (*byte >> (unit % 8)) & 1;
  }
  const DataItem* item = Item(areaType, GroupStart(unit));
  return item && !item->value.isEmpty() && (static_cast<uint8_t>(item->value[0]) >> (unit % 8)) & 1;
}

void UnitStore::WriteBit(int areaType, long long unit, const uint8_t* dataByte) {
  if (!useItems_) {
    uint8_t* byte = driver_.mirror.BitByte(areaType, unit);
    if (byte && dataByte) *byte = WithBit(*byte, unit, *dataByte == 1);
    return;
  }
  DataItem* item = Item(areaType, GroupStart(unit));
  if (!item || item->value.isEmpty() || !dataByte) return;
  const uint8_t former = static_cast<uint8_t>(item->value[0]);
  item->value.resize(1);
  item->value[0] = static_cast<char>(WithBit(former, unit, *dataByte == 1));
}

void UnitStore::StoreBit(int areaType, long long unit, bool on) {
  if (!useItems_) {
    uint8_t* byte = driver_.mirror.BitByte(areaType, unit);
    if (byte) *byte = WithBit(*byte, unit, on);
    return;
  }
  DataItem* item = Item(areaType, GroupStart(unit));
  if (!item) return;
  const uint8_t former = item->value.isEmpty() ? 0 : static_cast<uint8_t>(item->value[0]);
  item->value.resize(1);
  item->value[0] = static_cast<char>(WithBit(former, unit, on));
}

void UnitStore::WriteBitGroup(int areaType, long long first, const uint8_t* bits) {
  if (!useItems_) {
    uint8_t* byte = driver_.mirror.BitByte(areaType, first);
    if (byte && bits) *byte = *bits;
    return;
  }
  StoreItemValue(Item(areaType, first), bits, 1);
}

}  // namespace rk27
