// A device write's value is in the store from the moment it reaches it; when the write is given
// up, dropped by a purge or replaced before it went out, the units it changed read as they did
// before it, in the mirror and in the per-station items alike. A write that is done keeps them.
#include <string>

#include "mirror/mirror.h"
#include "support/exchange_fixture.h"

namespace rk27::test {
namespace {

enum class Ending {
  kDone,             // built, answered
  kGivenUp,          // built, no reply, no retries left
  kPurged,           // queued behind a read that is given up, while exchanges were failing
  kReplacedPurged,   // as kPurged, after a second write of the same range replaced it
  kReadThenGivenUp,  // written through at queueing, a read of its units came back, then given up
};

class WriteUndo : public ExchangeTest {
 protected:
  WriteUndo() { info.retryLimit = 0; }

  int Set(int areaType, const char* text, const QByteArray& data, int count) {
    const QString name = QString::fromLatin1(kAreas[areaType].name);
    const QString address = QString::fromLatin1(text);
    return SetRegisterData(driver, &name, areaType, &address, 1, &data, count, 3, 4);
  }
  std::string Get(int areaType, const char* text, int count) {
    const QString address = QString::fromLatin1(text);
    QByteArray out;
    EXPECT_EQ(GetRegisterData(driver, areaType, &address, 1, &out, count), 1);
    return Hex(out);
  }
  int Silence() { return DataCom(driver, nullptr, 0)->result; }
};

TEST_F(WriteUndo, AWriteNotDoneLeavesTheUnitsAsTheyWere) {
  const struct {
    const char* what;
    int areaType;
    const char* text;
    int count;
    QByteArray before, written;
    Ending ending;
    bool relay;
  } table[] = {
      {"D done", kAreaD, "5", 2, Bytes({3, 0, 4, 0}), Bytes({7, 0, 8, 0}), Ending::kDone, false},
      {"D given up", kAreaD, "5", 2, Bytes({3, 0, 4, 0}), Bytes({7, 0, 8, 0}), Ending::kGivenUp,
       false},
      {"D given up, relay", kAreaD, "5", 2, Bytes({3, 0, 4, 0}), Bytes({7, 0, 8, 0}),
       Ending::kGivenUp, true},
      {"D purged", kAreaD, "5", 2, Bytes({3, 0, 4, 0}), Bytes({7, 0, 8, 0}), Ending::kPurged,
       false},
      {"D replaced, purged", kAreaD, "5", 2, Bytes({3, 0, 4, 0}), Bytes({7, 0, 8, 0}),
       Ending::kReplacedPurged, false},
      {"M given up", kAreaM, "11", 1, Bytes({1}), Bytes({0}), Ending::kGivenUp, false},
      {"M purged", kAreaM, "10", 3, Bytes({1, 0, 1}), Bytes({0, 1, 0}), Ending::kPurged, false},
      {"CV32 given up", kAreaCV32, "201", 2, Bytes({1, 2, 3, 4}), Bytes({9, 9, 9, 9}),
       Ending::kGivenUp, false},
      {"CV32 done", kAreaCV32, "201", 2, Bytes({1, 2, 3, 4}), Bytes({9, 9, 9, 9}), Ending::kDone,
       false},
  };
  for (int perVarStation : {0, 1}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message() << (perVarStation ? "items, " : "mirror, ") << row.what);
      driver.mirror = RegisterMirror();
      driver.DataItemList.clear();
      driver.dataItemIndex.clear();
      driver.ReadVarList.clear();
      driver.writeBurst = 0;
      driver.exchangeFailed = false;
      info.perVarStation = perVarStation;
      info.relayMode = row.relay ? 1 : 0;
      info.linkMode = 0;
      ASSERT_EQ(Set(row.areaType, row.text, row.before, row.count), 1);
      const std::string before = Get(row.areaType, row.text, row.count);
      const std::string written = Hex(row.written);
      info.linkMode = kLinkModeDevice;

      int expected = kResultNoReply;
      if (row.ending == Ending::kDone || row.ending == Ending::kGivenUp) {
        ASSERT_EQ(Set(row.areaType, row.text, row.written, row.count), 1);
        ASSERT_NE(ComCommunication(driver), nullptr);
        EXPECT_EQ(Get(row.areaType, row.text, row.count), written) << "shown while in flight";
        if (row.ending == Ending::kDone) {
          EXPECT_EQ(Answer(), kResultAccepted);
          EXPECT_EQ(Get(row.areaType, row.text, row.count), written);
          continue;
        }
        expected = ResultCode(kResultNoReply, 3, false);
      } else {
        // A read of another area is in flight when the write is queued during a run of failures.
        driver.ReadVarList.append(MakeVar("TV", kAreaTV, 0, 1));
        ASSERT_NE(ComCommunication(driver), nullptr);
        driver.exchangeFailed = true;
        if (row.ending == Ending::kReplacedPurged) {
          ASSERT_EQ(Set(kAreaTV, "9", Bytes({5, 5}), 1), 1);  // the head, which nothing replaces
          ASSERT_EQ(Set(row.areaType, row.text, row.before, row.count), 1);
        }
        ASSERT_EQ(Set(row.areaType, row.text, row.written, row.count), 1);
        EXPECT_EQ(Get(row.areaType, row.text, row.count), written) << "shown while queued";
      }
      EXPECT_EQ(Silence(), expected);
      EXPECT_TRUE(driver.WriteVarList.isEmpty());
      EXPECT_EQ(Get(row.areaType, row.text, row.count), before);
      EXPECT_EQ(Get(kAreaTV, "9", 1), "00 00");
    }
  }
}

// A read that comes back while the write waits is the device's value: taking the write back
// restores that value, not the one from before the write.
TEST_F(WriteUndo, TakingAWriteBackRestoresTheLatestValueRead) {
  for (int perVarStation : {0, 1}) {
    SCOPED_TRACE(perVarStation ? "items" : "mirror");
    driver.mirror = RegisterMirror();
    driver.DataItemList.clear();
    driver.dataItemIndex.clear();
    driver.ReadVarList.clear();
    info.perVarStation = perVarStation;
    info.linkMode = kLinkModeDevice;
    driver.ReadVarList.append(MakeVar("D", kAreaD, 5, 1));
    ASSERT_NE(ComCommunication(driver), nullptr);
    driver.exchangeFailed = true;
    ASSERT_EQ(Set(kAreaD, "5", Bytes({7, 0}), 1), 1);
    EXPECT_EQ(Get(kAreaD, "5", 1), "07 00");
    ASSERT_EQ(Answer(RegisterPayload(1, 9)), kResultAccepted);
    EXPECT_EQ(Get(kAreaD, "5", 1), "09 00");
    ASSERT_NE(ComCommunication(driver), nullptr);  // the write, written through again
    EXPECT_EQ(Get(kAreaD, "5", 1), "07 00");
    EXPECT_EQ(Silence(), ResultCode(kResultNoReply, 3, false));
    EXPECT_EQ(Get(kAreaD, "5", 1), "09 00");
  }
}

}  // namespace
}  // namespace rk27::test
