// rk27poll writing to a simulated PLC: bits, words and 32-bit counters reach the station's
// image, and the next pass reads them back.
#include <gtest/gtest.h>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

TEST(PollWritesTest, BitsWordsAndCountersReachTheImageAndReadBack) {
  SimOnPty sim({1});
  sim.SetBit(1, kAreaM, 2001, true);  // to be cleared
  // Blocks of 2 units: the five words and the three counters each take several requests.
  // The counters are read back in requests of one counter each, which the driver reads whole.
  const PollRun run = RunPoll(PollArgs(sim.Path(), {"--block-size",
                                                    "2",
                                                    "-1",
                                                    "--write",
                                                    "Y3=1",
                                                    "--write",
                                                    "M2000=1,0,1",
                                                    "--write",
                                                    "S7=1",
                                                    "--write",
                                                    "D10=1234,0xBEEF,7,8,9",
                                                    "--write",
                                                    "SD8005=65535",
                                                    "--write",
                                                    "TV3@s16=-1",
                                                    "--write",
                                                    "CV10=42",
                                                    "--write",
                                                    "CV200=74565,4294967295,3",
                                                    "Y0:8",
                                                    "M2000:3",
                                                    "D10:5",
                                                    "CV200:2"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> writes = run.Events("write");
  ASSERT_EQ(writes.size(), 8u);
  for (const QJsonValue& w : writes)
    EXPECT_EQ(w["status"].toString().toStdString(), "done") << w["name"].toString().toStdString();

  EXPECT_TRUE(sim.Bit(1, kAreaY, 3));
  EXPECT_TRUE(sim.Bit(1, kAreaM, 2000));
  EXPECT_FALSE(sim.Bit(1, kAreaM, 2001));
  EXPECT_TRUE(sim.Bit(1, kAreaM, 2002));
  EXPECT_TRUE(sim.Bit(1, kAreaS, 7));
  const uint16_t words[] = {1234, 0xBEEF, 7, 8, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sim.Word(1, kAreaD, 10 + i), words[i]) << "D" << 10 + i;
  EXPECT_EQ(sim.Word(1, kAreaSD, 5), 0xFFFF);
  EXPECT_EQ(sim.Word(1, kAreaTV, 3), 0xFFFF);
  EXPECT_EQ(sim.Word(1, kAreaCV, 10), 42);
  EXPECT_EQ(sim.Counter(1, 0), 74565u);
  EXPECT_EQ(sim.Counter(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(sim.Counter(1, 2), 3u);

  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(Numbers(VariableIn(passes[0], "Y0:8")["values"]), (V{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "M2000:3")["values"]), (V{1, 0, 1}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "D10:5")["values"]), (V{1234, 0xBEEF, 7, 8, 9}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "CV200:2")["values"]), (V{74565, 0xFFFFFFFF}));
}

TEST(PollWritesTest, AQueuedWriteOfTheSameRangeIsSupersededNotLost) {
  SimOnPty sim({1});
  // The first write is at the head of the queue; the third folds into the second.
  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--write", "D10=1", "--write", "D10=2", "--write", "D10=3"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> writes = run.Events("write");
  EXPECT_EQ(Named(writes, "D10=1")["status"].toString().toStdString(), "done");
  EXPECT_EQ(Named(writes, "D10=2")["status"].toString().toStdString(), "superseded");
  EXPECT_EQ(Named(writes, "D10=3")["status"].toString().toStdString(), "done");
  EXPECT_EQ(run.Summary()["frames_sent"].toInt(), 2);
  EXPECT_EQ(sim.Word(1, kAreaD, 10), 3);
}

TEST(PollWritesTest, BroadcastWritesExpectNoReply) {
  SimOnPty sim({1});
  const PollRun run = RunPoll(PollArgs(sim.Path(), {"-a", "0", "--write", "D30=5"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // No station confirms a broadcast: it is sent, not done.
  EXPECT_EQ(Named(run.Events("write"), "D30=5")["status"].toString().toStdString(), "sent");
  EXPECT_EQ(run.Summary()["bytes_in"].toInt(), 0);
}

}  // namespace
}  // namespace rk27::e2e
