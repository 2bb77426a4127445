// Processing replies: result codes, retries, list advance, notifications, purges and the cycle
// flag.
#include <cstring>
#include <tuple>
#include <vector>

#include "core/register_areas.h"
#include "core/setup.h"
#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/exchange_fixture.h"

namespace rk27::test {
namespace {

using Notification = std::tuple<int, int, int, int>;
std::vector<Notification> notifications;

void RecordNotification(int tag, int ownerId, int itemId, int status) {
  notifications.emplace_back(tag, ownerId, itemId, status);
}

// D100, count 10: a 25-byte reply is expected.
VarInfo ReadD100(int ownerId = 0, int station = 1) {
  VarInfo var = MakeVar("D", kAreaD, 100, 10, station);
  var.ownerId = ownerId;
  return var;
}

VarInfo OnceRead(int ownerId, int itemId, int address) {
  VarInfo var = MakeVar("D", kAreaD, address, 1);
  var.ownerId = ownerId;
  var.itemId = itemId;
  return var;
}

// Codes of a request from requester 0, as the retry tables read them.
constexpr int kRetry = kResultRetrying;
constexpr int kDone = kResultAccepted;
constexpr int kGivenUp = kResultNoReply;  // given up after silence

class DataComTest : public ExchangeTest {
 protected:
  DataComTest() {
    notifications.clear();
    info.notifyTag = 77;
  }

  uint16_t D(int index) {
    const uint8_t* unit = driver.mirror.UnitBytes(kAreaD, index);
    return static_cast<uint16_t>(unit[0] | unit[1] << 8);
  }

  // The pending frame answered by nothing.
  int Silence() { return DataCom(driver, nullptr, 0)->result; }

  // "0110" as bit units, one byte each, as GetRegisterData and SetRegisterData carry them.
  static QByteArray Units(const char* bits) {
    QByteArray units;
    for (const char* bit = bits; *bit; ++bit) units.append(*bit == '1' ? '\1' : '\0');
    return units;
  }

  // Empty stores, and a new burst of one-shot reads for the scheduler.
  void ResetStores() {
    driver.mirror = RegisterMirror();
    driver.DataItemList.clear();
    driver.dataItemIndex.clear();
    driver.onceBurst = 0;
  }
};

TEST_F(DataComTest, NothingPendingReportsAcceptedAndChangesNothingElse) {
  driver.ResultInfo.ownerId = 9;
  driver.ResultInfo.station = 4;
  driver.ResultInfo.result = 55;
  driver.ReadVarList.append(ReadD100());
  driver.WriteVarList.append(MakeVar("D", kAreaD, 0, 1, 1, kKindWrite));
  const ComInfo before = info;

  const QByteArray junk = Bytes({1, 2, 3});
  EXPECT_EQ(DataCom(driver, &junk, 3), &driver.ResultInfo);
  EXPECT_EQ(driver.ResultInfo.result, kResultAccepted);
  EXPECT_EQ(driver.ResultInfo.ownerId, 9);
  EXPECT_EQ(driver.ResultInfo.station, 4);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
  EXPECT_EQ(driver.ReadVarList.size(), 1);
  EXPECT_EQ(driver.WriteVarList.size(), 1);
  EXPECT_EQ(driver.queueSource, kFromNone);
}

TEST_F(DataComTest, BeforeSetComInfoReportsAcceptedAndKeepsThePendingFrame) {
  driver.ReadVarList.append(ReadD100());
  ASSERT_NE(ComCommunication(driver), nullptr);
  const QByteArray reply = ReplyTo(driver.FrameList.at(0));
  driver.settings = nullptr;
  EXPECT_EQ(Reply(reply), kResultAccepted);
  EXPECT_EQ(driver.FrameList.size(), 1);
  EXPECT_FALSE(driver.exchangeFailed);
  EXPECT_EQ(driver.cyclicProgress, 0);
}

TEST_F(DataComTest, OwnLinkReadIsDecodedAndAdvances) {
  driver.ReadVarList.append(MakeVar("D", kAreaD, 100, 2));
  driver.ReadVarList.append(ReadD100());
  driver.exchangeFailed = true;
  EXPECT_EQ(Exchange(Bytes({0x12, 0x34, 0x56, 0x78})), kResultAccepted);
  EXPECT_EQ(D(100), 0x1234);
  EXPECT_EQ(D(101), 0x5678);
  EXPECT_FALSE(driver.exchangeFailed);
  EXPECT_TRUE(driver.FrameList.isEmpty());
  EXPECT_EQ(driver.ReadVarList.at(1).count, 2);
}

TEST_F(DataComTest, OtherLinkReadIsAcceptedWithoutDecoding) {
  VarInfo otherLink = MakeVar("D", kAreaD, 100, 2);
  otherLink.linkId = 2;
  driver.ReadVarList.append(otherLink);
  EXPECT_EQ(Exchange(Bytes({0x12, 0x34, 0x56, 0x78})), kResultOtherLink);
  EXPECT_EQ(D(100), 0);
  EXPECT_TRUE(driver.FrameList.isEmpty());
}

// Replies that have the length and the CRC the frame expects but answer another request: a late
// reply of another station, another function code, an exception, another byte count.
TEST_F(DataComTest, AReplyMustAnswerItsOwnRequest) {
  const struct {
    const char* what;
    VarInfo request;
    bool write;
    QByteArray body;  // the reply without its CRC
  } table[] = {
      {"another station", MakeVar("D", kAreaD, 100, 1), false,
       Bytes({0x02, 0x03, 0x02, 0x00, 0x65})},
      {"another function code", MakeVar("D", kAreaD, 100, 1), false,
       Bytes({0x01, 0x04, 0x02, 0x00, 0x65})},
      {"another byte count", MakeVar("D", kAreaD, 100, 2), false,
       Bytes({0x01, 0x03, 0x02, 0x00, 0x65, 0x00, 0x66})},
      {"an exception to a read of no registers", MakeVar("D", kAreaD, 100, 0), false,
       Bytes({0x01, 0x83, 0x02})},
      {"a single-register reply to a multiple write", MakeVar("D", kAreaD, 100, 2, 1, kKindWrite),
       true, Bytes({0x01, 0x06, 0x43, 0x9C, 0x00, 0x02})},
      {"a write reply from another station", MakeVar("M", kAreaM, 5, 1, 1, kKindWrite), true,
       Bytes({0x03, 0x05, 0x02, 0x05, 0xFF, 0x00})},
  };
  info.retryLimit = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.ReadVarList.clear();
    driver.WriteVarList.clear();
    (row.write ? driver.WriteVarList : driver.ReadVarList).append(row.request);
    ASSERT_NE(ComCommunication(driver), nullptr);
    const QByteArray reply = WithCrc(row.body);
    ASSERT_EQ(reply.size(), driver.FrameList.at(0).replyLength);
    EXPECT_EQ(Reply(reply), kResultBadReply);
    EXPECT_EQ(D(100), 0);
  }
}

// A write reply of the right length and CRC from the right station is taken only when it echoes
// the frame's address and its value (5, 6) or quantity (16): otherwise it answers another write.
TEST_F(DataComTest, AWriteReplyMustEchoItsAddressAndValueOrQuantity) {
  VarInfo coil = MakeVar("M", kAreaM, 5, 1, 1, kKindWrite);
  coil.data = Bytes({1});
  VarInfo single = MakeVar("D", kAreaD, 100, 1, 1, kKindWrite);
  single.data = Bytes({0x34, 0x12});
  VarInfo multiple = MakeVar("D", kAreaD, 100, 2, 1, kKindWrite);
  multiple.data = Bytes({0x34, 0x12, 0x78, 0x56});
  const struct {
    const char* what;
    VarInfo request;
    int at;  // reply byte changed; 0: the exact echo
    int code;
  } table[] = {
      {"coil, exact echo", coil, 0, kResultAccepted},
      {"coil, another address", coil, 3, kResultBadReply},
      {"coil, another state", coil, 4, kResultBadReply},
      {"register, exact echo", single, 0, kResultAccepted},
      {"register, another address", single, 2, kResultBadReply},
      {"register, another value", single, 5, kResultBadReply},
      {"registers, exact echo", multiple, 0, kResultAccepted},
      {"registers, another address", multiple, 3, kResultBadReply},
      {"registers, another quantity", multiple, 5, kResultBadReply},
  };
  info.retryLimit = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.WriteVarList.clear();
    driver.WriteVarList.append(row.request);
    driver.writeBurst = 0;
    const FrameInfo* frame = ComCommunication(driver);
    ASSERT_NE(frame, nullptr);
    QByteArray body = frame->bytes.left(6);
    if (row.at) body[row.at] = static_cast<char>(body[row.at] ^ 0x01);
    EXPECT_EQ(Reply(WithCrc(body)), row.code);
    EXPECT_TRUE(driver.FrameList.isEmpty());
  }
}

// Relay frames get their replies from the relay device, in its own form.
TEST_F(DataComTest, RelayRepliesAreNotMatchedToTheirRequest) {
  info.relayMode = 1;
  driver.ReadVarList.append(MakeVar("D", kAreaD, 100, 1));
  ASSERT_NE(ComCommunication(driver), nullptr);
  EXPECT_EQ(Reply(WithCrc(Bytes({0x02, 0x03, 0x02, 0x00, 0x65}))), kResultAccepted);
  EXPECT_EQ(D(100), 0x65);
}

// A host-made bit read that starts inside a byte: payload bit i is unit start + i, in the mirror
// and in the items alike, and the units around the read keep their values.
TEST_F(DataComTest, ABitReadOffAByteBoundaryDecodesEachBitToItsOwnUnit) {
  const struct {
    int areaType;
    int start;
    QByteArray payload;
    const char* before;  // units 0-23, as GetRegisterData reads them
    const char* after;
  } table[] = {
      {kAreaM, 3, Bytes({0x05}), "000000000000000000000000", "000101000000000000000000"},
      {kAreaM, 13, Bytes({0xFF, 0x01}), "000000000000000000000000", "000000000000011111111100"},
      {kAreaX, 7, Bytes({0x02}), "000000000000000000000000", "000000001000000000000000"},
      {kAreaM, 3, Bytes({0x00}), "111111111111111111111111", "111000000001111111111111"},
  };
  for (int perVarStation : {0, 1}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message() << (perVarStation ? "items" : "mirror") << ", "
                                      << kAreas[row.areaType].name << row.start);
      ResetStores();
      info.perVarStation = perVarStation;
      const QString name = QString::fromLatin1(kAreas[row.areaType].name), zero = "0";
      const QByteArray before = Units(row.before);
      info.linkMode = 0;
      // X takes no writes; its units start at 0.
      if (row.areaType != kAreaX) {
        ASSERT_EQ(SetRegisterData(driver, &name, row.areaType, &zero, 1, &before, 24, 0, 0), 1);
      }
      VarInfo read =
          MakeVar(kAreas[row.areaType].name, row.areaType, row.start, row.payload.size());
      AddListOnceReadVar(driver, &read, 1);
      ASSERT_NE(ComCommunication(driver), nullptr);
      ASSERT_EQ(Answer(row.payload), kResultAccepted);
      QByteArray out;
      ASSERT_EQ(GetRegisterData(driver, row.areaType, &zero, 1, &out, 24), 1);
      EXPECT_EQ(out, Units(row.after));
    }
  }
}

// The numbers themselves, as the host reads them.
TEST(ResultCodes, EveryCheckWithItsOffset) {
  const int ownerIds[] = {0, 5, 12, -1};
  const struct {
    ReplyCheck check;
    bool ownLink;
    int codes[4];  // for the ownerIds above
  } table[] = {
      {ReplyCheck::kValidRead, true, {1, 1, 1, 1}},
      {ReplyCheck::kValidWrite, true, {1, 1, 1, 1}},
      {ReplyCheck::kInvalid, true, {11, 16, 11, 11}},
      {ReplyCheck::kNoReply, true, {41, 46, 41, 41}},
      {ReplyCheck::kBadLength, true, {71, 76, 71, 71}},
      {ReplyCheck::kValidRead, false, {100, 100, 100, 100}},
      {ReplyCheck::kValidWrite, false, {100, 100, 100, 100}},
      {ReplyCheck::kInvalid, false, {111, 116, 111, 111}},
      {ReplyCheck::kNoReply, false, {141, 146, 141, 141}},
      {ReplyCheck::kBadLength, false, {171, 176, 171, 171}},
  };
  for (const auto& row : table)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(MakeResultCode(row.check, row.ownLink, ownerIds[i]), row.codes[i])
          << "check " << static_cast<int>(row.check) << (row.ownLink ? ", own" : ", other")
          << " link, ownerId " << ownerIds[i];
}

TEST_F(DataComTest, FinalFailureCodesCarryTheRequestersOffset) {
  enum Fault { kCorrupt, kNothing, kShort };
  const int ownerIds[] = {0, 5, 12, -1};
  const struct {
    int linkId;
    Fault fault;
    int codes[4];  // for the ownerIds above
  } table[] = {
      {1, kCorrupt, {11, 16, 11, 11}},     {1, kNothing, {41, 46, 41, 41}},
      {1, kShort, {71, 76, 71, 71}},       {2, kCorrupt, {111, 116, 111, 111}},
      {2, kNothing, {141, 146, 141, 141}}, {2, kShort, {171, 176, 171, 171}},
  };
  info.retryLimit = 0;
  driver.ReadVarList.append(ReadD100());
  for (const auto& row : table) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "link " << row.linkId << ", fault " << row.fault
                                      << ", ownerId " << ownerIds[i]);
      driver.ReadVarList[0].linkId = row.linkId;
      driver.ReadVarList[0].ownerId = ownerIds[i];
      ASSERT_NE(ComCommunication(driver), nullptr);
      const QByteArray good = ReplyTo(driver.FrameList.at(0));
      ASSERT_EQ(good.size(), 25);
      const int code = row.fault == kCorrupt   ? AnswerCorrupt()
                       : row.fault == kNothing ? Silence()
                                               : Reply(good.left(24));
      EXPECT_EQ(code, row.codes[i]);
      EXPECT_EQ(driver.ResultInfo.ownerId, ownerIds[i]);
      EXPECT_TRUE(driver.FrameList.isEmpty());
    }
  }
}

TEST_F(DataComTest, RetryLimitCountsTheResendsBeforeGivingUp) {
  const struct {
    int retryLimit;
    std::vector<int> codes;
  } table[] = {{0, {kGivenUp}}, {2, {kRetry, kRetry, kGivenUp}}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.retryLimit);
    info.retryLimit = row.retryLimit;
    driver.ReadVarList.clear();
    driver.ReadVarList.append(ReadD100());
    driver.ReadVarList.append(MakeVar("D", kAreaD, 200, 1));
    const FrameInfo* frame = ComCommunication(driver);
    ASSERT_NE(frame, nullptr);
    for (size_t i = 0; i < row.codes.size(); ++i) {
      EXPECT_EQ(ComCommunication(driver), frame);
      EXPECT_EQ(Silence(), row.codes[i]);
      EXPECT_TRUE(driver.exchangeFailed);
      EXPECT_EQ(info.retryCount, i + 1 < row.codes.size() ? static_cast<int>(i) + 1 : 0);
    }
    EXPECT_TRUE(driver.FrameList.isEmpty());
    EXPECT_EQ(driver.ReadVarList.at(0).address, 200);
  }
}

TEST_F(DataComTest, EachRequestHasRetriesOfItsOwn) {
  // Two cyclic reads in turn: 'f' is a failed exchange, 's' a success; each request runs until it
  // succeeds or is given up, and is sent at most retryLimit + 1 times.
  const struct {
    int retryLimit;
    const char* outcomes;
    std::vector<int> codes;
  } table[] = {
      {2, "fs ffs", {kRetry, kDone, kRetry, kRetry, kDone}},
      {1, "fs fs", {kRetry, kDone, kRetry, kDone}},
      {2, "ffs fff", {kRetry, kRetry, kDone, kRetry, kRetry, kGivenUp}},
      {3, "fffs fffs", {kRetry, kRetry, kRetry, kDone, kRetry, kRetry, kRetry, kDone}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.outcomes);
    info.retryLimit = row.retryLimit;
    driver.ReadVarList.clear();
    driver.ReadVarList.append(ReadD100());
    driver.ReadVarList.append(MakeVar("D", kAreaD, 200, 1));
    std::vector<int> codes;
    for (const char* outcome = row.outcomes; *outcome; ++outcome) {
      if (*outcome == ' ') continue;  // between the two requests
      ASSERT_NE(ComCommunication(driver), nullptr);
      codes.push_back(*outcome == 's' ? Answer() : Silence());
      if (codes.back() != kResultRetrying) {
        EXPECT_EQ(info.retryCount, 0);
      }
    }
    EXPECT_EQ(codes, row.codes);
  }
}

// After a completed request, the next one fails once: code 0 comes with that request's fields.
TEST_F(DataComTest, WhileRetryingResultInfoDescribesTheRequestRetried) {
  VarInfo write = MakeVar("D", kAreaD, 300, 1, 1, kKindWrite);
  write.ownerId = 5;
  write.itemId = 8;
  write.addrText = QStringLiteral("300");
  write.data = Bytes({0x34, 0x12});
  VarInfo once = write;
  once.kind = kKindRead;
  const struct {
    const char* what;
    QList<VarInfo>* list;
    VarInfo request;
  } table[] = {
      {"a write", &driver.WriteVarList, write},
      {"a one-shot read", &driver.OnceReadVarList, once},
      {"a cyclic read", &driver.ReadVarList, once},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    driver.ReadVarList.clear();
    driver.ReadVarList.append(ReadD100(3));
    ASSERT_EQ(Exchange(), kResultAccepted);
    driver.ReadVarList.clear();
    row.list->append(row.request);
    ASSERT_NE(ComCommunication(driver), nullptr);
    ASSERT_EQ(Silence(), kResultRetrying);
    const VarInfo& result = driver.ResultInfo;
    EXPECT_EQ(result.ownerId, 5);
    EXPECT_EQ(result.itemId, 8);
    EXPECT_EQ(result.kind, row.request.kind);
    EXPECT_EQ(result.address, 300);
    EXPECT_EQ(result.addrText, QStringLiteral("300"));
    EXPECT_TRUE(result.data.isEmpty());
    ASSERT_EQ(Answer(), kResultAccepted);
  }
}

TEST_F(DataComTest, FailedCyclicReadMovesToTheEndAndIsReported) {
  info.retryLimit = 0;
  VarInfo first = ReadD100(3, 6);
  first.itemId = 4;
  first.addrText = QString::fromLatin1("100");
  first.data = Bytes({9, 9});
  driver.ReadVarList.append(first);
  driver.ReadVarList.append(MakeVar("D", kAreaD, 200, 1));
  ASSERT_NE(ComCommunication(driver), nullptr);
  EXPECT_EQ(Silence(), 44);

  ASSERT_EQ(driver.ReadVarList.size(), 2);
  EXPECT_EQ(driver.ReadVarList.at(0).address, 200);
  EXPECT_EQ(driver.ReadVarList.at(1).address, 100);
  const VarInfo& reported = driver.ResultInfo;
  EXPECT_EQ(reported.ownerId, 3);
  EXPECT_EQ(reported.itemId, 4);
  EXPECT_EQ(reported.station, 6);
  EXPECT_EQ(reported.address, 100);
  EXPECT_EQ(reported.count, 10);
  EXPECT_EQ(reported.areaName, QString::fromLatin1("D"));
  EXPECT_EQ(reported.addrText, QString::fromLatin1("100"));
  EXPECT_TRUE(reported.data.isEmpty());
}

TEST_F(DataComTest, CompletedWriteLeavesItsListAndIsReportedWithoutItsData) {
  VarInfo write = MakeVar("D", kAreaD, 5, 1, 1, kKindWrite);
  write.data = Bytes({0x34, 0x12});
  driver.WriteVarList.append(write);
  driver.ResultInfo.data = Bytes({1});
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());
  EXPECT_EQ(driver.ResultInfo.address, 5);
  EXPECT_EQ(driver.ResultInfo.kind, 1);
  EXPECT_TRUE(driver.ResultInfo.data.isEmpty());
}

TEST_F(DataComTest, RequestOfSeveralFramesAdvancesOnlyAfterTheLast) {
  driver.ReadVarList.append(ReadD100());
  driver.ReadVarList.append(MakeVar("D", kAreaD, 200, 1));
  ASSERT_NE(ComCommunication(driver), nullptr);
  info.framesExpected = 2;
  EXPECT_EQ(Answer(), kResultAccepted);
  EXPECT_TRUE(driver.FrameList.isEmpty());
  EXPECT_EQ(driver.ReadVarList.at(0).address, 100);
  EXPECT_EQ(driver.cyclicProgress, 0);
}

// One-shot notifications.

TEST_F(DataComTest, RequesterIsToldOnceWithTheStatusOfItsLastExchange) {
  const struct {
    bool lastFails;
    int status;
  } table[] = {{false, kCallbackDone}, {true, kCallbackFailed}};
  RegisterCallback(driver, RecordNotification, 0);
  info.retryLimit = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.status);
    notifications.clear();
    driver.onceBurst = 0;  // each row starts a fresh burst of one-shot reads
    for (int a = 0; a < 3; ++a) driver.OnceReadVarList.append(OnceRead(5, 7, a));
    EXPECT_EQ(Exchange(), kResultAccepted);
    EXPECT_EQ(Exchange(), kResultAccepted);
    EXPECT_TRUE(notifications.empty());
    ASSERT_NE(ComCommunication(driver), nullptr);
    EXPECT_EQ(row.lastFails ? AnswerCorrupt() : Answer(),
              row.lastFails ? ResultCode(kResultBadReply, 5, false) : kResultAccepted);
    EXPECT_EQ(notifications, (std::vector<Notification>{{77, 5, 7, row.status}}));
    EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  }
}

TEST_F(DataComTest, EachRequesterIsToldWhenItsOwnLastEntryIsDone) {
  RegisterCallback(driver, RecordNotification, 0);
  driver.OnceReadVarList.append(OnceRead(1, 1, 0));
  driver.OnceReadVarList.append(OnceRead(2, 2, 1));
  driver.OnceReadVarList.append(OnceRead(1, 2, 2));
  driver.OnceReadVarList.append(OnceRead(1, 1, 3));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(notifications,
            (std::vector<Notification>{
                {77, 2, 2, kCallbackDone}, {77, 1, 2, kCallbackDone}, {77, 1, 1, kCallbackDone}}));
}

TEST_F(DataComTest, OneShotReadOfAnotherLinkIsNotNotified) {
  RegisterCallback(driver, RecordNotification, 0);
  VarInfo otherLink = OnceRead(5, 7, 0);
  otherLink.linkId = 2;
  driver.OnceReadVarList.append(otherLink);
  EXPECT_EQ(Exchange(Bytes({0x12, 0x34})), kResultOtherLink);
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(D(0), 0);
}

TEST_F(DataComTest, WithoutACallbackOneShotReadsStillComplete) {
  driver.OnceReadVarList.append(OnceRead(5, 7, 0));
  driver.OnceReadVarList.append(OnceRead(5, 7, 1));
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_EQ(driver.ResultInfo.address, 1);
}

// Purges after a request is given up.

VarInfo Queued(int ownerId, int itemId, int station, int kind, int linkId = 1) {
  VarInfo var = MakeVar("D", kAreaD, 10 * ownerId + itemId, 1, station, kind);
  var.ownerId = ownerId;
  var.itemId = itemId;
  var.linkId = linkId;
  return var;
}

// A give-up drops the queued one-shot reads and writes of the failed station (of every station
// while perVarStation is 0), and every requester of the own link whose work went is told once,
// as failed: the one whose one-shot read was given up and heard of it already is not told again.
// Another link's requesters are not this driver's to tell.
TEST_F(DataComTest, GivingUpDropsTheQueuedWorkOfTheFailedStationAndTellsItsRequesters) {
  const struct {
    const char* what;
    int perVarStation;
    VarInfo given;                       // the request that fails for good
    std::vector<Notification> notified;  // in order
    std::vector<int> remaining;          // ownerIds left in OnceReadVarList, then WriteVarList
  } table[] = {
      {"one station",
       1,
       ReadD100(0, 3),
       {{77, 1, 1, kCallbackFailed}, {77, 4, 2, kCallbackFailed}},
       {2, 3}},
      {"every station",
       0,
       ReadD100(0, 3),
       {{77, 1, 1, kCallbackFailed},
        {77, 2, 5, kCallbackFailed},
        {77, 3, 9, kCallbackFailed},
        {77, 4, 2, kCallbackFailed}},
       {}},
      {"a one-shot read whose requester also had a write queued",
       1,
       Queued(4, 2, 3, kKindRead),
       {{77, 4, 2, kCallbackFailed}, {77, 1, 1, kCallbackFailed}},
       {2, 3}},
  };
  RegisterCallback(driver, RecordNotification, 0);
  info.retryLimit = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    notifications.clear();
    driver.ReadVarList.clear();
    driver.OnceReadVarList.clear();
    driver.WriteVarList.clear();
    driver.onceBurst = 0;
    info.perVarStation = row.perVarStation;
    (row.given.kind == kKindRead && row.given.ownerId ? driver.OnceReadVarList : driver.ReadVarList)
        .append(row.given);
    ASSERT_NE(ComCommunication(driver), nullptr);
    // Queued by screens while the request is in flight.
    driver.OnceReadVarList.append(Queued(1, 1, 3, kKindRead));
    driver.OnceReadVarList.append(Queued(1, 1, 3, kKindRead));
    driver.OnceReadVarList.append(Queued(2, 5, 4, kKindRead));
    driver.OnceReadVarList.append(Queued(6, 6, 3, kKindRead, 2));
    driver.WriteVarList.append(Queued(3, 9, 4, kKindWrite));
    driver.WriteVarList.append(Queued(1, 1, 3, kKindWrite));
    driver.WriteVarList.append(Queued(4, 2, 3, kKindWrite));

    EXPECT_EQ(Silence(), ResultCode(kResultNoReply, row.given.ownerId, false));
    EXPECT_EQ(notifications, row.notified);
    std::vector<int> remaining;
    for (const VarInfo& var : driver.OnceReadVarList) remaining.push_back(var.ownerId);
    for (const VarInfo& var : driver.WriteVarList) remaining.push_back(var.ownerId);
    EXPECT_EQ(remaining, row.remaining);
  }
}

// Without a callback the purge is the same, and answered writes never notify.
TEST_F(DataComTest, PurgesWithoutACallbackAndAnsweredWritesAreSilent) {
  info.retryLimit = 0;
  driver.ReadVarList.append(ReadD100(0, 3));
  ASSERT_NE(ComCommunication(driver), nullptr);
  driver.OnceReadVarList.append(Queued(1, 1, 3, kKindRead));
  driver.WriteVarList.append(Queued(2, 2, 3, kKindWrite));
  EXPECT_EQ(Silence(), kResultNoReply);
  EXPECT_TRUE(driver.OnceReadVarList.isEmpty());
  EXPECT_TRUE(driver.WriteVarList.isEmpty());

  RegisterCallback(driver, RecordNotification, 0);
  driver.WriteVarList.append(Queued(2, 2, 1, kKindWrite));
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());
  EXPECT_TRUE(notifications.empty());
}

// The cycle flag and broadcasts.

TEST_F(DataComTest, CycleIsDoneAfterOneRequestMoreThanTheReadListHolds) {
  for (int a = 0; a < 3; ++a) driver.ReadVarList.append(MakeVar("D", kAreaD, a, 1));
  driver.WriteVarList.append(MakeVar("D", kAreaD, 9, 1, 1, kKindWrite));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(info.cycleDone, 0);
  EXPECT_EQ(driver.cyclicProgress, 3);
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(info.cycleDone, 1);
  EXPECT_EQ(driver.cyclicProgress, 0);

  // A failed exchange starts the count again.
  ASSERT_NE(ComCommunication(driver), nullptr);
  EXPECT_EQ(Silence(), kResultRetrying);
  EXPECT_EQ(info.cycleDone, 0);
  EXPECT_EQ(driver.cyclicProgress, 0);
  EXPECT_EQ(Answer(), kResultAccepted);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(info.cycleDone, 0);
  EXPECT_EQ(Exchange(), kResultAccepted);
  EXPECT_EQ(info.cycleDone, 1);
}

TEST_F(DataComTest, BroadcastWithoutReplyIsAccepted) {
  driver.ReadVarList.append(ReadD100(0, 0));
  driver.ReadVarList.append(MakeVar("D", kAreaD, 200, 1));
  driver.WriteVarList.append(MakeVar("D", kAreaD, 0, 1, 0, kKindWrite));
  ASSERT_NE(ComCommunication(driver), nullptr);
  ASSERT_EQ(driver.FrameList.at(0).replyLength, 0);
  EXPECT_EQ(Reply(QByteArray(), 0), kResultAccepted);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());

  ASSERT_NE(ComCommunication(driver), nullptr);
  ASSERT_EQ(driver.FrameList.at(0).replyLength, 0);
  EXPECT_EQ(Silence(), kResultAccepted);
  EXPECT_EQ(driver.ReadVarList.at(0).address, 200);
  EXPECT_EQ(driver.ResultInfo.station, 0);
}

// Lengths that leave no room for a CRC, and a missing reply array.
TEST_F(DataComTest, UnusableReplyLengthsAreRejectedNotRead) {
  const QByteArray one = Bytes({0x01});
  const struct {
    int replyLength;  // of the pending frame
    const QByteArray* reply;
    int length;
    int code;
  } table[] = {
      {kReplyAnyLength, &one, 1, kResultBadReply},
      {kReplyAnyLength, &one, -3, kResultBadReply},
      {kReplyAnyLength, nullptr, 25, kResultBadReply},
      {kReplyAnyLength, nullptr, 1, kResultBadReply},
      {kReplyAnyLength, nullptr, 0, kResultNoReply},
      {25, nullptr, 25, kResultBadReply},
      {25, &one, -1, kResultWrongLength},
      {25, nullptr, 0, kResultNoReply},
  };
  info.retryLimit = 0;
  driver.ReadVarList.append(ReadD100());
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row.replyLength << " " << row.length);
    FrameInfo* frame = ComCommunication(driver);
    ASSERT_NE(frame, nullptr);
    frame->replyLength = row.replyLength;
    EXPECT_EQ(DataCom(driver, row.reply, row.length)->result, row.code);
  }
  FrameInfo* frame = ComCommunication(driver);
  ASSERT_NE(frame, nullptr);
  const QByteArray good = ReplyTo(*frame);
  frame->replyLength = -1;
  EXPECT_EQ(Reply(good), kResultAccepted);
}

}  // namespace
}  // namespace rk27::test
