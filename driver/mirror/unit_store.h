// Unit-level access to the store of register values, shared by the write-through, the reply
// decoding and the read-out: the mirror buffers, or one station's DataItem records.
#ifndef ZERIN_RK27_UNIT_STORE_H
#define ZERIN_RK27_UNIT_STORE_H

#include <cstdint>

#include "core/driver_state.h"
#include "core/register_areas.h"

namespace rk27 {

// Loop counters [begin, end) within [0, count) for which unit `first` + i x `step` lies inside
// the area, so that no loop runs longer than the area, whatever count it is given.
struct CounterRange {
  long long begin;
  long long end;
};
CounterRange UnitsInArea(int areaType, long long first, long long count, long long step = 1);

// Reads ComInfo.perVarStation once when built: 0 selects the mirror, anything else the items of
// `station`. Settings must be present and mirrorMutex held for the store's lifetime. Units outside
// their area are never touched (reads give 0) and create no item.
class UnitStore {
 public:
  UnitStore(Zerin_RK27_Series& driver, int station);
  // The store `useItems` names, whatever perVarStation says now.
  UnitStore(Zerin_RK27_Series& driver, int station, bool useItems);

  // False: the store is the mirror, whose units of an area lie end to end, so that a run of them
  // may be copied straight.
  bool UsesItems() const { return useItems_; }
  int Station() const { return station_; }

  // 16-bit and 32-bit units, ValueBytes() bytes least significant first.
  void ReadValue(int areaType, long long unit, uint8_t* out);
  // Null `bytes`: the unit's data did not arrive; the mirror keeps the unit, its item reads 0.
  void WriteValue(int areaType, long long unit, const uint8_t* bytes);

  bool ReadBit(int areaType, long long unit);
  // Sets the bit when `dataByte` is 1, clears it otherwise; null leaves it as it is. An item
  // keeps the value bytes of its whole group of eight, so the group's item is created either way.
  void WriteBit(int areaType, long long unit, const uint8_t* dataByte);
  // Sets or clears one bit; an item emptied by a lost reply starts again from 0.
  void StoreBit(int areaType, long long unit, bool on);
  // Eight bits from `first` on, bit 0 first. Null `bits`: lost, as in WriteValue.
  void WriteBitGroup(int areaType, long long first, const uint8_t* bits);

 private:
  DataItem* Item(int areaType, long long address);

  Zerin_RK27_Series& driver_;
  const int station_;
  const bool useItems_;
};

// A unit's value as a write changes it: a bit in byte 0 (0 or 1), a 16-bit or 32-bit value least
// significant byte first.
void ReadUnit(UnitStore& store, int areaType, long long unit, uint8_t* out);

// The units of `areaType` from `first` on that a read reply has just set: the pending writes that
// changed any of them would take them back to the values now read, not to older ones. mirrorMutex
// held.
void RebaseDecoded(Zerin_RK27_Series& driver, UnitStore& store, int areaType, long long first,
                   long long units);

}  // namespace rk27

#endif
