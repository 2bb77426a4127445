// The driver core as a host runs it, against the simulated PLC on a pseudo-terminal: each frame
// goes out on the line, and what the station answers goes back to DataCom.
#include <gtest/gtest.h>

#include "e2e/raw_line.h"
#include "e2e/sim_on_pty.h"
#include "exchange/exchange.h"
#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::e2e {
namespace {

constexpr int kStation = 1;
// More exchanges than any test here queues: the loop ends even if the driver never went idle.
constexpr int kMaxExchanges = 64;

class DriverAgainstSim : public test::DriverTest {
 protected:
  DriverAgainstSim() : line_(RawLine::Open(sim_.Path())) {
    EXPECT_TRUE(line_.IsOpen());
    info.defaultStation = kStation;
    info.linkMode = kLinkModeDevice;
  }

  // Runs the exchange loop until the driver has nothing left to send; returns the result codes.
  std::vector<int> RunUntilIdle() {
    std::vector<int> codes;
    for (int i = 0; i < kMaxExchanges; ++i) {
      const FrameInfo* frame = ComCommunication(driver);
      if (!frame) break;
      EXPECT_TRUE(line_.Write(Bytes(frame->bytes.begin(), frame->bytes.end())));
      const size_t expected = frame->replyLength > 0 ? frame->replyLength : 0;
      const Bytes reply = expected ? line_.Collect(kArrivalLimit, expected) : Bytes();
      const QByteArray received(reinterpret_cast<const char*>(reply.data()),
                                static_cast<int>(reply.size()));
      codes.push_back(DataCom(driver, &received, received.size())->result);
    }
    EXPECT_TRUE(driver.FrameList.isEmpty()) << "the loop ran out before the driver went idle";
    return codes;
  }

  SimOnPty sim_{{kStation}};
  RawLine line_;
};

// Three counters written in blocks of one or two counters each land on their own counters.
TEST_F(DriverAgainstSim, Cv32WritesInSeveralBlocksLandOnTheirOwnCounters) {
  for (int blockSize : {2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "blockSize " << blockSize);
    sim_.Serve({kStation});
    info.blockSize = blockSize;
    const QString name = QStringLiteral("CV32"), text = QStringLiteral("201");
    const QByteArray values =
        test::Bytes({0x45, 0x23, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0});
    ASSERT_EQ(SetRegisterData(driver, &name, kAreaCV32, &text, kStation, &values, 6, 0, 0), 1);
    for (int code : RunUntilIdle()) EXPECT_EQ(code, kResultAccepted);
    EXPECT_EQ(sim_.Counter(kStation, 1), 74565u);
    EXPECT_EQ(sim_.Counter(kStation, 2), 0xFFFFFFFFu);
    EXPECT_EQ(sim_.Counter(kStation, 3), 3u);
  }
}

// A one-shot read that starts inside a byte, M13 on, reads each bit into its own unit.
TEST_F(DriverAgainstSim, ABitReadOffAByteBoundaryReadsTheStationsBits) {
  for (int index : {13, 15, 17}) sim_.SetBit(kStation, kAreaM, index, true);
  VarInfo read = test::MakeVar("M", kAreaM, 13, 1, kStation);
  AddListOnceReadVar(driver, &read, 1);
  EXPECT_EQ(RunUntilIdle(), std::vector<int>{kResultAccepted});
  const QString text = QStringLiteral("8");
  QByteArray out;
  ASSERT_EQ(GetRegisterData(driver, kAreaM, &text, kStation, &out, 16), 1);
  EXPECT_EQ(test::Hex(out), "00 00 00 00 00 01 00 01 00 01 00 00 00 00 00 00");
}

}  // namespace
}  // namespace rk27::e2e
