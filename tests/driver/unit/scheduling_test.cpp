// Choosing the next request: priorities, burst limits, the pending frame and heads that build
// no frame.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/setup.h"
#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/exchange_fixture.h"

namespace rk27::test {
namespace {

VarInfo Write(int address) {
  VarInfo var = MakeVar("D", kAreaD, address, 1, 1, kKindWrite);
  var.data = Bytes({0x34, 0x12});
  return var;
}

VarInfo Read(int address) {
  return MakeVar("D", kAreaD, address, 1);
}

std::vector<std::tuple<int, int, int, int>> notifications;

void RecordNotification(int tag, int ownerId, int itemId, int status) {
  notifications.emplace_back(tag, ownerId, itemId, status);
}

class SchedulingTest : public ExchangeTest {
 protected:
  SchedulingTest() { notifications.clear(); }

  // Runs host turns, answering every frame well, and names what each turn served: W, O or R
  // (write, one-shot read, cyclic read) with the request's address, or "-" for nothing.
  std::string RunTurns(int turns) {
    std::string served;
    for (int i = 0; i < turns; ++i) {
      if (!served.empty()) served += ' ';
      const FrameInfo* frame = ComCommunication(driver);
      if (!frame) {
        served += '-';
        continue;
      }
      served += "RWO"[driver.queueSource] + std::to_string(frame->var.address);
      EXPECT_EQ(Answer(), kResultAccepted);
    }
    return served;
  }

  void QueueWrites(int first, int last) {
    for (int a = first; a <= last; ++a) driver.WriteVarList.append(Write(a));
  }
  void QueueOnceReads(int first, int last) {
    for (int a = first; a <= last; ++a) driver.OnceReadVarList.append(Read(a));
  }
};

// The frame of the head goes on FrameList as one unanswered frame (a relay write leaves the
// counters alone), and a write's value reaches the mirror as its frame is built, unless a failed
// exchange already put it there through SetRegisterData (Modbus only).
TEST_F(SchedulingTest, ABuiltFrameIsPendingAndAWriteReachesTheMirror) {
  const struct {
    const char* what;
    bool relay;
    bool exchangeFailed;
    VarInfo request;
    bool frame;
    bool countersReset;
    bool written;
  } table[] = {
      {"Modbus write", false, false, Write(0), true, true, true},
      {"Modbus write after a failure", false, true, Write(0), true, true, false},
      // A write that cannot go out is never done: its value stays out of the mirror.
      {"write to X: no frame", false, false, MakeVar("X", kAreaX, 0, 1, 1, kKindWrite), false,
       false, false},
      {"relay write", true, false, Write(0), true, false, true},
      {"relay write after a failure", true, true, Write(0), true, false, true},
      {"Modbus read", false, false, Read(0), true, true, false},
      {"relay read", true, false, Read(0), true, true, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.FrameList.clear();
    driver.mirror = RegisterMirror();
    info.relayMode = row.relay ? 1 : 0;
    info.framesExpected = 5;
    info.framesAnswered = 3;
    driver.exchangeFailed = row.exchangeFailed;
    VarInfo request = row.request;
    request.data = Bytes({0x01, 0x00});
    (request.kind == kKindWrite ? driver.WriteVarList : driver.ReadVarList).append(request);
    EXPECT_EQ(ComCommunication(driver) != nullptr, row.frame);
    EXPECT_EQ(driver.FrameList.size(), row.frame ? 1 : 0);
    EXPECT_EQ(info.framesExpected, row.countersReset ? 1 : 5);
    EXPECT_EQ(info.framesAnswered, row.countersReset ? 0 : 3);
    const uint8_t* unit = request.areaType == kAreaX ? driver.mirror.BitByte(kAreaX, 0)
                                                     : driver.mirror.UnitBytes(kAreaD, 0);
    EXPECT_EQ(*unit, row.written ? 1 : 0);
    driver.WriteVarList.clear();
    driver.ReadVarList.clear();
  }
}

TEST_F(SchedulingTest, FiveWritesThenACyclicReadThenTheSixthWrite) {
  QueueWrites(1, 6);
  driver.ReadVarList.append(Read(100));
  EXPECT_EQ(RunTurns(8), "W1 W2 W3 W4 W5 R100 W6 R100");
}

TEST_F(SchedulingTest, WithoutCyclicReadsBothBurstsEndInAnIdleTurn) {
  QueueWrites(1, 6);
  QueueOnceReads(11, 16);
  EXPECT_EQ(RunTurns(10), "W1 W2 W3 W4 W5 O11 O12 O13 O14 O15");

  info.cycleDone = 0;
  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_EQ(info.cycleDone, 1);
  EXPECT_EQ(driver.writeBurst, 0);
  EXPECT_EQ(driver.onceBurst, 0);
  EXPECT_EQ(RunTurns(2), "W6 O16");
}

TEST_F(SchedulingTest, WriteQueuedDuringOneShotBurstWaitsForTheCyclicRead) {
  QueueWrites(1, 5);
  QueueOnceReads(11, 13);
  driver.ReadVarList.append(Read(100));
  EXPECT_EQ(RunTurns(6), "W1 W2 W3 W4 W5 O11");
  driver.WriteVarList.append(Write(6));
  EXPECT_EQ(RunTurns(4), "O12 O13 R100 W6");
}

TEST_F(SchedulingTest, PendingFrameIsReturnedAgainWithoutAnyChange) {
  QueueWrites(1, 2);
  QueueOnceReads(11, 11);
  driver.ReadVarList.append(Read(100));
  const FrameInfo* frame = ComCommunication(driver);
  ASSERT_NE(frame, nullptr);
  const QByteArray bytes = frame->bytes;
  const ComInfo settingsBefore = info;
  const int source = driver.queueSource, writes = driver.writeBurst, onces = driver.onceBurst;

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ComCommunication(driver), frame);
    EXPECT_EQ(frame->bytes, bytes);
  }
  EXPECT_EQ(std::memcmp(&info, &settingsBefore, sizeof info), 0);
  EXPECT_EQ(driver.queueSource, source);
  EXPECT_EQ(driver.writeBurst, writes);
  EXPECT_EQ(driver.onceBurst, onces);
  EXPECT_EQ(driver.WriteVarList.size(), 2);
  EXPECT_EQ(driver.OnceReadVarList.size(), 1);
  EXPECT_EQ(driver.ReadVarList.size(), 1);
  EXPECT_EQ(driver.FrameList.size(), 1);
}

TEST_F(SchedulingTest, NothingQueuedMarksTheCycleDoneAndClearsTheBursts) {
  driver.queueSource = kFromWriteList;
  driver.writeBurst = 3;
  driver.onceBurst = 2;
  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_EQ(info.cycleDone, 1);
  EXPECT_EQ(driver.writeBurst, 0);
  EXPECT_EQ(driver.onceBurst, 0);
  EXPECT_EQ(driver.queueSource, kFromWriteList);
}

TEST_F(SchedulingTest, RelayModeTakesEffectAtTheNextRequestNotOnThePendingFrame) {
  driver.ReadVarList.append(MakeVar("D", kAreaD, 100, 2));
  FrameInfo* modbus = ComCommunication(driver);
  ASSERT_NE(modbus, nullptr);
  ASSERT_EQ(modbus->sendLength, 8);
  const QByteArray bytes = modbus->bytes;

  info.relayMode = 1;
  EXPECT_EQ(ComCommunication(driver), modbus);
  EXPECT_EQ(modbus->bytes, bytes);
  ASSERT_EQ(Answer(), kResultAccepted);

  const FrameInfo* relay = ComCommunication(driver);
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->sendLength, 22);
  EXPECT_EQ(Hex(relay->bytes.left(1)), "16");
}

TEST_F(SchedulingTest, BeforeSetComInfoNothingIsBuiltOrChanged) {
  driver.settings = nullptr;
  QueueWrites(1, 1);
  driver.ReadVarList.append(Read(100));
  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_TRUE(driver.FrameList.isEmpty());
  EXPECT_EQ(driver.queueSource, kFromNone);
  EXPECT_EQ(driver.writeBurst, 0);
  EXPECT_EQ(driver.WriteVarList.size(), 1);
  EXPECT_EQ(driver.ReadVarList.size(), 1);
}

// A screen's variable of area 7 is polled as D whatever text its name holds, and a name of
// another area does not turn it into a read of that area's object; the name is carried along.
TEST_F(SchedulingTest, ThePlannedVariableIsReadAsItsAreaWhateverItsName) {
  const QByteArray readD100 = Bytes({0x01, 0x03, 0x43, 0x9C, 0x00, 0x01, 0x51, 0xA0});
  const QByteArray readM8 = WithCrc(Bytes({0x01, 0x01, 0x02, 0x08, 0x00, 0x08}));
  const struct {
    const char* name;
    int areaType;
    const char* text;
    QByteArray frame;
  } table[] = {
      {"D", kAreaD, "100", readD100}, {"d", kAreaD, "100", readD100},
      {"", kAreaD, "100", readD100},  {"D ", kAreaD, "100", readD100},
      {"M", kAreaD, "100", readD100}, {"D", kAreaM, "8", readM8},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << '"' << row.name << "\" area " << row.areaType);
    driver.FrameList.clear();
    ReadVarDef def{};
    def.areaType = static_cast<uint8_t>(row.areaType);
    def.addrText = QString::fromLatin1(row.text);
    def.areaName = QString::fromLatin1(row.name);
    def.count = 1;
    QList<ReadVarDef*> defs{&def};
    ASSERT_EQ(RebuildReadList(driver, &defs), 1);
    const FrameInfo* frame = ComCommunication(driver);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Hex(frame->bytes), Hex(row.frame));
    EXPECT_EQ(frame->var.areaName, def.areaName);
  }
}

// Heads for which no frame can be built leave their list instead of blocking it.

TEST_F(SchedulingTest, WriteToXNoLongerBlocksTheWriteBehindIt) {
  VarInfo toX = MakeVar("X", kAreaX, 3, 1, 1, kKindWrite);
  toX.data = Bytes({1});
  driver.WriteVarList.append(toX);
  driver.WriteVarList.append(Write(10));
  driver.OnceReadVarList.append(Read(20));

  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_EQ(driver.queueSource, kFromWriteList);
  EXPECT_EQ(driver.writeBurst, 1);
  ASSERT_EQ(driver.WriteVarList.size(), 1);
  EXPECT_EQ(driver.WriteVarList.at(0).address, 10);
  EXPECT_EQ(driver.OnceReadVarList.size(), 1);  // nothing purged
  EXPECT_EQ(info.retryCount, 0);
  EXPECT_FALSE(driver.exchangeFailed);

  EXPECT_EQ(RunTurns(2), "W10 O20");
}

TEST_F(SchedulingTest, UnbuildableOneShotReadTellsItsRequesterOnlyWhenItWasTheLast) {
  RegisterCallback(driver, RecordNotification, 0);
  info.notifyTag = 77;
  VarInfo unknownArea = MakeVar("D", kAreaCount, 0, 1);
  unknownArea.ownerId = 5;
  unknownArea.itemId = 7;
  VarInfo sameRequester = MakeVar("D", kAreaD, 8, 1);
  sameRequester.ownerId = 5;
  sameRequester.itemId = 7;
  driver.OnceReadVarList.append(unknownArea);
  driver.OnceReadVarList.append(sameRequester);
  driver.OnceReadVarList.append(unknownArea);

  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_TRUE(notifications.empty());
  EXPECT_EQ(RunTurns(1), "O8");
  EXPECT_TRUE(notifications.empty());
  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_EQ(notifications,
            (std::vector<std::tuple<int, int, int, int>>{{77, 5, 7, kCallbackFailed}}));
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(driver.onceBurst, 3);
}

TEST_F(SchedulingTest, UnbuildableOneShotReadLeavesWithoutACallbackRegistered) {
  driver.OnceReadVarList.append(MakeVar("D", kAreaCount, 0, 1));
  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(driver.queueSource, kFromOnceReadList);
}

TEST_F(SchedulingTest, UnbuildableCyclicReadMovesToTheEnd) {
  driver.ReadVarList.append(MakeVar("D", kAreaCount, 0, 1));
  driver.ReadVarList.append(Read(100));
  driver.writeBurst = 2;

  EXPECT_EQ(ComCommunication(driver), nullptr);
  EXPECT_EQ(driver.queueSource, kFromReadList);
  EXPECT_EQ(driver.writeBurst, 0);
  ASSERT_EQ(driver.ReadVarList.size(), 2);
  EXPECT_EQ(driver.ReadVarList.at(0).address, 100);
  EXPECT_EQ(driver.ReadVarList.at(1).areaType, kAreaCount);
  EXPECT_EQ(RunTurns(2), "R100 -");
}

}  // namespace
}  // namespace rk27::test
