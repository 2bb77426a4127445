// The register store: mirror packing, DataItem lookup and the write-through of write requests.
#include <algorithm>
#include <utility>
#include <vector>

#include "driver/unit/mirror_test_support.h"

namespace rk27::test {
namespace {

// The area name stays empty because the store is chosen by area number. Station 1 is the default
// that the item lookups in the area-end test rely on.
VarInfo Write(int areaType, int address, int count, const QByteArray& data, int station = 1) {
  VarInfo var = MakeVar("", areaType, address, count, station, 1);
  var.data = data;
  return var;
}

// --- Mirror packing -------------------------------------------------------------------------

using MirrorPacking = DriverTest;

TEST_F(MirrorPacking, UnitsLandAtTheirBytes) {
  WriteThrough(driver, Write(kAreaM, 10, 1, Bytes({1})));
  // 10 / 8 selects byte 1 and 10 % 8 selects bit 2, hence 1 << 2 = 0x04.
  EXPECT_EQ(driver.mirror.bytes[AreaStart(kAreaM) + 1], 0x04) << "M10 is bit 2 of byte 1";

  WriteThrough(driver, Write(kAreaD, 3, 1, Bytes({0x34, 0x12})));
  // Unit 3 of a 16-bit area starts at byte 3 x 2 = 6, with its low byte first.
  EXPECT_EQ(driver.mirror.bytes[AreaStart(kAreaD) + 6], 0x34);
  EXPECT_EQ(driver.mirror.bytes[AreaStart(kAreaD) + 7], 0x12);

  // Counter 55 is the last CV32 unit, so its four bytes must be the last four of the whole mirror.
  // The count is 2 because CV32 counts 16-bit halves.
  WriteThrough(driver, Write(kAreaCV32, 55, 2, Bytes({0x01, 0x02, 0x03, 0x04})));
  const uint8_t* last = driver.mirror.bytes + kMirrorBytes - 4;
  EXPECT_EQ(Hex(QByteArray(reinterpret_cast<const char*>(last), 4)), "01 02 03 04");

  // All seven bytes written above are nonzero, so counting the nonzero bytes of the whole mirror
  // exposes a stray write anywhere else.
  int changed = 0;
  for (uint8_t byte : driver.mirror.bytes) changed += byte != 0;
  EXPECT_EQ(changed, 1 + 2 + 4);
}

TEST_F(MirrorPacking, AccessorsRefuseUnitsOutsideTheirArea) {
  // D holds units 0 to 7999, so 8000 is the first index past its end; 56 for CV32 and 256 for C
  // below are the same boundary.
  EXPECT_EQ(driver.mirror.UnitBytes(kAreaD, 8000), nullptr);
  EXPECT_EQ(driver.mirror.UnitBytes(kAreaCV32, 56), nullptr);
  EXPECT_EQ(driver.mirror.BitByte(kAreaM, -1), nullptr);
  EXPECT_EQ(driver.mirror.BitByte(kAreaC, 256), nullptr);
  EXPECT_EQ(driver.mirror.UnitBytes(kAreaM, 0), nullptr) << "a bit area has no value units";
  EXPECT_EQ(driver.mirror.AreaByte(12, 0), nullptr);
}

// --- FindOrCreateItem -----------------------------------------------------------------------

using FindOrCreateItemTest = DriverTest;

// The return value is a position in DataItemList. Repeating a key must return the old position and
// leave the list size alone.
TEST_F(FindOrCreateItemTest, CreatesOnceAndAppendsInCreationOrder) {
  EXPECT_EQ(FindOrCreateItem(driver, 1, kAreaD, 50), 0);
  EXPECT_EQ(FindOrCreateItem(driver, 1, kAreaD, 50), 0);
  EXPECT_EQ(driver.DataItemList.size(), 1);
  EXPECT_EQ(FindOrCreateItem(driver, 2, kAreaD, 50), 1) << "station is part of the key";
  EXPECT_EQ(FindOrCreateItem(driver, 1, kAreaSD, 50), 2) << "area is part of the key";
  EXPECT_EQ(FindOrCreateItem(driver, 1, kAreaD, 51), 3) << "address is part of the key";
  ASSERT_EQ(driver.DataItemList.size(), 4);

  const DataItem& item = driver.DataItemList[1];
  EXPECT_EQ(item.station, 2);
  EXPECT_EQ(item.areaType, kAreaD);
  EXPECT_EQ(item.address, 50);
  // A new item starts with four zero bytes even in a 16-bit area such as D; a later write replaces
  // them with a value of the unit's own width.
  EXPECT_EQ(Hex(item.value), "00 00 00 00");
}

TEST_F(FindOrCreateItemTest, IndexStaysInStepWithTheList) {
  // The address alone makes each key unique, so item n must land at position n, while n % 7
  // spreads the items over seven stations.
  for (int n = 0; n < 3000; ++n) FindOrCreateItem(driver, n % 7, kAreaD, n);
  ASSERT_EQ(driver.DataItemList.size(), 3000);
  EXPECT_EQ(driver.dataItemIndex.size(), 3000u);
  for (int n = 0; n < 3000; n += 97) {
    const int index = FindOrCreateItem(driver, n % 7, kAreaD, n);
    ASSERT_EQ(index, n);
    EXPECT_EQ(driver.DataItemList[index].address, n);
    EXPECT_EQ(driver.DataItemList[index].station, n % 7);
  }
  // The sampled lookups above must have found existing items, not appended new ones.
  EXPECT_EQ(driver.DataItemList.size(), 3000);
}

// --- WriteThrough, mirror form --------------------------------------------------------------

using WriteThroughMirror = DriverTest;

TEST_F(WriteThroughMirror, OnlyTheByteOneSetsABitAndUnitsWithoutDataKeepTheirValue) {
  // All five bits are set first, so a cleared bit can be told from one that was never set.
  for (int unit = 20; unit < 25; ++unit) WriteThrough(driver, Write(kAreaS, unit, 1, Bytes({1})));
  // Five units share four data bytes: S20 takes 1, S21 takes 0xFF, S22 takes 0, S23 takes 2, and
  // S24 has none left.
  WriteThrough(driver, Write(kAreaS, 20, 5, Bytes({1, 0xFF, 0, 2})));
  EXPECT_TRUE(MirrorBit(driver, kAreaS, 20));
  EXPECT_FALSE(MirrorBit(driver, kAreaS, 21)) << "0xFF clears";
  EXPECT_FALSE(MirrorBit(driver, kAreaS, 22));
  EXPECT_FALSE(MirrorBit(driver, kAreaS, 23)) << "2 clears";
  EXPECT_TRUE(MirrorBit(driver, kAreaS, 24)) << "no data byte: unchanged";
}

TEST_F(WriteThroughMirror, ValueUnitsNeedAllTheirBytes) {
  // The preset lets the test tell a unit left alone from a unit overwritten with zero.
  SetMirrorValue(driver, kAreaTV, 1, 0xBEEF);
  // TV0 takes the first two bytes. TV1 has just 0x78 left, half a value, and must be skipped
  // whole, not half written.
  WriteThrough(driver, Write(kAreaTV, 0, 2, Bytes({0x34, 0x12, 0x78})));
  EXPECT_EQ(MirrorValue(driver, kAreaTV, 0), 0x1234u);
  EXPECT_EQ(MirrorValue(driver, kAreaTV, 1), 0xBEEFu);

  // CV32 counts halves: three halves are one value, and six bytes fill only one value.
  WriteThrough(driver, Write(kAreaCV32, 0, 3, Bytes({1, 0, 2, 0, 9, 9, 9, 9})));
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 0), 0x00020001u);
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 1), 0u);
  // The address counts counters while the count is in halves: four halves from counter 1 name
  // counters 1 and 2. Six bytes fill counter 1 and leave counter 2 two bytes short.
  WriteThrough(driver, Write(kAreaCV32, 1, 4, Bytes({4, 3, 2, 1, 5, 5})));
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 1), 0x01020304u);
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 2), 0u);
}

TEST_F(WriteThroughMirror, IgnoresTheStationAndUnknownAreas) {
  // The mirror keeps one value per unit for all stations, so the later write from station 9
  // replaces the one from station 5.
  WriteThrough(driver, Write(kAreaD, 0, 1, Bytes({7, 0}), 5));
  WriteThrough(driver, Write(kAreaD, 0, 1, Bytes({8, 0}), 9));
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 8u);
  EXPECT_TRUE(driver.DataItemList.isEmpty());

  // A second driver starts with an empty mirror, so D0 written above cannot disturb the all-zero
  // check.
  Zerin_RK27_Series other;
  other.settings = &info;
  for (int areaType : {12, -1, 1000})
    WriteThrough(other, Write(areaType, 0, 4, Bytes({1, 1, 1, 1, 1, 1, 1, 1})));
  EXPECT_TRUE(MirrorIsZero(other));
}

// --- WriteThrough, DataItem form ------------------------------------------------------------

using WriteThroughItems = ItemStoreTest;

TEST_F(WriteThroughItems, ValueUnitsWithoutDataCreateNoItem) {
  // Five bytes cover D10 and D11 and half of D12. Unlike a bit group, a value unit without its
  // full data gets no item at all.
  WriteThrough(driver, Write(kAreaD, 10, 3, Bytes({0x34, 0x12, 0x78, 0x56, 0x01}), 3));
  EXPECT_EQ(driver.DataItemList.size(), 2);
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 10)), "34 12");
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 11)), "78 56");
  EXPECT_FALSE(ItemValue(driver, 3, kAreaD, 12));

  WriteThrough(driver, Write(kAreaCV32, 0, 2, Bytes({1, 0, 2, 0}), 3));
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaCV32, 0)), "01 00 02 00");
  EXPECT_TRUE(MirrorIsZero(driver)) << "the mirror is not the selected store";
}

TEST_F(WriteThroughItems, BitsChangeOneBitOfTheirGroupsSingleByte) {
  // Bits are stored per group of eight under the address of the group's first bit, so M5 is found
  // at address 0 as 1 << 5 = 0x20. The first bit write also shortens the new item's four zero
  // bytes to one.
  WriteThrough(driver, Write(kAreaM, 5, 1, Bytes({1}), 2));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 0)), "20");
  // This write crosses a group border. M7 adds 0x80 to the 0x20 already there, giving A0, and M8
  // becomes bit 0 of the group at address 8.
  WriteThrough(driver, Write(kAreaM, 7, 3, Bytes({1, 1}), 2));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 0)), "A0");
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 8)), "01");
  // M9 had no data byte: its group's item exists already and keeps its value.
  EXPECT_EQ(driver.DataItemList.size(), 2);

  // A group seen for the first time without data is still created, with its zero value.
  WriteThrough(driver, Write(kAreaM, 16, 1, QByteArray(), 2));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 16)), "00 00 00 00");
}

TEST_F(WriteThroughItems, AnEmptiedItemTakesNoBit) {
  // The item exists but holds no byte. A bit write must neither index into the empty value nor
  // make it grow.
  driver.DataItemList[FindOrCreateItem(driver, 1, kAreaY, 0)].value.clear();
  WriteThrough(driver, Write(kAreaY, 1, 1, Bytes({1})));
  EXPECT_TRUE(ItemValue(driver, 1, kAreaY, 0)->isEmpty());
}

TEST_F(WriteThroughItems, SwitchingTheStoreKeepsBothStoresValues) {
  // The store is chosen anew at each WriteThrough from info.perVarStation, so changing the setting
  // between calls redirects the next write and moves no values.
  WriteThrough(driver, Write(kAreaD, 0, 1, Bytes({1, 0})));
  info.perVarStation = 0;
  WriteThrough(driver, Write(kAreaD, 0, 1, Bytes({2, 0})));
  info.perVarStation = 1;
  EXPECT_EQ(Hex(*ItemValue(driver, 1, kAreaD, 0)), "01 00");
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 2u);
}

// --- Units beyond the end of an area, both stores -------------------------------------------

using WriteThroughEitherStore = DriverTest;

// A write stops at its area's ends, whatever its address and count: the units inside get their
// values in either store, the neighbouring area stays untouched, and no item is made outside.
TEST_F(WriteThroughEitherStore, StaysInsideTheArea) {
  // The neighbour is the area an overrun would reach: the following one for writes past the end,
  // the preceding one for writes before the start. CV32 is the last area, so its rows check CV.
  // Item counts follow the grouping: M7998 and M7999 share the group at 7992 and make one item,
  // while the 256 bits of X make 32. With D-2, two units consume the first four data bytes, so D0
  // receives the 1.
  const struct {
    VarInfo write;
    std::vector<std::pair<int, uint32_t>> units;  // unit, value
    int neighbour;                                // an area the write must leave alone
    int items;                                    // items the item store ends with
  } table[] = {
      {Write(kAreaD, 7999, 5, QByteArray(10, '\x11')), {{7999, 0x1111}}, kAreaSD, 1},
      {Write(kAreaM, 7998, 5, QByteArray(5, '\x01')), {{7998, 1}, {7999, 1}}, kAreaSM, 1},
      {Write(kAreaCV32, 54, 8, QByteArray(16, '\x22')),
       {{54, 0x22222222}, {55, 0x22222222}},
       kAreaCV,
       2},
      // A unit before the area's start is skipped; later units still take their own data bytes.
      {Write(kAreaD, -2, 4, Bytes({9, 9, 9, 9, 1, 0, 2, 0})), {{0, 1}, {1, 2}}, kAreaC, 2},
      {Write(kAreaCV32, -3, 10, QByteArray(20, '\x01')),
       {{0, 0x01010101}, {1, 0x01010101}},
       kAreaCV,
       2},
      // A huge count costs no more than the area; bits without data still make their group's item.
      {Write(kAreaX, 0, 2000000000, Bytes({1})), {{0, 1}}, kAreaY, 32},
      {Write(kAreaC, 250, 2000000000, QByteArray()), {}, kAreaD, 1},
      {Write(kAreaCV, 0, 2000000000, QByteArray(400, '\x33')), {{199, 0x3333}}, kAreaCV32, 200},
  };
  // The whole table runs once per store, because both must agree on which units lie inside the
  // area.
  for (int perVarStation : {0, 1}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message()
                   << (perVarStation ? "items: " : "mirror: ") << kAreas[row.write.areaType].name
                   << row.write.address << " count " << row.write.count);
      // A new driver for each row keeps values and items of earlier rows out of the counts below.
      Zerin_RK27_Series fresh;
      fresh.settings = &info;
      info.perVarStation = perVarStation;
      WriteThrough(fresh, row.write);
      // Reading with station 1 matches the default station of Write; the mirror form ignores it.
      for (const auto& [unit, value] : row.units)
        EXPECT_EQ(StoredUnit(fresh, 1, row.write.areaType, unit), value) << "unit " << unit;
      if (perVarStation) {
        EXPECT_EQ(fresh.DataItemList.size(), row.items);
        for (const DataItem& item : fresh.DataItemList) {
          EXPECT_EQ(item.areaType, row.write.areaType);
          EXPECT_GE(item.address, 0);
          EXPECT_LT(item.address, kAreas[row.write.areaType].units);
        }
      } else {
        // The bytes from the neighbour's start up to the start of the next area are its whole
        // buffer. For CV32 as neighbour this reads entry 12 of kAreaOffsets, one past the last
        // area's own.
        EXPECT_TRUE(std::all_of(fresh.mirror.bytes + AreaStart(row.neighbour),
                                fresh.mirror.bytes + AreaStart(row.neighbour + 1),
                                [](uint8_t byte) { return byte == 0; }));
      }
    }
  }
}

}  // namespace
}  // namespace rk27::test
