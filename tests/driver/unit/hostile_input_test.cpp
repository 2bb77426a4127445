// Inputs that fuzzing found to break the driver, each replayed through the normal calls. The
// inputs themselves are kept among the fuzz seeds (fuzz/corpus/*/regression_*).
#include <climits>

#include "exchange/exchange.h"
#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

using HostileInputTest = DriverTest;

// The host owns the settings record, so its counters can hold anything. A retry counter already
// at its maximum has no retry left: the request is given up, and the counter does not wrap round
// into a value that would keep the request retrying for ever.
TEST_F(HostileInputTest, RetryCounterAtItsMaximumGivesTheRequestUp) {
  info.retryCount = INT_MAX;
  const VarInfo var = MakeVar("D", kAreaD, 0, 1);
  AddListReadVar(driver, &var);
  ASSERT_NE(ComCommunication(driver), nullptr);
  const QByteArray nothing;
  EXPECT_EQ(DataCom(driver, &nothing, 0)->result, kResultNoReply);
  EXPECT_EQ(info.retryCount, 0);
  EXPECT_TRUE(driver.FrameList.isEmpty());
}

// Relay writes leave the frame counters as they are, so the answered count may stand at its
// maximum (or the host may have put it there); one more answer must not wrap it round.
TEST_F(HostileInputTest, AnsweredFrameCountAtItsMaximumStillEndsTheRequest) {
  info.relayMode = 1;
  info.framesExpected = 1;
  info.framesAnswered = INT_MAX;
  VarInfo write = MakeVar("D", kAreaD, 0, 1, 1, kKindWrite);
  write.data = Bytes({0x34, 0x12});
  AddListWriteVar(driver, &write, 1);
  ASSERT_NE(ComCommunication(driver), nullptr);
  const QByteArray ack = WithCrc(Bytes({1, 6, 0, 0, 0x12, 0x34}));
  EXPECT_EQ(DataCom(driver, &ack, ack.size())->result, 1);
  EXPECT_EQ(info.framesAnswered, INT_MAX);
  EXPECT_TRUE(driver.WriteVarList.isEmpty());
}

}  // namespace
}  // namespace rk27::test
