// The host's reads and writes of register values: GetRegisterData and SetRegisterData.
#include "driver/unit/mirror_test_support.h"

namespace rk27::test {
namespace {

// Calls the two exports' internals with texts instead of pointers.
class RegisterAccess : public DriverTest {
 protected:
  int Get(unsigned int areaType, const char* text, QByteArray& out, int count, int station = 1) {
    const QString address = QString::fromLatin1(text);
    return GetRegisterData(driver, areaType, &address, station, &out, count);
  }
  QByteArray Read(unsigned int areaType, const char* text, int count, int station = 1) {
    QByteArray out;
    EXPECT_EQ(Get(areaType, text, out, count, station), 1);
    return out;
  }
  int Set(int areaType, const char* text, const QByteArray& data, int count, int station = 1) {
    const QString name = QString::fromLatin1(IsArea(areaType) ? kAreas[areaType].name : "");
    const QString address = QString::fromLatin1(text);
    return SetRegisterData(driver, &name, areaType, &address, station, &data, count, 21, 22);
  }
  const VarInfo& Queued(int i) { return driver.WriteVarList.at(i); }
};

class RegisterAccessItems : public RegisterAccess {
 protected:
  RegisterAccessItems() { info.perVarStation = 1; }
};

// --- GetRegisterData ------------------------------------------------------------------------

TEST_F(RegisterAccess, ReadsValuesLeastSignificantByteFirst) {
  SetMirrorValue(driver, kAreaD, 100, 0x1234);
  SetMirrorValue(driver, kAreaD, 101, 0x5678);
  EXPECT_EQ(Hex(Read(kAreaD, "100", 2)), "34 12 78 56");
  EXPECT_EQ(Hex(Read(kAreaSD, "8511", 1)), "00 00") << "everything reads 0 before any reply";
}

TEST_F(RegisterAccess, TheOutputArrayGrowsButNeverShrinks) {
  SetMirrorValue(driver, kAreaTV, 0, 0xA1A2);
  QByteArray out(10, '\x77');
  ASSERT_EQ(Get(kAreaTV, "0", out, 2), 1);
  EXPECT_EQ(Hex(out), "A2 A1 00 00 77 77 77 77 77 77");

  QByteArray bits;
  ASSERT_EQ(Get(kAreaS, "0", bits, 5), 1);
  EXPECT_EQ(bits.size(), 5);
}

TEST_F(RegisterAccess, Cv32CountsHalves) {
  SetMirrorValue(driver, kAreaCV32, 0, 0x04030201);
  EXPECT_EQ(Hex(Read(kAreaCV32, "200", 1)), "");
  EXPECT_EQ(Hex(Read(kAreaCV32, "200", 2)), "01 02 03 04");
  EXPECT_EQ(Hex(Read(kAreaCV32, "200", 3)), "01 02 03 04");
  EXPECT_EQ(Hex(Read(kAreaCV, "199", 1)), "00 00") << "CV is numbered apart from CV32";
}

TEST_F(RegisterAccess, BitsAreOneOutputBytePerBit) {
  driver.mirror.bytes[AreaStart(kAreaY) + 1] = 0x80;  // Y17 (octal)
  driver.mirror.bytes[AreaStart(kAreaY) + 2] = 0x02;  // Y21
  EXPECT_EQ(Hex(Read(kAreaY, "17", 3)), "01 00 01");
}

TEST_F(RegisterAccess, InvalidAddressesAndUnknownAreas) {
  QByteArray out = Bytes({9, 9});
  EXPECT_EQ(Get(kAreaSM, "7999", out, 1), 0);
  EXPECT_EQ(Get(kAreaD, "-5", out, 1), 0);
  EXPECT_EQ(Get(12, "5", out, 4), 0);
  EXPECT_EQ(Get(0xFFFFFFFFu, "5", out, 4), 0);
  EXPECT_EQ(Get(kAreaD, "0", out, 0), 1);
  EXPECT_EQ(Get(kAreaD, "0", out, -3), 1);
  EXPECT_EQ(Hex(out), "09 09");
}

TEST_F(RegisterAccess, TheMirrorIgnoresTheStation) {
  SetMirrorValue(driver, kAreaD, 5, 0x0102);
  EXPECT_EQ(Read(kAreaD, "5", 1, 1), Read(kAreaD, "5", 1, 9));
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

TEST_F(RegisterAccess, NullArgumentsAndMissingSettings) {
  SetMirrorValue(driver, kAreaD, 0, 0x0102);
  QByteArray out = Bytes({5});
  EXPECT_EQ(GetRegisterData(driver, kAreaD, nullptr, 1, &out, 1), 0) << "null text names no unit";
  EXPECT_EQ(Hex(out), "05");
  const QString address = QString::fromLatin1("0");
  EXPECT_EQ(GetRegisterData(driver, kAreaD, &address, 1, nullptr, 1), 0) << "nowhere to copy to";
  EXPECT_EQ(GetRegisterData(driver, kAreaCV32, nullptr, 1, nullptr, 2), 0);

  driver.settings = nullptr;
  QByteArray untouched = Bytes({5});
  EXPECT_EQ(GetRegisterData(driver, kAreaD, &address, 1, &untouched, 1), 0);
  EXPECT_EQ(Hex(untouched), "05");
}

TEST_F(RegisterAccessItems, ReadingCreatesTheItemsOfUnseenUnits) {
  EXPECT_EQ(Hex(Read(kAreaD, "50", 1, 2)), "00 00");
  EXPECT_EQ(driver.DataItemList.size(), 1);
  EXPECT_TRUE(ItemValue(driver, 2, kAreaD, 50));
  Read(kAreaD, "50", 1, 2);
  EXPECT_EQ(driver.DataItemList.size(), 1);

  // Eight bits share one group item.
  driver.DataItemList[FindOrCreateItem(driver, 2, kAreaT, 8)].value = Bytes({0x81});
  EXPECT_EQ(Hex(Read(kAreaT, "7", 10, 2)), "00 01 00 00 00 00 00 00 01 00");
  EXPECT_EQ(driver.DataItemList.size(), 4);
}

TEST_F(RegisterAccessItems, ShortItemValuesReadAsZero) {
  driver.DataItemList[FindOrCreateItem(driver, 1, kAreaD, 0)].value = Bytes({0x11});
  driver.DataItemList[FindOrCreateItem(driver, 1, kAreaCV32, 0)].value = Bytes({1, 2, 3});
  driver.DataItemList[FindOrCreateItem(driver, 1, kAreaM, 0)].value.clear();
  EXPECT_EQ(Hex(Read(kAreaD, "0", 1)), "00 00");
  EXPECT_EQ(Hex(Read(kAreaCV32, "200", 2)), "00 00 00 00");
  EXPECT_EQ(Hex(Read(kAreaM, "0", 1)), "00");
}

// A range not wholly inside its area, or an area outside 0-11, is refused whole by every path in
// either store: result 0, the output array, the mirror, the items and the write list as they
// were. A range that ends on its area's last unit, or an empty one inside the area, is served.
TEST_F(RegisterAccess, RangesNotWhollyInsideTheirAreaAreRefused) {
  const struct {
    unsigned int areaType;
    const char* text;
    int count;
    int result;
  } table[] = {
      {kAreaD, "9000", 1, 0},
      {kAreaD, "7999", 4, 0},
      {kAreaD, "7999", 1, 1},
      {kAreaD, "0", 2000000000, 0},
      {kAreaD, "8000", 0, 0},
      {kAreaD, "7999", 0, 1},
      {kAreaCV32, "254", 4, 1},
      {kAreaCV32, "254", 5, 0},  // the fifth half belongs to the 57th counter
      {kAreaCV32, "256", 2, 0},
      {kAreaM, "9000", 5, 0},
      {kAreaC, "250", 6, 1},
      {kAreaC, "250", 7, 0},
      {kAreaY, "370", 9, 0},  // octal 370 = 248
      {12, "5", 4, 0},
      {0xFFFFFFFFu, "5", 1, 0},
  };
  for (int perVarStation : {0, 1}) {
    for (int linkMode : {0, kLinkModeDevice}) {
      for (const auto& row : table) {
        SCOPED_TRACE(testing::Message()
                     << (perVarStation ? "items, " : "mirror, ") << "linkMode " << linkMode
                     << ", area " << row.areaType << " " << row.text << " count " << row.count);
        driver.mirror = RegisterMirror();
        driver.DataItemList.clear();
        driver.dataItemIndex.clear();
        driver.WriteVarList.clear();
        info.perVarStation = perVarStation;
        info.linkMode = linkMode;
        QByteArray out = Bytes({9, 9});
        EXPECT_EQ(Get(row.areaType, row.text, out, row.count), row.result);
        if (!row.result) {
          EXPECT_EQ(Hex(out), "09 09");
          EXPECT_TRUE(driver.DataItemList.isEmpty());
        }
        const QByteArray ones(2 * std::min(row.count, 32), '\1');
        EXPECT_EQ(Set(static_cast<int>(row.areaType), row.text, ones, row.count), row.result);
        if (!row.result) {
          EXPECT_TRUE(MirrorIsZero(driver));
          EXPECT_TRUE(driver.DataItemList.isEmpty());
          EXPECT_TRUE(driver.WriteVarList.isEmpty());
        }
      }
    }
  }
}

// --- SetRegisterData, mirror-only path ------------------------------------------------------

TEST_F(RegisterAccess, MirrorPathWritesAtOnceAndQueuesNothing) {
  EXPECT_EQ(Set(kAreaD, "100", Bytes({0x34, 0x12, 0x78, 0x56}), 2), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 100), 0x1234u);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 101), 0x5678u);

  EXPECT_EQ(Set(kAreaCV32, "200", Bytes({1, 0, 2, 0}), 2), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 0), 0x00020001u);

  EXPECT_EQ(Set(kAreaY, "0", Bytes({1}), 1), 1);
  EXPECT_TRUE(MirrorBit(driver, kAreaY, 0));
  EXPECT_EQ(Set(kAreaY, "0", Bytes({0xFF}), 1), 1);
  EXPECT_FALSE(MirrorBit(driver, kAreaY, 0)) << "only 1 sets a bit";

  EXPECT_TRUE(driver.WriteVarList.isEmpty());
}

TEST_F(RegisterAccess, InvalidAddressZeroCountAndMissingSettingsChangeNothing) {
  EXPECT_EQ(Set(kAreaSM, "7999", Bytes({1}), 1), 0);
  EXPECT_EQ(Set(kAreaD, "0", Bytes({1, 1}), 0), 1);
  info.linkMode = kLinkModeDevice;
  EXPECT_EQ(Set(kAreaCV32, "199", Bytes({1, 1}), 1), 0);
  EXPECT_EQ(Set(kAreaD, "0", Bytes({1, 1}), 0), 1);
  EXPECT_EQ(Set(kAreaD, "0", Bytes({1, 1}), -1), 1);
  EXPECT_EQ(Set(12, "0", Bytes({1, 1}), 1), 0);
  driver.settings = nullptr;
  EXPECT_EQ(Set(kAreaD, "0", Bytes({1, 1}), 1), 0);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());
  EXPECT_TRUE(MirrorIsZero(driver));
}

TEST_F(RegisterAccess, NullArgumentsReadAsEmpty) {
  SetMirrorValue(driver, kAreaD, 0, 0x0102);
  EXPECT_EQ(SetRegisterData(driver, nullptr, kAreaD, nullptr, 1, nullptr, 1, 0, 0), 0)
      << "null text names no unit";
  const QString address = QString::fromLatin1("0");
  EXPECT_EQ(SetRegisterData(driver, nullptr, kAreaD, &address, 1, nullptr, 1, 0, 0), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 0x0102u) << "no data: the unit keeps its value";

  info.linkMode = kLinkModeDevice;
  const QByteArray data = Bytes({0x34, 0x12});
  EXPECT_EQ(SetRegisterData(driver, nullptr, kAreaD, &address, 1, &data, 1, 0, 0), 1);
  ASSERT_EQ(driver.WriteVarList.size(), 1);
  EXPECT_TRUE(Queued(0).areaName.isEmpty());
}

TEST_F(RegisterAccessItems, MirrorPathWritesTheStationsItems) {
  EXPECT_EQ(Set(kAreaM, "5", Bytes({1}), 1, 2), 1);
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 0)), "20");
  EXPECT_EQ(Hex(Read(kAreaM, "5", 1, 2)), "01");
  EXPECT_EQ(Hex(Read(kAreaM, "5", 1, 3)), "00");
  EXPECT_TRUE(MirrorIsZero(driver));
}

// --- SetRegisterData, device path -----------------------------------------------------------

class DevicePath : public RegisterAccess {
 protected:
  DevicePath() {
    info.linkMode = kLinkModeDevice;
    info.relayMode = 3;
    info.linkId = 4;
    info.defaultStation = 6;
  }
};

TEST_F(DevicePath, WordWritesAreCutIntoBlocks) {
  QByteArray data;
  for (int i = 0; i < 140; ++i) data.append(static_cast<char>(i + 1));
  EXPECT_EQ(Set(kAreaD, "0", data, 70, 9), 1);
  ASSERT_EQ(driver.WriteVarList.size(), 3);

  const int addresses[] = {0, 32, 64};
  const int counts[] = {32, 32, 6};
  for (int b = 0; b < 3; ++b) {
    const VarInfo& var = Queued(b);
    EXPECT_EQ(var.address, addresses[b]);
    EXPECT_EQ(var.count, counts[b]);
    EXPECT_EQ(var.data, data.mid(64 * b, 2 * counts[b])) << "block " << b;
    EXPECT_EQ(var.kind, 1);
    EXPECT_EQ(var.ownerId, 21);
    EXPECT_EQ(var.itemId, 22);
    EXPECT_EQ(var.relayFlag, 3);
    EXPECT_EQ(var.linkId, 4);
    EXPECT_EQ(var.station, 6) << "perVarStation 0: the default station";
    EXPECT_EQ(var.areaType, kAreaD);
    EXPECT_EQ(var.areaName, QString::fromLatin1("D"));
    EXPECT_EQ(var.addrText, QString::fromLatin1("0"));
    EXPECT_EQ(var.param1 | var.param2, 0);
  }
  EXPECT_TRUE(MirrorIsZero(driver));
}

TEST_F(DevicePath, BitWritesGoOneByOne) {
  info.perVarStation = 1;
  EXPECT_EQ(Set(kAreaM, "10", Bytes({1, 0, 7}), 3, 9), 1);
  ASSERT_EQ(driver.WriteVarList.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Queued(i).address, 10 + i);
    EXPECT_EQ(Queued(i).count, 1);
    EXPECT_EQ(Queued(i).station, 9);
  }
  EXPECT_EQ(Hex(Queued(0).data), "01");
  EXPECT_EQ(Hex(Queued(1).data), "00");
  EXPECT_EQ(Hex(Queued(2).data), "07");
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

// Data shorter than count needs (a byte per bit, two per 16-bit unit or CV32 half) is refused
// whole: queuing the rest with zeros would clear bits and registers nobody asked to change.
TEST_F(DevicePath, DataShorterThanTheCountIsRefusedWhole) {
  const struct {
    int areaType;
    const char* text;
    QByteArray data;
    int count;
  } table[] = {
      {kAreaM, "10", Bytes({1, 0}), 3},        {kAreaY, "0", QByteArray(), 1},
      {kAreaD, "7", Bytes({0x34}), 1},         {kAreaD, "0", QByteArray(100, 1), 70},
      {kAreaCV32, "200", Bytes({1, 0, 0}), 2}, {kAreaTV, "3", Bytes({1, 2, 3}), 2},
  };
  driver.exchangeFailed = true;  // where a queued value would also reach the mirror at once
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << kAreas[row.areaType].name << row.text << " count "
                                    << row.count << ", " << row.data.size() << " bytes");
    EXPECT_EQ(Set(row.areaType, row.text, row.data, row.count), 0);
    EXPECT_TRUE(driver.WriteVarList.isEmpty());
    EXPECT_TRUE(MirrorIsZero(driver));
  }
}

// A write is reported as taken only when every piece of it was queued; a piece that found no
// room in WriteVarList is not written through either.
TEST_F(DevicePath, AWriteThatDidNotAllFitReportsZero) {
  const struct {
    const char* what;
    int writes;     // queued before
    int onceReads;  // queued before
    int areaType;
    const char* text;
    QByteArray data;
    int count;
    int result;
    int queued;  // new entries
  } table[] = {
      {"one place for three bits", 254, 0, kAreaM, "0", Bytes({1, 1, 1}), 3, 0, 1},
      {"no place for a word", 255, 0, kAreaD, "0", Bytes({1, 0}), 1, 0, 0},
      {"a full one-shot backlog", 1, 255, kAreaD, "0", Bytes({1, 0}), 1, 1, 1},
  };
  driver.exchangeFailed = true;
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.WriteVarList.clear();
    driver.OnceReadVarList.clear();
    driver.mirror = RegisterMirror();
    for (int i = 0; i < row.writes; ++i)
      driver.WriteVarList.append(MakeVar("D", kAreaD, 1000 + i, 1));
    for (int i = 0; i < row.onceReads; ++i)
      driver.OnceReadVarList.append(MakeVar("D", kAreaD, i, 1));
    EXPECT_EQ(Set(row.areaType, row.text, row.data, row.count), row.result);
    EXPECT_EQ(driver.WriteVarList.size(), row.writes + row.queued);
    if (row.areaType == kAreaM) {
      EXPECT_TRUE(MirrorBit(driver, kAreaM, 0)) << "the queued piece is written through";
      EXPECT_FALSE(MirrorBit(driver, kAreaM, 1)) << "a dropped piece is not";
    }
  }
}

// X holds the PLC's inputs: a write to it is refused on either path, whatever its count, and
// neither queued nor written.
TEST_F(RegisterAccess, XIsRefusedOnEveryPath) {
  for (int linkMode : {0, kLinkModeDevice}) {
    for (bool failed : {false, true}) {
      for (int count : {1, 0, 8}) {
        SCOPED_TRACE(testing::Message() << "linkMode " << linkMode << (failed ? ", failing" : "")
                                        << ", count " << count);
        info.linkMode = linkMode;
        driver.exchangeFailed = failed;
        EXPECT_EQ(Set(kAreaX, "0", QByteArray(8, '\1'), count), 0);
        EXPECT_TRUE(driver.WriteVarList.isEmpty());
        EXPECT_TRUE(MirrorIsZero(driver));
      }
    }
  }
}

TEST_F(DevicePath, WritesThroughOnlyWhileExchangesFail) {
  Set(kAreaD, "7", Bytes({0x34, 0x12}), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 7), 0u) << "it arrives when its frame is built";
  driver.exchangeFailed = true;
  Set(kAreaD, "8", Bytes({0x78, 0x56}), 1);
  Set(kAreaY, "1", Bytes({1}), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 8), 0x5678u);
  EXPECT_TRUE(MirrorBit(driver, kAreaY, 1));
  EXPECT_EQ(driver.WriteVarList.size(), 3);
}

// CV32 counts 16-bit halves: its blocks hold whole counters (an even number of halves, at most
// blockSize, at least 2), and each starts at the counter after the block before.
TEST_F(DevicePath, Cv32BlocksHoldWholeCountersAndFollowEachOther) {
  const struct {
    int blockSize;
    int halves;
    std::vector<std::pair<int, int>> blocks;  // counter, halves
  } table[] = {
      {4, 6, {{0, 4}, {2, 2}}},
      {3, 6, {{0, 2}, {1, 2}, {2, 2}}},
      {1, 4, {{0, 2}, {1, 2}}},
      {2, 5, {{0, 2}, {1, 2}, {2, 1}}},
  };
  driver.exchangeFailed = true;  // each block reaches the mirror at once
  const QByteArray counters = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message()
                 << "blockSize " << row.blockSize << ", " << row.halves << " halves");
    driver.WriteVarList.clear();
    driver.mirror = RegisterMirror();
    info.blockSize = row.blockSize;
    ASSERT_EQ(Set(kAreaCV32, "200", counters.left(2 * row.halves), row.halves), 1);
    std::vector<std::pair<int, int>> blocks;
    for (const VarInfo& var : driver.WriteVarList) {
      blocks.emplace_back(var.address, var.count);
      EXPECT_EQ(var.data, counters.mid(4 * var.address, 2 * var.count));
    }
    EXPECT_EQ(blocks, row.blocks);
    EXPECT_EQ(MirrorValue(driver, kAreaCV32, 1), 2u);
    EXPECT_EQ(MirrorValue(driver, kAreaCV32, 3), 0u);
  }
}

TEST_F(DevicePath, ABlockSizeOfZeroRefusesValueWrites) {
  for (int blockSize : {0, -1}) {
    info.blockSize = blockSize;
    EXPECT_EQ(Set(kAreaD, "0", Bytes({1, 0}), 1), 0);
    EXPECT_EQ(Set(kAreaCV32, "200", Bytes({1, 0, 0, 0}), 2), 0);
    EXPECT_EQ(Set(kAreaM, "0", Bytes({1}), 1), 1) << "bits are not cut into blocks";
  }
  EXPECT_EQ(driver.WriteVarList.size(), 2);
}

// A write that runs past its area's end is refused whole: nothing of it is queued or written.
TEST_F(DevicePath, AWriteBeyondTheAreaIsNotQueuedInPart) {
  EXPECT_EQ(Set(kAreaD, "7990", QByteArray(40, '\x11'), 20), 0);
  EXPECT_EQ(Set(kAreaM, "7998", Bytes({1, 1, 1, 1, 1}), 5), 0);
  EXPECT_EQ(Set(kAreaCV32, "254", QByteArray(8, '\x33'), 2000000000), 0);
  EXPECT_EQ(Set(kAreaD, "0", QByteArray(16000, '\x44'), 2000000000), 0);
  driver.exchangeFailed = true;
  EXPECT_EQ(Set(kAreaD, "7999", QByteArray(10, '\x22'), 5), 0);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());
  EXPECT_TRUE(MirrorIsZero(driver));

  EXPECT_EQ(Set(kAreaD, "7990", QByteArray(20, '\x11'), 10), 1) << "up to the last unit";
  EXPECT_EQ(driver.WriteVarList.size(), 1);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 7999), 0x1111u);
}

}  // namespace
}  // namespace rk27::test
