// The three request lists: cyclic appends, write merging and one-shot cutting with repeats.
#include <climits>
#include <utility>
#include <vector>

#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

using Ranges = std::vector<std::pair<int, int>>;  // (address, count) of each entry

Ranges RangesOf(const QList<VarInfo>& list) {
  Ranges out;
  for (const VarInfo& var : list) out.emplace_back(var.address, var.count);
  return out;
}

VarInfo Write(int address, int count, char value) {
  VarInfo var = MakeVar("D", kAreaD, address, count, 1, kKindWrite);
  var.data = QByteArray(2 * count, value);
  return var;
}

void FillOnceReads(Zerin_RK27_Series& driver, int entries) {
  for (int i = 0; i < entries; ++i) driver.OnceReadVarList.append(MakeVar("D", kAreaD, i, 1));
}

// A one-shot read as the host gives it: address text, requester keys, a station of its own.
VarInfo OnceRead(int areaType, const char* text, int count, int ownerId = 5, int itemId = 6) {
  VarInfo var = MakeVar(kAreas[areaType < kAreaCount ? areaType : 0].name, areaType, 0, count, 9);
  var.addrText = QString::fromLatin1(text);
  var.ownerId = ownerId;
  var.itemId = itemId;
  var.param1 = 3;
  var.param2 = 4;
  return var;
}

using CyclicReads = DriverTest;

TEST_F(CyclicReads, AppendsUnchangedCopiesWithoutConversionOrRepeatTest) {
  VarInfo var = MakeVar("SM", kAreaSM, 3, 2);
  var.addrText = QStringLiteral("12");  // would not convert; not looked at
  EXPECT_EQ(AddListReadVar(driver, &var), 1);
  EXPECT_EQ(AddListReadVar(driver, &var), 2);
  EXPECT_EQ(driver.ReadVarList[1].address, 3);
  EXPECT_EQ(driver.ReadVarList[1].addrText, QStringLiteral("12"));
  EXPECT_EQ(AddListReadVar(driver, nullptr), 2);
}

using Writes = DriverTest;

TEST_F(Writes, LaterWriteOfSameRangeOverwritesPendingOneInPlace) {
  VarInfo head = Write(0, 1, 'h');
  VarInfo first = Write(10, 2, 'a');
  VarInfo other = Write(20, 1, 'o');
  VarInfo second = Write(10, 2, 'b');
  second.ownerId = 77;
  second.addrText = QStringLiteral("10");
  AddListWriteVar(driver, &head, 0);
  AddListWriteVar(driver, &first, 0);
  AddListWriteVar(driver, &other, 0);
  EXPECT_EQ(AddListWriteVar(driver, &second, 0), 3);
  ASSERT_EQ(driver.WriteVarList.size(), 3);
  const VarInfo& merged = driver.WriteVarList[1];
  EXPECT_EQ(merged.data, QByteArray(4, 'b'));
  EXPECT_EQ(merged.ownerId, 77);
  EXPECT_EQ(merged.addrText, QStringLiteral("10"));
  EXPECT_EQ(driver.WriteVarList[2].data, QByteArray(2, 'o'));
}

TEST_F(Writes, HeadIsNeverMergedInto) {
  VarInfo head = Write(10, 2, 'a');
  VarInfo again = Write(10, 2, 'b');
  AddListWriteVar(driver, &head, 0);
  ASSERT_EQ(AddListWriteVar(driver, &again, 0), 2);
  EXPECT_EQ(driver.WriteVarList[0].data, QByteArray(4, 'a'));
  EXPECT_EQ(driver.WriteVarList[1].data, QByteArray(4, 'b'));
}

TEST_F(Writes, RangeKeyIsStationAreaAddressAndCount) {
  VarInfo head = Write(0, 1, 'h');
  VarInfo base = Write(10, 2, 'a');
  AddListWriteVar(driver, &head, 0);
  AddListWriteVar(driver, &base, 0);
  VarInfo differing[4] = {base, base, base, base};
  differing[0].station = 2;
  differing[1].areaType = kAreaSD;
  differing[2].address = 11;
  differing[3].count = 3;
  for (VarInfo& var : differing) AddListWriteVar(driver, &var, 0);
  EXPECT_EQ(driver.WriteVarList.size(), 6);
}

void FillWrites(Zerin_RK27_Series& driver, int entries) {
  for (int i = 0; i < entries; ++i) driver.WriteVarList.append(Write(1000 + i, 1, 'f'));
}

TEST_F(Writes, ForceAppendsRepeatAndPassesBound) {
  FillWrites(driver, 255);
  VarInfo var = Write(10, 2, 'a');
  EXPECT_EQ(AddListWriteVar(driver, &var, 1), 256);
  EXPECT_EQ(AddListWriteVar(driver, &var, 1), 257);
  EXPECT_EQ(AddListWriteVar(driver, &var, 2), 257);  // only 1 forces: this one merges
}

// The write list is bounded by its own length: a long one-shot backlog does not stop writes, and
// a full write list takes no new write while a merge into a queued one always succeeds.
TEST_F(Writes, TheWriteListIsBoundedByItsOwnLength) {
  const struct {
    const char* what;
    int onceReads;
    int writes;  // queued before
    VarInfo write;
    int length;  // of WriteVarList after
  } table[] = {
      {"a full one-shot backlog", 255, 1, Write(10, 2, 'a'), 2},
      {"a one-shot list at its own bound", 1024, 40, Write(10, 2, 'a'), 41},
      {"a full write list", 0, 255, Write(10, 2, 'a'), 255},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.OnceReadVarList.clear();
    driver.WriteVarList.clear();
    FillOnceReads(driver, row.onceReads);
    FillWrites(driver, row.writes);
    EXPECT_EQ(AddListWriteVar(driver, &row.write, 0), row.length);
  }
  VarInfo update = Write(1001, 1, 'u');  // merges into the full list
  EXPECT_EQ(AddListWriteVar(driver, &update, 0), 255);
  EXPECT_EQ(driver.WriteVarList[1].data, QByteArray(2, 'u'));
}

TEST_F(Writes, EmptyWriteListTakesWriteWhateverTheBacklog) {
  FillOnceReads(driver, 300);
  VarInfo var = Write(10, 2, 'a');
  EXPECT_EQ(AddListWriteVar(driver, &var, 0), 1);
}

// X holds the PLC's inputs: a write to it is queued neither plain nor forced, nor merged into a
// pending write; the list and the mirror stay as they were.
TEST_F(Writes, AWriteToXIsNeverQueued) {
  VarInfo head = Write(0, 1, 'h');
  AddListWriteVar(driver, &head, 0);
  for (int force : {0, 1}) {
    for (int count : {1, 0, 8}) {
      SCOPED_TRACE(testing::Message() << "force " << force << ", count " << count);
      VarInfo toX = MakeVar("X", kAreaX, 0, count, 1, kKindWrite);
      toX.data = QByteArray(8, '\1');
      EXPECT_EQ(AddListWriteVar(driver, &toX, force), 1);
      EXPECT_EQ(AddListWriteVar(driver, &toX, force), 1) << "nor merged";
    }
  }
  EXPECT_EQ(driver.WriteVarList.at(0).areaType, kAreaD);
  EXPECT_EQ(*driver.mirror.BitByte(kAreaX, 0), 0);
}

TEST(WritesWithoutSettings, AreQueued) {
  Zerin_RK27_Series driver;
  VarInfo var = Write(10, 2, 'a');
  EXPECT_EQ(AddListWriteVar(driver, &var, 0), 1);
  EXPECT_EQ(AddListWriteVar(driver, nullptr, 0), 1);
}

struct CutCase {
  const char* name;
  int areaType;
  const char* text;
  int count;
  int blockSize;
  Ranges pieces;
};

class OnceReadCutting : public DriverTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(OnceReadCutting, QueuesPiecesAndLeavesRecordOnLastOne) {
  const CutCase& c = GetParam();
  info.blockSize = c.blockSize;
  VarInfo var = OnceRead(c.areaType, c.text, c.count);
  var.address = 40;  // used only outside the twelve areas
  const int length = AddListOnceReadVar(driver, &var, 0);
  EXPECT_EQ(RangesOf(driver.OnceReadVarList), c.pieces);
  EXPECT_EQ(length, static_cast<int>(c.pieces.size()));
  ASSERT_FALSE(c.pieces.empty());
  EXPECT_EQ(var.address, c.pieces.back().first);
  EXPECT_EQ(var.count, c.pieces.back().second);
  EXPECT_EQ(var.param1, 0);
  EXPECT_EQ(var.param2, 0);
  EXPECT_EQ(var.station, 1);
  for (const VarInfo& piece : driver.OnceReadVarList) {
    EXPECT_EQ(piece.station, 1);
    EXPECT_EQ(piece.ownerId, 5);
    EXPECT_EQ(piece.itemId, 6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, OnceReadCutting,
    ::testing::Values(CutCase{"D100_70", kAreaD, "100", 70, 32, {{100, 32}, {132, 32}, {164, 6}}},
                      CutCase{"D0_64", kAreaD, "0", 64, 32, {{0, 32}, {32, 32}}},
                      CutCase{"M13_6", kAreaM, "13", 6, 4, {{8, 2}}},
                      CutCase{"M0_100", kAreaM, "0", 100, 4, {{0, 4}, {32, 4}, {64, 4}, {96, 1}}},
                      CutCase{"M13_0", kAreaM, "13", 0, 4, {{8, 1}}},  // off a byte boundary
                      CutCase{"X17", kAreaX, "17", 2, 32, {{8, 2}}},
                      CutCase{"SM8010", kAreaSM, "8010", 8, 32, {{8, 2}}},
                      // Count 3 names two counters, one a request at block size 2.
                      CutCase{"CV32_205", kAreaCV32, "205", 3, 2, {{5, 2}, {6, 2}}},
                      CutCase{"Area12", 12, "7", 70, 32, {{40, 32}, {72, 32}, {104, 6}}}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return p.param.name; });

using OnceReads = DriverTest;

TEST_F(OnceReads, CountZeroInWordAreaQueuesNothing) {
  VarInfo var = OnceRead(kAreaD, "100", 0);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 0);
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(var.address, 100);
  EXPECT_EQ(var.count, 0);
  EXPECT_EQ(var.param1, 0);
}

TEST_F(OnceReads, RepeatNeedsSameRequesterKeys) {
  VarInfo var = OnceRead(kAreaD, "100", 70);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 3);
  var = OnceRead(kAreaD, "100", 70);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 3);
  var = OnceRead(kAreaD, "100", 70, 5, 7);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 6);
  var = OnceRead(kAreaD, "100", 70, 8, 6);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 9);
}

TEST_F(OnceReads, OnlyRepeatedPiecesAreSkipped) {
  VarInfo middle = OnceRead(kAreaD, "132", 32);
  AddListOnceReadVar(driver, &middle, 0);
  VarInfo var = OnceRead(kAreaD, "100", 70);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 3);
  EXPECT_EQ(RangesOf(driver.OnceReadVarList), (Ranges{{132, 32}, {100, 32}, {164, 6}}));
}

TEST_F(OnceReads, ListTakesPiecesBelow1024Entries) {
  FillOnceReads(driver, 1022);
  VarInfo var = OnceRead(kAreaD, "100", 70);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 1024);
  EXPECT_EQ(RangesOf(driver.OnceReadVarList.mid(1022)), (Ranges{{100, 32}, {132, 32}}));
  EXPECT_EQ(var.address, 164);  // the record still ends on the last piece
  EXPECT_EQ(var.count, 6);
  var = OnceRead(kAreaD, "500", 1);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 1024);
}

TEST_F(OnceReads, HugeCountFillsListAndEndsOnItsLastPiece) {
  info.blockSize = 1;
  VarInfo var = OnceRead(kAreaD, "100", INT_MAX);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 1024);
  EXPECT_EQ(driver.OnceReadVarList.last().address, 100 + 1023);
  EXPECT_EQ(var.address, static_cast<int>(100u + static_cast<unsigned>(INT_MAX) - 1u));
  EXPECT_EQ(var.count, 1);
}

TEST_F(OnceReads, InvalidAddressQueuesNothingAndKeepsRecord) {
  VarInfo var = OnceRead(kAreaSM, "12", 4);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 0);
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(var.param1, 3);
  EXPECT_EQ(var.station, 9);
}

TEST_F(OnceReads, DirectQueuesRecordUnchanged) {
  VarInfo var = OnceRead(kAreaSM, "12", 4);
  var.address = 77;
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 1), 1);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 1), 2);  // no repeat test either
  const VarInfo& queued = driver.OnceReadVarList[0];
  EXPECT_EQ(queued.address, 77);
  EXPECT_EQ(queued.count, 4);
  EXPECT_EQ(queued.station, 9);
  EXPECT_EQ(queued.param1, 3);
  EXPECT_EQ(var.param1, 3);
  EXPECT_EQ(AddListOnceReadVar(driver, &var, 2), 0);  // only 1 is direct
}

TEST_F(OnceReads, PerVariableStationKeepsRecordsOwnStation) {
  info.perVarStation = 1;
  VarInfo var = OnceRead(kAreaD, "10", 1);
  AddListOnceReadVar(driver, &var, 0);
  EXPECT_EQ(var.station, 9);
  EXPECT_EQ(driver.OnceReadVarList[0].station, 9);
}

TEST_F(OnceReads, NeedsSettingsWithPositiveBlockSize) {
  for (int blockSize : {0, -1}) {
    info.blockSize = blockSize;
    VarInfo var = OnceRead(kAreaD, "100", 70);
    EXPECT_EQ(AddListOnceReadVar(driver, &var, 0), 0);
    EXPECT_EQ(var.address, 0);
    EXPECT_EQ(var.param1, 3);
  }
  Zerin_RK27_Series unset;
  VarInfo var = OnceRead(kAreaD, "100", 70);
  EXPECT_EQ(AddListOnceReadVar(unset, &var, 0), 0);
  EXPECT_EQ(AddListOnceReadVar(unset, &var, 1), 1);  // direct needs no settings
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(AddListOnceReadVar(unset, nullptr, 0), 1);
}

}  // namespace
}  // namespace rk27::test
