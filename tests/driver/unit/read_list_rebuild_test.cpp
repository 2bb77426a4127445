// The rebuild of the cyclic read list: the merged plan, the per-variable plan and their tools.
#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

using Entry = std::tuple<int, int, int>;  // areaType, address, count
using Entries = std::vector<Entry>;

// Reducing a request to these three fields lets a whole plan be compared with one ==. Station,
// texts and flags are left out, so tests that care about them check ReadVarList directly.
Entries EntriesOf(const QList<VarInfo>& list) {
  Entries out;
  for (const VarInfo& var : list) out.emplace_back(var.areaType, var.address, var.count);
  return out;
}

// Definitions added with Def stay in the list across runs until Clear, so a test can rebuild the
// same variables under changed settings or add one more. Run replaces the plan held by the driver,
// and Plan reads it back.
class Rebuild : public DriverTest {
 protected:
  // The address is operand text in the area's own notation: octal for X and Y, from 8000 for SM
  // and SD, from 200 for CV32. Area numbers past the table get the name "?" so that kAreas is not
  // read out of range.
  void Def(int areaType, const char* text, int count, int station = 0) {
    // list_ keeps a raw pointer to this element. A deque leaves existing elements in place when it
    // grows at the end; a vector could move them and leave the earlier pointers dangling.
    ReadVarDef& def = defs_.emplace_back();
    def.areaType = static_cast<uint8_t>(areaType);
    def.station = static_cast<uint8_t>(station);
    def.addrText = QString::fromLatin1(text);
    def.areaName = QString::fromLatin1(areaType < kAreaCount ? kAreas[areaType].name : "?");
    def.count = count;
    list_.append(&def);
  }
  int Run() { return RebuildReadList(driver, &list_); }
  Entries Plan() const { return EntriesOf(driver.ReadVarList); }
  void Reverse() { std::reverse(list_.begin(), list_.end()); }
  void Clear() {
    // The pointers go together with the definitions they point to; clearing defs_ alone would
    // leave list_ dangling.
    list_.clear();
    defs_.clear();
  }

  QList<ReadVarDef*> list_;

 private:
  std::deque<ReadVarDef> defs_;
};

using MergedPlan = Rebuild;

// Units a Modbus read request of `count` reads: a CV32 count names count - 1 counters.
int Covered(int areaType, int count) {
  // The clamp keeps a count of 0 from yielding -1 units; counts 0 and 1 both name no counter.
  return areaType == kAreaCV32 ? std::max(0, count - 1) : count;
}

TEST_F(MergedPlan, JoinsWhileSpanFitsBlock) {
  Def(kAreaD, "0", 2);
  Def(kAreaD, "2", 1);
  Def(kAreaD, "40", 4);
  // D0 to D2 join into three registers. Taking in D40 to D43 would span 44, more than the block of
  // 32, so a second request opens; with 64 the same span fits.
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Plan(), (Entries{{7, 0, 3}, {7, 40, 4}}));
  info.blockSize = 64;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Plan(), (Entries{{7, 0, 44}}));  // D3..D39 read along
}

// A variable's count is in bits here but a request's count is in bytes. M3 and M10 to M13 touch
// bytes 0 and 1, giving a count of 2. Reaching M40 would take six bytes, over the limit of four.
TEST_F(MergedPlan, BitAreasCountBytesFromByteBoundary) {
  info.blockSize = 4;
  Def(kAreaM, "3", 1);
  Def(kAreaM, "10", 4);
  Def(kAreaM, "40", 1);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Plan(), (Entries{{2, 0, 2}, {2, 40, 1}}));
  Clear();
  Def(kAreaX, "20", 8);  // octal 20 is bit 16
  Run();
  EXPECT_EQ(Plan(), (Entries{{0, 16, 1}}));
}

TEST_F(MergedPlan, LongVariableIsCutIntoBlocks) {
  Def(kAreaD, "0", 70);
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Plan(), (Entries{{7, 0, 32}, {7, 32, 32}, {7, 64, 6}}));
}

// D12 and D13 already lie within D10 to D14 and add nothing. With count 6 the second variable ends
// at D17, so the block grows to 17 - 10 + 1 = 8 registers.
TEST_F(MergedPlan, EntryInsideBlockIsDroppedAndOverlapGrowsIt) {
  Def(kAreaD, "10", 5);
  Def(kAreaD, "12", 2);
  Run();
  EXPECT_EQ(Plan(), (Entries{{7, 10, 5}}));
  Clear();
  Def(kAreaD, "10", 5);
  Def(kAreaD, "12", 6);
  Run();
  EXPECT_EQ(Plan(), (Entries{{7, 10, 8}}));
}

// The merged plan reads one station for all variables, so the station comes from the settings. The
// texts come from the variable that opened the block, while the count spans D10 to D12.
TEST_F(MergedPlan, RequestsCarryTemplateAndOpenersTexts) {
  info.relayMode = 3;
  info.linkId = 4;
  info.defaultStation = 6;
  Def(kAreaD, "10", 1, 9);
  Def(kAreaD, "12", 1, 8);
  ASSERT_EQ(Run(), 1);
  const VarInfo& var = driver.ReadVarList[0];
  EXPECT_EQ(var.ownerId, 0);
  EXPECT_EQ(var.itemId, -1);
  EXPECT_EQ(var.kind, 0);
  EXPECT_EQ(var.relayFlag, 3);
  EXPECT_EQ(var.linkId, 4);
  EXPECT_EQ(var.station, 6);  // the variables' own stations are not used
  EXPECT_EQ(var.param1, 0);
  EXPECT_EQ(var.param2, 0);
  EXPECT_TRUE(var.data.isEmpty());
  EXPECT_EQ(var.areaName, QStringLiteral("D"));
  EXPECT_EQ(var.addrText, QStringLiteral("10"));
  EXPECT_EQ(var.count, 3);
}

TEST_F(MergedPlan, OrderOfVariablesOnlyDecidesOpenerAmongEqualAddresses) {
  Def(kAreaD, "100", 3);
  Def(kAreaD, "10", 2);
  // "010" and "10" name the same register, so the two tie in the sort and the one listed first
  // opens the block. Its text is the one the request carries.
  Def(kAreaD, "010", 5);  // also D10
  Def(kAreaM, "50", 3);
  Def(kAreaD, "300", 40);
  Def(kAreaM, "1", 12);
  Def(kAreaD, "20", 1);
  Run();
  const Entries given = Plan();
  // M1 to M12 and M50 to M52 span bytes 0 to 6, seven in all. D10 to D14 and D20 join as 11
  // registers, and the 40 registers from D300 are cut into 32 and 8.
  EXPECT_EQ(given, (Entries{{2, 0, 7}, {7, 10, 11}, {7, 100, 3}, {7, 300, 32}, {7, 332, 8}}));
  EXPECT_EQ(driver.ReadVarList[1].addrText, QStringLiteral("10"));
  // Reversing the list swaps the tied pair, so the text changes while the ranges stay the same.
  Reverse();
  Run();
  EXPECT_EQ(Plan(), given);
  EXPECT_EQ(driver.ReadVarList[1].addrText, QStringLiteral("010"));
}

TEST_F(MergedPlan, AreasComeInAreaNumberOrder) {
  // Variables are added from the highest area down, so the ascending result must come from the
  // planner. Blocks do not join across areas, which gives one request for each of the twelve.
  for (int areaType = kAreaCV32; areaType >= kAreaX; --areaType)
    Def(areaType,
        areaType == kAreaCV32         ? "200"
        : kAreas[areaType].radix == 8 ? "0"
                                      : "8000",
        areaType == kAreaCV32 ? 2 : 1);  // CV32 count 2: one counter
  ASSERT_EQ(Run(), 12);
  for (int areaType = 0; areaType < kAreaCount; ++areaType)
    EXPECT_EQ(driver.ReadVarList[areaType].areaType, areaType);
}

// For bits, the offset within the first byte counts as well: M13 lies 5 bits past M8, and those 5
// bits round up to one byte. S16 is aligned and stays at 0.
TEST_F(MergedPlan, CountZeroMakesEntry) {
  Def(kAreaD, "5", 0);
  Def(kAreaM, "13", 0);
  Def(kAreaS, "16", 0);
  Run();
  EXPECT_EQ(Plan(), (Entries{{2, 8, 1}, {4, 16, 0}, {7, 5, 0}}));
}

// SM operands start at 8000 and CV32 operands at 200, so "12" and "100" name nothing in those
// areas. A null pointer in the list is passed over as well.
TEST_F(MergedPlan, LeavesOutAreaNumbersAbove11AndInvalidAddresses) {
  Def(12, "10", 1);
  Def(200, "10", 1);
  Def(kAreaSM, "12", 1);
  Def(kAreaCV32, "100", 1);
  Def(kAreaD, "1", 1);
  list_.append(nullptr);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Plan(), (Entries{{7, 1, 1}}));
}

// An opener whose bits start off a byte boundary would need one byte more than a block holds.
TEST_F(MergedPlan, OversizedBitOpenerIsCutAtBlockSize) {
  info.blockSize = 4;
  // M3 to M34 touch bytes 0 to 4, five bytes against a block of four, so the fifth byte becomes a
  // request of its own at M32.
  Def(kAreaM, "3", 32);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Plan(), (Entries{{2, 0, 4}, {2, 32, 1}}));
  Def(kAreaM, "40", 4);  // joins the block of the remaining bits
  Run();
  EXPECT_EQ(Plan(), (Entries{{2, 0, 4}, {2, 32, 2}}));
}

// The pieces of a long unaligned variable each open a cut block; a full-size cut that starts
// where the previous rest does replaces that rest rather than reading its bytes twice.
TEST_F(MergedPlan, CutBlockReplacesTheRestItCovers) {
  info.blockSize = 4;
  // The variable is first cut into M3 to M34, M35 to M66 and M67 to M72. The first leaves a
  // one-byte rest at M32. The second starts in that byte too and becomes a full block at M32 with
  // a rest at M64, which the third extends to two bytes.
  Def(kAreaM, "3", 70);
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Plan(), (Entries{{2, 0, 4}, {2, 32, 4}, {2, 64, 2}}));
}

TEST_F(MergedPlan, ExtremeNumbersKeepLow32Bits) {
  info.blockSize = INT_MAX;
  Def(kAreaM, "2147483647", INT_MAX);
  Def(kAreaD, "2147483647", INT_MAX);
  Run();
  // M2147483647 rounds down to 2147483640, leaving 7 bits of offset. 7 + INT_MAX bits round up to
  // 2^28 + 1 bytes, a sum that needs more than 32 bits on the way.
  EXPECT_EQ(Plan(), (Entries{{2, 2147483640, (1 << 28) + 1}, {7, INT_MAX, INT_MAX}}));
  Clear();
  // A negative count is still planned: 5 + INT_MIN is -2147483643 bits, and dividing by 8 towards
  // zero gives -268435455.
  Def(kAreaM, "5", INT_MIN);
  Run();
  EXPECT_EQ(Plan(), (Entries{{2, 0, -268435455}}));
}

// Random realistic variables: every unit of every variable is read, no request exceeds the
// block size, and each area's requests come in ascending address order.
TEST_F(MergedPlan, CoversEveryVariableWithinBlockSize) {
  // The fixed seed makes the random variables the same in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int blockSize : {1, 3, 4, 32, 100}) {
    info.blockSize = blockSize;
    Clear();
    // Indexes stay below 200 and counts below 80, so 9000 units per area leave ample room for
    // whatever rounding to bytes and blocks adds.
    std::vector<std::vector<bool>> wanted(kAreaCount, std::vector<bool>(9000));
    for (int i = 0; i < 300; ++i) {
      const int areaType = static_cast<int>(random() % kAreaCount);
      const int index = static_cast<int>(random() % 200);
      const int count = static_cast<int>(random() % 80);
      // This turns a unit index back into the operand number a user would write, the reverse of
      // what the planner does with the text.
      const int textValue = index + (areaType == kAreaSM || areaType == kAreaSD ? 8000 : 0) +
                            (areaType == kAreaCV32 ? 200 : 0);
      const QByteArray text = QByteArray::number(textValue, areaType <= kAreaY ? 8 : 10);
      Def(areaType, text.constData(), count);
      for (int u = index; u < index + Covered(areaType, count); ++u) wanted[areaType][u] = true;
    }
    Run();
    std::vector<std::vector<bool>> read(kAreaCount, std::vector<bool>(9000));
    // Area -1 lies below all real areas, so the first entry passes the order checks without a
    // special case.
    Entry previous{-1, 0, 0};
    for (const Entry& entry : Plan()) {
      const auto [areaType, address, count] = entry;
      if (areaType == kAreaCV32) {
        // A CV32 count of n reads n - 1 counters. The smallest useful count is 2, so at block size
        // 1 a request still reads one counter and exceeds the block, which the maximum with 1
        // allows.
        EXPECT_LE(Covered(areaType, count), std::max(1, blockSize - 1));
        EXPECT_GE(Covered(areaType, count), 1);
      } else {
        EXPECT_LE(count, blockSize);
      }
      // Addresses ascend within one area only; a new area starts over at a low address.
      if (std::get<0>(previous) == areaType) {
        EXPECT_GE(address, std::get<1>(previous));
      }
      EXPECT_GE(areaType, std::get<0>(previous));
      previous = entry;
      // A request on a bit area counts bytes, so it reads eight units per count.
      const int width = IsBitArea(areaType) ? 8 : 1;
      for (int u = address; u < address + Covered(areaType, count) * width; ++u)
        read[areaType][u] = true;
    }
    for (int areaType = 0; areaType < kAreaCount; ++areaType)
      for (int u = 0; u < 9000; ++u)
        if (wanted[areaType][u]) {
          // The check runs one way: reading units that no variable asked for is fine, since
          // merging reads the gaps along.
          ASSERT_TRUE(read[areaType][u]) << areaType << " " << u;
        }
  }
}

// A CV32 read request names count - 1 counters in Modbus form and count / 2 in relay form. The
// merged plan, the per-variable plan and the one-shot cut all cut a CV32 range into pieces that
// read every counter it names, each within blockSize (one counter a piece at block size 1), and
// plan nothing for a range that names none.
TEST_F(Rebuild, Cv32PiecesReadEveryCounterTheRangeNames) {
  using Pieces = std::vector<std::pair<int, int>>;  // address (counter), count
  // In Modbus form a count of 8 names seven counters, and a block of 4 reads three at a time: 3 +
  // 3 + 1, hence counts 4, 4 and 2. In relay form 8 names four counters and a block of 4 holds
  // two. A relay block of 3 holds just one whole counter, so six halves become three pieces.
  const struct {
    bool relay;
    int blockSize;
    int count;
    Pieces pieces;
  } table[] = {
      {false, 32, 5, {{0, 5}}},
      {false, 4, 8, {{0, 4}, {3, 4}, {6, 2}}},
      {false, 2, 4, {{0, 2}, {1, 2}, {2, 2}}},
      {false, 1, 3, {{0, 2}, {1, 2}}},
      {false, 32, 1, {}},
      {false, 32, 0, {}},
      {true, 32, 5, {{0, 4}}},
      {true, 4, 8, {{0, 4}, {2, 4}}},
      {true, 3, 6, {{0, 2}, {1, 2}, {2, 2}}},
      {true, 1, 4, {{0, 2}, {1, 2}}},
      {true, 32, 1, {}},
  };
  enum Cut { kMerged, kPerVariable, kOnce };
  for (const Cut cut : {kMerged, kPerVariable, kOnce}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message()
                   << "cut " << cut << (row.relay ? ", relay" : ", Modbus") << ", block size "
                   << row.blockSize << ", count " << row.count);
      info.relayMode = row.relay ? 1 : 0;
      info.blockSize = row.blockSize;
      // The other two cuts leave this at 0, which selects the merged plan in Run.
      info.perVarStation = cut == kPerVariable ? 1 : 0;
      // Run replaces ReadVarList by itself, but the one-shot list is cleared here so that pieces
      // of an earlier row cannot be taken for this one's.
      driver.OnceReadVarList.clear();
      Clear();
      Def(kAreaCV32, "200", row.count, 1);
      const QList<VarInfo>* list = &driver.ReadVarList;
      if (cut == kOnce) {
        VarInfo once = MakeVar("CV32", kAreaCV32, 0, row.count);
        once.addrText = QStringLiteral("200");
        AddListOnceReadVar(driver, &once, 0);
        list = &driver.OnceReadVarList;
      } else {
        Run();
      }
      Pieces pieces;
      for (const VarInfo& var : *list) pieces.emplace_back(var.address, var.count);
      EXPECT_EQ(pieces, row.pieces);
    }
  }
}

// Two variables of one counter each merge into one request that reads both, in either form.
TEST_F(MergedPlan, Cv32VariablesMergeIntoARequestThatReadsThemAll) {
  for (const bool relay : {false, true}) {
    SCOPED_TRACE(relay ? "relay" : "Modbus");
    info.relayMode = relay ? 1 : 0;
    Clear();
    Def(kAreaCV32, "200", 2);
    Def(kAreaCV32, "201", 2);
    Def(kAreaCV32, "203", 2);
    Run();
    // The variables name counters 0, 1 and 3, a span of four with counter 2 read along. Modbus
    // form writes that as 4 + 1 = 5, relay form as 4 x 2 = 8.
    EXPECT_EQ(Plan(), (Entries{{kAreaCV32, 0, relay ? 8 : 5}}));
  }
}

class PerVariablePlan : public Rebuild {
 protected:
  PerVariablePlan() { info.perVarStation = 1; }
};

// The third variable equals the first in area, address, count and station and is dropped. The
// second differs in station alone and must stay, because each station is read for itself in this
// plan.
TEST_F(PerVariablePlan, KeepsStationsAndDropsOnlyExactRepeats) {
  Def(kAreaD, "10", 5, 1);
  Def(kAreaD, "10", 5, 2);
  Def(kAreaD, "10", 5, 1);
  EXPECT_EQ(Run(), 2);
  Def(kAreaD, "12", 6, 1);  // overlaps, but nothing merges
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Plan(), (Entries{{7, 10, 5}, {7, 10, 5}, {7, 12, 6}}));
  EXPECT_EQ(driver.ReadVarList[1].station, 2);
  EXPECT_EQ(driver.ReadVarList[2].station, 1);
  EXPECT_EQ(driver.ReadVarList[0].itemId, -1);
}

TEST_F(PerVariablePlan, CutsEachVariableToBlockSize) {
  Def(kAreaD, "0", 70, 3);
  Def(kAreaD, "32", 32, 3);  // repeats the second piece above
  Def(kAreaD, "8", 4, 3);
  EXPECT_EQ(Run(), 4);
  // Requests follow the order of the variables, not their addresses, so D8 comes last although D0
  // to D31 already covers it.
  EXPECT_EQ(Plan(), (Entries{{7, 0, 32}, {7, 32, 32}, {7, 64, 6}, {7, 8, 4}}));
  info.blockSize = 4;
  Clear();
  Def(kAreaM, "13", 6, 1);
  Def(kAreaM, "0", 100, 1);
  Def(kAreaX, "20", 8, 1);
  Run();
  // M13 to M18 start 5 bits into their byte: 5 + 6 = 11 bits need two bytes from M8. The 100 bits
  // from M0 need 13 bytes, cut into 4, 4, 4 and 1, and each full piece advances the address by 32
  // bits.
  EXPECT_EQ(Plan(),
            (Entries{{2, 8, 2}, {2, 0, 4}, {2, 32, 4}, {2, 64, 4}, {2, 96, 1}, {0, 16, 1}}));
}

// The merged plan keeps an empty D5 entry; this plan drops it, along with aligned bits and the
// negative count. M13 stays because its 5 bits of offset alone round up to one byte.
TEST_F(PerVariablePlan, CountZeroMakesEntryOnlyForUnalignedBits) {
  Def(kAreaD, "5", 0, 1);
  Def(kAreaM, "13", 0, 1);
  Def(kAreaM, "16", 0, 1);
  Def(kAreaD, "6", -4, 1);
  Run();
  EXPECT_EQ(Plan(), (Entries{{2, 8, 1}}));
}

// The merged plan leaves out area 12, but this one cuts it like registers. SD7999 lies below the
// first SD operand, 8000, and is dropped.
TEST_F(PerVariablePlan, PlansAreaNumber12LikeWordArea) {
  Def(12, "10", 40, 1);
  Def(kAreaSD, "7999", 1, 1);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Plan(), (Entries{{12, 10, 32}, {12, 42, 8}}));
}

TEST_F(PerVariablePlan, PieceAddressesKeepLow32Bits) {
  Def(kAreaD, "2147483647", 70, 1);
  Run();
  // INT_MAX + 32 wraps to INT_MIN + 31 and the next step adds 32 more; the pieces keep their full
  // counts of 32, 32 and 6.
  EXPECT_EQ(Plan(), (Entries{{7, INT_MAX, 32}, {7, INT_MIN + 31, 32}, {7, INT_MIN + 63, 6}}));
}

// At block size 1 an uncapped cut would make over two thousand million requests. It ends after
// 65536 units, so the last address is 65535.
TEST_F(PerVariablePlan, HugeCountIsCutOnlyAsFarAsAreasReach) {
  info.blockSize = 1;
  Def(kAreaD, "0", INT_MAX, 1);
  EXPECT_EQ(Run(), 65536);
  EXPECT_EQ(driver.ReadVarList.last().address, 65535);
}

using RebuildStart = Rebuild;

// An empty list clears the plan but does not begin a new pass, so cyclicProgress and cycleDone
// must keep the values set here.
TEST_F(RebuildStart, EmptyListEmptiesPlanAndKeepsPassState) {
  driver.ReadVarList.append(MakeVar("D", kAreaD, 0, 1));
  driver.cyclicProgress = 5;
  info.cycleDone = 1;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(driver.ReadVarList.isEmpty());
  EXPECT_EQ(driver.cyclicProgress, 5);
  EXPECT_EQ(info.cycleDone, 1);
}

// The list has entries, though none is usable. That counts as a real rebuild, so unlike with an
// empty list the pass state is reset too.
TEST_F(RebuildStart, AllInvalidListEmptiesPlanAndStartsNewPass) {
  driver.ReadVarList.append(MakeVar("D", kAreaD, 0, 1));
  driver.cyclicProgress = 5;
  info.cycleDone = 1;
  Def(kAreaSM, "12", 1);
  Def(kAreaCV32, "", 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(driver.ReadVarList.isEmpty());
  EXPECT_EQ(driver.cyclicProgress, 0);
  EXPECT_EQ(info.cycleDone, 0);
}

// Without settings, a list or a positive block size the rebuild returns 0 before touching
// anything. The old plan and cycleDone survive, so a result of 0 does not by itself mean that the
// plan is empty.
TEST_F(RebuildStart, NeedsSettingsWithPositiveBlockSize) {
  driver.ReadVarList.append(MakeVar("D", kAreaD, 0, 1));
  info.cycleDone = 1;
  Def(kAreaD, "10", 1);
  info.blockSize = 0;
  EXPECT_EQ(Run(), 0);
  info.blockSize = -3;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(RebuildReadList(driver, nullptr), 0);
  driver.settings = nullptr;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(driver.ReadVarList.size(), 1);
  EXPECT_EQ(info.cycleDone, 1);
}

TEST(SortByAddress, AscendingAndStable) {
  QList<VarInfo> list;
  for (int address : {5, -3, 5, 0, -3, 2}) list.append(MakeVar("D", kAreaD, address, 1));
  // itemId records the position before sorting, which is how the test sees that equal addresses
  // keep their order: -3 keeps 1 before 4, and 5 keeps 0 before 2.
  for (int i = 0; i < list.size(); ++i) list[i].itemId = i;
  SortByAddress(list);
  std::vector<std::pair<int, int>> order;
  for (const VarInfo& var : list) order.emplace_back(var.address, var.itemId);
  EXPECT_EQ(order,
            (std::vector<std::pair<int, int>>{{-3, 1}, {-3, 4}, {0, 3}, {2, 5}, {5, 0}, {5, 2}}));
}

TEST(SplitIntoBlocks, CutsOnlyWhatExceedsSize) {
  QList<VarInfo> list;
  // Totals of 0 and -5 do not exceed the block, so they are appended once as they stand; dropping
  // empty ranges is left to the caller.
  for (int total : {32, 0, -5}) {
    VarInfo var = MakeVar("D", kAreaD, 3, total);
    SplitIntoBlocks(total, 32, var, list);
  }
  VarInfo var = MakeVar("M", kAreaM, 3, 70);
  // Address and count advance in the same unit here, even for a bit area: 3, 35, 67. Scaling
  // between bits and bytes is not done by this function.
  SplitIntoBlocks(70, 32, var, list);
  EXPECT_EQ(EntriesOf(list),
            (Entries{{7, 3, 32}, {7, 3, 0}, {7, 3, -5}, {2, 3, 32}, {2, 35, 32}, {2, 67, 6}}));
  // The request is passed by reference and changed while cutting, so a caller that still needs the
  // original range must keep its own copy.
  EXPECT_EQ(var.address, 67);  // left holding the last piece
  EXPECT_EQ(var.count, 6);
}

}  // namespace
}  // namespace rk27::test
