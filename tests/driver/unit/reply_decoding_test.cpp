// Checking a reply against the pending frame and decoding its payload into the store.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/unit/mirror_test_support.h"

namespace rk27::test {
namespace {

// Puts a read frame for `var` on FrameList with its payload from byte 3 on; the frame's station
// and function code are those ReadReply answers with.
void Pending(Zerin_RK27_Series& driver, const VarInfo& var, int dataLen) {
  FrameInfo frame;
  frame.bytes = Bytes({0x01, 0x03});
  frame.var = var;
  frame.dataOffset = 3;
  frame.dataLen = dataLen;
  frame.replyLength = 3 + dataLen + 2;
  driver.FrameList.clear();
  driver.FrameList.append(frame);
}

// A read reply from station 1 around `payload`, CRC included.
QByteArray ReadReply(const QByteArray& payload) {
  QByteArray reply = Bytes({0x01, 0x03, payload.size()});
  reply.append(payload);
  return WithCrc(reply);
}

// --- DecodeReply, both stores ---------------------------------------------------------------

using DecodeMirror = DriverTest;
using DecodeItems = ItemStoreTest;
using DecodeEitherStore = DriverTest;

constexpr uint32_t kPreset = 0xBEEF;

// What one reply leaves in either store, read back directly: the units it carries, and those whose
// bytes did not arrive, which keep their value in the mirror and leave an empty item.
TEST_F(DecodeEitherStore, FillsItAlike) {
  const struct {
    const char* what;
    VarInfo read;
    int dataLen;
    QByteArray reply;
    std::vector<std::pair<int, uint32_t>> units;  // unit, value
    std::vector<int> lost;                        // preset to kPreset before the reply
    int otherArea;                                // an area the reply must leave alone
  } table[] = {
      {"words most significant byte first",
       MakeVar("D", kAreaD, 100, 2),
       4,
       ReadReply(Bytes({0x12, 0x34, 0x56, 0x78})),
       {{100, 0x1234}, {101, 0x5678}},
       {},
       kAreaSD},
      {"CV32 less significant half first",
       MakeVar("CV32", kAreaCV32, 3, 2),
       4,
       ReadReply(Bytes({0x00, 0x01, 0x00, 0x02})),
       {{3, 0x00020001}},
       {},
       kAreaCV},
      {"bit bytes whole, eight units each",
       MakeVar("M", kAreaM, 0, 1),
       1,
       ReadReply(Bytes({0x05})),
       {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {7, 0}},
       {},
       kAreaSM},
      {"a reply cut short",
       MakeVar("D", kAreaD, 0, 3),
       6,
       Bytes({0x01, 0x03, 0x06, 0x12, 0x34, 0x56}),
       {{0, 0x1234}},
       {1, 2},
       kAreaSD},
      {"units beyond the end of D",
       MakeVar("D", kAreaD, 7999, 5),
       10,
       ReadReply(QByteArray(10, '\x11')),
       {{7999, 0x1111}},
       {},
       kAreaSD},
      {"bytes beyond the end of M",
       MakeVar("M", kAreaM, 7992, 3),
       3,
       ReadReply(Bytes({0x0F, 0xFF, 0xFF})),
       {{7992, 1}, {7995, 1}, {7996, 0}},
       {},
       kAreaSM},
      {"a huge payload length",
       MakeVar("CV32", kAreaCV32, 55, 1),
       2000000000,
       ReadReply(QByteArray(8, '\x22')),
       {{55, 0x22222222}},
       {},
       kAreaCV},
      {"units before the start of D",
       MakeVar("D", kAreaD, -2, 4),
       8,
       ReadReply(Bytes({9, 9, 9, 9, 0, 1, 0, 2})),
       {{0, 1}, {1, 2}},
       {},
       kAreaC},
  };
  for (int perVarStation : {0, 1}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message() << (perVarStation ? "items: " : "mirror: ") << row.what);
      Zerin_RK27_Series fresh;
      fresh.settings = &info;
      info.perVarStation = perVarStation;
      for (int unit : row.lost) PresetUnit(fresh, 1, row.read.areaType, unit, kPreset);
      Pending(fresh, row.read, row.dataLen);
      DecodeReply(fresh, row.reply);
      for (const auto& [unit, value] : row.units)
        EXPECT_EQ(StoredUnit(fresh, 1, row.read.areaType, unit), value) << "unit " << unit;
      for (int unit : row.lost)
        EXPECT_EQ(StoredUnit(fresh, 1, row.read.areaType, unit),
                  perVarStation ? std::nullopt : std::optional<uint32_t>(kPreset))
            << "unit " << unit;
      if (perVarStation)
        for (const DataItem& item : fresh.DataItemList) EXPECT_EQ(item.areaType, row.read.areaType);
      else
        EXPECT_TRUE(std::all_of(fresh.mirror.bytes + AreaStart(row.otherArea),
                                fresh.mirror.bytes + AreaStart(row.otherArea + 1),
                                [](uint8_t byte) { return byte == 0; }));
    }
  }
}

// Areas outside the twelve change nothing in either store.
TEST_F(DecodeEitherStore, AnUnknownAreaChangesNothing) {
  for (int perVarStation : {0, 1}) {
    info.perVarStation = perVarStation;
    for (int areaType : {12, -1}) {
      Pending(driver, MakeVar("", areaType, 0, 2), 4);
      DecodeReply(driver, ReadReply(Bytes({1, 2, 3, 4})));
    }
  }
  EXPECT_TRUE(MirrorIsZero(driver));
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

TEST_F(DecodeItems, EachUnitRefreshesItsStationsItem) {
  FindOrCreateItem(driver, 4, kAreaD, 11);
  driver.DataItemList[0].value = Bytes({0xEE, 0xEE});
  Pending(driver, MakeVar("D", kAreaD, 10, 3, 3), 6);
  DecodeReply(driver, ReadReply(Bytes({0x00, 0x01, 0x12, 0x34, 0xAB, 0xCD})));
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 10)), "01 00");
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 11)), "34 12");
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 12)), "CD AB");
  EXPECT_EQ(Hex(*ItemValue(driver, 4, kAreaD, 11)), "EE EE") << "another station's item";
  EXPECT_EQ(driver.DataItemList.size(), 4);
  EXPECT_TRUE(MirrorIsZero(driver));
}

TEST_F(DecodeItems, Cv32AndBitGroups) {
  Pending(driver, MakeVar("CV32", kAreaCV32, 0, 2, 2), 4);
  DecodeReply(driver, ReadReply(Bytes({0x00, 0x01, 0x00, 0x02})));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaCV32, 0)), "01 00 02 00");

  // Items of a bit read are keyed by groups of eight from the frame's start, one per payload byte.
  Pending(driver, MakeVar("M", kAreaM, 8, 2, 2), 2);
  DecodeReply(driver, ReadReply(Bytes({0x05, 0x80})));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 8)), "05");
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 16)), "80");
  EXPECT_FALSE(ItemValue(driver, 2, kAreaM, 0));
}

TEST_F(DecodeItems, APayloadTooShortForOneElementChangesNoItem) {
  for (int dataLen : {0, -4}) {
    Pending(driver, MakeVar("M", kAreaM, 0, 1), dataLen);
    DecodeReply(driver, ReadReply(Bytes({0xFF})));
  }
  Pending(driver, MakeVar("D", kAreaD, 0, 1), 1);
  DecodeReply(driver, ReadReply(Bytes({0xFF})));
  Pending(driver, MakeVar("CV32", kAreaCV32, 0, 1), 3);
  DecodeReply(driver, ReadReply(Bytes({0xFF, 0xFF, 0xFF})));
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

// Nothing before the reply is read, whatever offset the frame states.
TEST_F(DecodeMirror, NoByteBeforeTheReplyIsRead) {
  SetMirrorValue(driver, kAreaD, 0, 0x1234);
  Pending(driver, MakeVar("D", kAreaD, 0, 3), 6);
  driver.FrameList.first().dataOffset = -2;
  DecodeReply(driver, Bytes({0x01, 0x03, 0x06, 0x12, 0x34, 0x56}));
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 0x1234u) << "its bytes would lie before the reply";
  EXPECT_EQ(MirrorValue(driver, kAreaD, 1), 0x0103u);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 2), 0x0612u);
}

}  // namespace
}  // namespace rk27::test
