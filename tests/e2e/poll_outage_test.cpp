// rk27poll through outages: a serial device that goes away and comes back and a device server or
// gateway that reboots are ridden through with --reconnect, the values stale meanwhile; without
// it, or once its attempts run out, the run ends with status 3. A write on the line when it was
// lost is never reported done nor sent again, and the summary of a stopped run or of a write
// withdrawn at its deadline adds up.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/register_areas.h"
#include "e2e/outage_sim.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "support/eventually.h"

namespace rk27::e2e {
namespace {

using rk27::test::Eventually;
using V = std::vector<long long>;

constexpr int kExitFailed = 1;
constexpr int kExitLine = 3;
// Longer than any test here waits for a reply, so that the loss of the line ends the wait.
const std::string kLongTimeout = "10";

const struct {
  const char* name;
  LineKind kind;
} kLines[] = {{"pty", LineKind::kPty}, {"tcp", LineKind::kTcp}, {"mbap", LineKind::kMbap}};

bool Is(const QJsonValue& event, const char* kind, const char* state = nullptr) {
  return event["event"].toString() == kind &&
         (state == nullptr || event["state"].toString() == state);
}

// Every request sent was answered, retried, given up or cut off by the stop.
void ExpectSummaryAddsUp(const QJsonValue& summary) {
  EXPECT_EQ(summary["requests"].toInt(),
            summary["frames_received"].toInt() + summary["retries"].toInt() +
                summary["failures"].toInt() + summary["cut_off"].toInt());
}

TEST(PollOutageTest, ALineThatGoesAwayAndComesBackIsRiddenThrough) {
  for (const auto& line : kLines) {
    SCOPED_TRACE(line.name);
    OutageSim sim(line.kind);
    pid_t pid = 0;
    QJsonValue lost;
    bool open = false;
    std::vector<QJsonValue> after;  // the passes after the line came back
    const PollRun run = RunPoll(
        PollArgs(sim.Device(), {"--reconnect", "forever", "-l", "20", "D100:2"}),
        [&](const QJsonValue& event) {
          if (Is(event, "pass") && event["pass"].toInt() == 2) sim.Down();
          if (Is(event, "line", "lost")) {
            lost = event;
            sim.Up();
          }
          if (Is(event, "line", "open")) open = true;
          if (!Is(event, "pass") || !open) return;
          after.push_back(event);
          if (after.size() == 2) kill(pid, SIGHUP);
        },
        std::chrono::seconds(40), &pid);

    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    ASSERT_TRUE(lost.isObject()) << run.errors;
    EXPECT_FALSE(lost["text"].toString().isEmpty());
    EXPECT_EQ(Flags(VariableIn(lost, "D100:2")["stale"]), (std::vector<bool>{true, true}));
    EXPECT_EQ(Numbers(VariableIn(lost, "D100:2")["values"]), (V{100, 101}));
    ASSERT_GE(after.size(), 2u) << run.errors;
    EXPECT_EQ(Flags(VariableIn(after[1], "D100:2")["stale"]), (std::vector<bool>{false, false}));
    EXPECT_EQ(Numbers(VariableIn(after[1], "D100:2")["values"]), (V{100, 101}));
    const QJsonValue summary = run.Summary();
    EXPECT_TRUE(summary["interrupted"].toBool()) << "SIGHUP ends the run with its summary";
    EXPECT_GE(summary["reconnects"].toInt(), 1);
    ExpectSummaryAddsUp(summary);
  }
}

TEST(PollOutageTest, ALineThatStaysAwayEndsTheRunWithStatus3) {
  const struct {
    std::vector<std::string> args;
    bool rideThrough;
    const char* message;
  } cases[] = {
      {{}, false, ""},
      {{"--reconnect", "3"}, true, "3 attempts in a row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rideThrough ? "--reconnect 3" : "default");
    OutageSim sim(LineKind::kPty);
    std::vector<std::string> args = {"-l", "20", "D100:2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PollRun run = RunPoll(PollArgs(sim.Device(), args), [&](const QJsonValue& event) {
      if (Is(event, "pass") && event["pass"].toInt() == 2) sim.Down();
    });

    EXPECT_EQ(run.exitStatus, kExitLine) << run.errors;
    EXPECT_EQ(run.Events("line").size(), c.rideThrough ? 1u : 0u);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_TRUE(run.Summary().isObject());
  }
}

TEST(PollOutageTest, AWriteOnTheLineWhenItIsLostIsNeitherDoneNorSentAgain) {
  for (const bool rideThrough : {false, true}) {
    SCOPED_TRACE(rideThrough ? "--reconnect forever" : "default");
    rk27sim::FaultSettings silent;
    silent.drop = 1;
    OutageSim sim(LineKind::kPty, silent);
    pid_t pid = 0;
    bool open = false;
    bool stopped = false;
    std::vector<std::string> args = {"-o", kLongTimeout, "--write", "D10=7", "D100"};
    if (rideThrough) args.insert(args.end(), {"--reconnect", "forever"});
    const PollRun run = RunPoll(
        PollArgs(sim.Device(), args),
        [&](const QJsonValue& event) {
          if (Is(event, "start")) {
            // The write is out and its reply will never come: the line goes away under it.
            ASSERT_TRUE(Eventually([&] { return sim.Plc().Counters().requests >= 1; }));
            sim.Down();
          }
          if (Is(event, "line", "lost")) sim.Up();
          // Once: a signal after the stop has ended meets the default action.
          if (Is(event, "pass") && open && !stopped) stopped = kill(pid, SIGHUP) == 0;
          if (Is(event, "line", "open")) open = true;
        },
        std::chrono::seconds(30), &pid);

    EXPECT_EQ(run.exitStatus, rideThrough ? kExitFailed : kExitLine) << run.errors;
    const std::vector<QJsonValue> writes = run.Events("write");
    ASSERT_EQ(writes.size(), 1u) << run.errors;
    EXPECT_EQ(writes[0]["status"].toString(), "unconfirmed");
    if (rideThrough) {
      ASSERT_TRUE(open) << run.errors;
      EXPECT_NE(sim.Plc().Register(1, *rk27sim::ModbusAddress(kAreaD, 10)), 7)
          << "the write went out again on the line that came back";
    }
  }
}

TEST(PollOutageTest, AStopWhileARequestIsOutEndsWithASummaryThatAddsUp) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    rk27sim::FaultSettings silent;
    silent.drop = 1;
    OutageSim sim(LineKind::kPty, silent);
    pid_t pid = 0;
    const PollRun run = RunPoll(
        PollArgs(sim.Device(), {"-o", kLongTimeout, "D100"}),
        [&](const QJsonValue& event) {
          if (!Is(event, "start")) return;
          ASSERT_TRUE(Eventually([&] { return sim.Plc().Counters().requests >= 1; }));
          kill(pid, signal);
        },
        std::chrono::seconds(15), &pid);

    EXPECT_EQ(run.exitStatus, kExitFailed) << "no pass completed";
    const QJsonValue summary = run.Summary();
    EXPECT_TRUE(summary["interrupted"].toBool());
    EXPECT_EQ(summary["requests"].toInt(), 1);
    EXPECT_EQ(summary["cut_off"].toInt(), 1);
    EXPECT_EQ(summary["stations"]["1"]["requests"].toInt(), 1);
    ExpectSummaryAddsUp(summary);
  }
}

TEST(PollOutageTest, ABadAttemptCountIsRefusedWithStatus2) {
  constexpr int kUsage = 2;
  for (const char* count : {"0", "-1", "sometimes", ""}) {
    SCOPED_TRACE(count);
    const PollRun run = RunPoll({"sim", "--reconnect", count, "D0"});
    EXPECT_EQ(run.exitStatus, kUsage);
    EXPECT_NE(run.errors.find("--reconnect: '" + std::string(count) + "' is not a number from 1"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("or forever"), std::string::npos) << run.errors;
  }
}

// A write retried until its deadline ends there: its last exchange is a give-up, not a retry.
TEST(PollOutageTest, AWriteWithdrawnAtItsDeadlineCountsGivenUpNotRetried) {
  const PollRun run =
      RunPoll(PollArgs("sim", {"--sim-drop", "1", "--write", "D10=7", "--write-deadline", "1", "-o",
                               "0.1", "--retries", "50"}));

  EXPECT_EQ(run.exitStatus, kExitFailed);
  const std::vector<QJsonValue> writes = run.Events("write");
  ASSERT_EQ(writes.size(), 1u) << run.errors;
  // A machine that stalls past the deadline before the first frame gives it up unsent.
  const int withdrawn = writes[0]["status"].toString() == "unconfirmed" ? 1 : 0;
  const QJsonValue summary = run.Summary();
  EXPECT_EQ(summary["failures"].toInt(), withdrawn);
  EXPECT_EQ(summary["given_up"]["withdrawn at its deadline"].toInt(), withdrawn);
  EXPECT_EQ(summary["stations"]["1"]["given_up"].toInt(), withdrawn);
  EXPECT_EQ(summary["stations"]["1"]["retries"].toInt(), summary["retries"].toInt());
  ExpectSummaryAddsUp(summary);
}

}  // namespace
}  // namespace rk27::e2e
