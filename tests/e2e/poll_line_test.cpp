// rk27poll on its line: one poller per line, a pass as one turn of the read plan, stops that end
// a long wait at once, and exception replies named.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PollLineTest, ASecondPollerOnTheLineIsRefusedWithStatus3) {
  SimOnPty sim({1});
  PollRun second;
  pid_t first = 0;
  // The first poller holds the line until the second has tried it, then stops.
  const PollRun run = RunPoll(
      PollArgs(sim.Path(), {"-l", "100", "D0"}),
      [&](const QJsonValue& event) {
        if (event["event"].toString() != "pass" || event["pass"].toInt() != 1) return;
        second = RunPoll(PollArgs(sim.Path(), {"-1", "D0"}));
        kill(first, SIGTERM);
      },
      std::chrono::seconds(15), &first);

  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(second.exitStatus, 3);
  EXPECT_NE(second.errors.find(sim.Path() + " is in use by another program"), std::string::npos)
      << second.errors;
}

TEST(PollLineTest, APassIsOneTurnOfThePlannedRequests) {
  SimOnPty sim({1});
  // Three ranges too far apart to merge: three requests per pass, and no more.
  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--cycles", "3", "-v", "D0:2", "D1000", "M4000:8"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const int planned = run.Events("start").at(0)["read_requests"].toInt();
  EXPECT_EQ(planned, 3);
  EXPECT_EQ(run.Events("pass").size(), 3u);
  EXPECT_EQ(Occurrences(run.errors, "-> "), 3 * planned);
  EXPECT_EQ(run.Summary()["frames_sent"].toInt(), 3 * planned);
  // The trace names the requests in the PLC's numbering.
  EXPECT_NE(run.errors.find("[read D0:2 station 1]"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("[read M4000:8 bits station 1]"), std::string::npos) << run.errors;
}

TEST(PollLineTest, InterruptEndsALongTimeoutAtOnce) {
  for (int signal : {SIGINT, SIGTERM}) {
    SimOnPty sim({1});
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    // Station 5 does not answer, and its timeout is 30 s.
    const PollRun run = RunPoll(
        {sim.Path(), "--json", "-a", "5", "-o", "30", "D0"},
        [&](const QJsonValue& event) {
          if (event["event"].toString() == "start") kill(pid, signal);
        },
        std::chrono::seconds(15), &pid);

    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(run.exitStatus, 1) << "no pass completed";
    EXPECT_TRUE(run.Summary()["interrupted"].toBool());
    EXPECT_EQ(run.Summary()["passes"].toInt(), 0);
  }
}

TEST(PollLineTest, ExceptionRepliesAreNamedInTheTraceAndTheSummary) {
  const PollRun run = RunPoll(PollArgs(
      "sim", {"--sim-exception", "1", "--sim-no-live", "--retries", "1", "-1", "-v", "D100"}));

  EXPECT_EQ(run.exitStatus, 1);
  const std::string name = "exception 4, server device failure";
  EXPECT_EQ(Occurrences(run.errors, name), 2) << run.errors;
  const QJsonValue summary = run.Summary();
  EXPECT_EQ(summary["exceptions"][QString::fromStdString(name)].toInt(), 2);
  // The failed pass is named without the trace: the request, its station and the cause.
  const QJsonValue failure = summary["first_failed_pass"]["failures"][0];
  EXPECT_NE(failure.toString().toStdString().find("D100 (request D100) at station 1"),
            std::string::npos)
      << failure.toString().toStdString();
  EXPECT_NE(failure.toString().toStdString().find(name), std::string::npos);
}

}  // namespace
}  // namespace rk27::e2e
