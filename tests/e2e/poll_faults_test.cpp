// rk27poll when replies go wrong: a station that does not answer, corrupted replies, and
// replies that arrive twice.
#include <gtest/gtest.h>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

TEST(PollFaultsTest, SilentStationIsRetriedGivenUpPurgedAndRecovers) {
  SimOnPty sim({1});  // station 2 does not answer at first
  const PollRun run =
      RunPoll(PollArgs(sim.Path(),
                       {"--per-station", "--retries", "2",       "-o",      "0.1",      "-l",
                        "100",           "--cycles",  "6",       "-v",      "1/D100:2", "2/D100:2",
                        "--write",       "2/D10=7",   "--write", "1/D11=8", "--once",   "2/D20",
                        "--once",        "1/D21"}),
              [&](const QJsonValue& event) {
                if (event["event"].toString().toStdString() != "pass" || event["pass"].toInt() != 2)
                  return;
                sim.Serve({1, 2});
                sim.SetWord(2, kAreaD, 100, 222);
              });

  // A pass lost station 2, so not everything succeeded.
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  // The first request, the write to station 2, is sent three times: two retries, then given up.
  const std::string& trace = run.errors;
  const size_t giveUp = trace.find("result 41 no reply");
  ASSERT_NE(giveUp, std::string::npos) << trace;
  EXPECT_EQ(Occurrences(trace.substr(0, giveUp), "result 0 retrying"), 2);
  EXPECT_EQ(Occurrences(trace.substr(0, giveUp), "-> 02 06 43 42 00 07"), 3);

  const std::vector<QJsonValue> writes = run.Events("write");
  // Its frame went out, so it may have landed although no reply came.
  EXPECT_EQ(Named(writes, "2/D10=7")["status"].toString().toStdString(), "unconfirmed");
  EXPECT_EQ(Named(writes, "2/D10=7")["code"].toInt(), 41);
  EXPECT_EQ(Named(writes, "1/D11=8")["status"].toString().toStdString(), "done");
  // The give-up drops the queued work of station 2 only.
  const std::vector<QJsonValue> once = run.Events("once");
  EXPECT_EQ(Named(once, "2/D20")["status"].toString().toStdString(), "purged");
  EXPECT_EQ(Named(once, "1/D21")["status"].toString().toStdString(), "done");

  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 6u);
  EXPECT_FALSE(passes[0]["ok"].toBool());
  EXPECT_EQ(Flags(VariableIn(passes[0], "2/D100:2")["stale"]), (std::vector<bool>{true, true}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "1/D100:2")["values"]), (V{100, 101}));
  EXPECT_EQ(Flags(VariableIn(passes[0], "1/D100:2")["stale"]), (std::vector<bool>{false, false}));
  EXPECT_TRUE(passes[5]["ok"].toBool());
  EXPECT_EQ(Numbers(VariableIn(passes[5], "2/D100:2")["values"]), (V{222, 101}));
  EXPECT_EQ(Flags(VariableIn(passes[5], "2/D100:2")["stale"]), (std::vector<bool>{false, false}));

  const QJsonValue summary = run.Summary();
  EXPECT_GE(summary["failed_passes"].toInt(), 2);
  EXPECT_LT(summary["failed_passes"].toInt(), 6);
  EXPECT_GE(summary["failures"].toInt(), 3);  // the write and at least two cyclic reads
  EXPECT_GT(summary["loss_percent"].toDouble(), 0);
}

// A write past its deadline is never sent again: its frame went out once, its retries are
// withdrawn, and it is reported as it stands.
TEST(PollFaultsTest, AWritePastItsDeadlineIsNotSentAgain) {
  SimOnPty sim({2});  // station 1, the write's, does not answer
  const PollRun run = RunPoll(PollArgs(
      sim.Path(), {"--retries", "3", "-o", "1", "--write-deadline", "0.2", "--write", "D10=5"}));

  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  const QJsonValue write = Named(run.Events("write"), "D10=5");
  EXPECT_EQ(write["status"].toString().toStdString(), "unconfirmed");
  EXPECT_EQ(run.Summary()["frames_sent"].toInt(), 1);
}

TEST(PollFaultsTest, SilentStationPurgesEveryQueuedRequestWithoutPerStation) {
  SimOnPty sim({1});
  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"-a", "3", "--retries", "0", "-o", "0.1", "--write", "D10=1",
                                    "--write", "D11=2", "--once", "D20"}));

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(Named(run.Events("write"), "D10=1")["status"].toString().toStdString(), "unconfirmed");
  // Dropped from the queue unsent: not written.
  const QJsonValue purged = Named(run.Events("write"), "D11=2");
  EXPECT_EQ(purged["status"].toString().toStdString(), "given up");
  EXPECT_EQ(purged["reason"].toString().left(7).toStdString(), "purged:");
  EXPECT_EQ(Named(run.Events("once"), "D20")["status"].toString().toStdString(), "purged");
  EXPECT_EQ(run.Summary()["frames_sent"].toInt(), 1);
}

TEST(PollFaultsTest, CorruptedRepliesAreRejectedAndMarkTheValuesStale) {
  const PollRun run = RunPoll(PollArgs("sim", {"--sim-corrupt", "1", "--sim-no-live", "--retries",
                                               "1", "-o", "0.1", "--cycles", "2", "-v", "D100:2"}));

  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 2u);
  for (const QJsonValue& pass : passes) {
    EXPECT_FALSE(pass["ok"].toBool());
    EXPECT_EQ(Flags(VariableIn(pass, "D100:2")["stale"]), (std::vector<bool>{true, true}));
    EXPECT_EQ(Numbers(VariableIn(pass, "D100:2")["values"]), (V{kNoValue, kNoValue}));
  }
  const QJsonValue summary = run.Summary();
  EXPECT_EQ(summary["frames_received"].toInt(), 0);
  EXPECT_EQ(summary["retries"].toInt(), 2);
  EXPECT_EQ(summary["failures"].toInt(), 2);
  EXPECT_EQ(summary["sim"]["corrupted"].toInt(), 4);
  EXPECT_EQ(Occurrences(run.errors, "result 11 invalid reply"), 2);
}

TEST(PollFaultsTest, DuplicatedRepliesAreDiscardedBeforeTheNextRequest) {
  const PollRun run = RunPoll(PollArgs(
      "sim", {"--sim-duplicate", "1", "--sim-no-live", "--cycles", "3", "-v", "D100:2", "X0:8"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const QJsonValue summary = run.Summary();
  EXPECT_EQ(summary["errors"].toInt(), 0);
  EXPECT_EQ(summary["sim"]["duplicated"].toInt(), summary["frames_sent"].toInt());
  EXPECT_GT(Occurrences(run.errors, "discarded"), 0);
  EXPECT_EQ(Numbers(VariableIn(run.Events("pass").back(), "D100:2")["values"]), (V{100, 101}));
}

}  // namespace
}  // namespace rk27::e2e
