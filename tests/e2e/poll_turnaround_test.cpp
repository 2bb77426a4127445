// rk27poll measures the station's turnaround on its replies unless --turnaround gives it, and
// plans the reads again once the measurement settles away from what the plan assumed.
#include <gtest/gtest.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "support/slow_station.h"

namespace rk27::e2e {
namespace {

constexpr int kTurnaroundMs = 20;
using rk27::test::SlowStation;

// At no turnaround each of these is a request of its own; at 20 ms the gaps are cheaper read
// along than asked for apart.
const std::vector<std::string> kSpread = {"D0", "D30", "D60", "D100:2", "M3", "M900"};

int PlannedRequests(const std::vector<std::string>& plan) {
  std::vector<std::string> args = {"--plan", "--json", "-b", "115200"};
  args.insert(args.end(), plan.begin(), plan.end());
  args.insert(args.end(), kSpread.begin(), kSpread.end());
  const PollRun run = RunPoll(args);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return run.events.empty() ? -1 : run.events[0]["request_count"].toInt();
}

TEST(PollTurnaroundTest, TheMeasuredTurnaroundBringsThePlanTheGivenOneGives) {
  const int atZero = PlannedRequests({});
  const int atTurnaround = PlannedRequests({"--turnaround", std::to_string(kTurnaroundMs)});
  ASSERT_LT(atTurnaround, atZero);
  struct Case {
    std::vector<std::string> args;
    const char* turnaround;  // as the start event gives it
    bool replans;
  };
  const Case cases[] = {
      {{}, "turnaround 0.0 ms until measured", true},
      // Given, it stays as given; the driver's plan is not the least-time one to follow.
      {{"--turnaround", "0"}, "turnaround 0.0 ms", false},
      {{"--block-size", "32"}, "turnaround 0.0 ms", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turnaround);
    SlowStation station{std::chrono::milliseconds(kTurnaroundMs)};
    std::vector<std::string> rest = {"--cycles", "4"};
    rest.insert(rest.end(), c.args.begin(), c.args.end());
    rest.insert(rest.end(), kSpread.begin(), kSpread.end());
    const PollRun run = RunPoll(PollArgs(station.Path(), rest));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const QJsonValue start = run.Events("start").at(0);
    EXPECT_EQ(start["turnaround"].toString().toStdString(), c.turnaround);
    const std::vector<QJsonValue> replans = run.Events("replan");
    if (!c.replans) {
      EXPECT_TRUE(replans.empty());
      continue;
    }
    EXPECT_EQ(start["read_requests"].toInt(), atZero);
    // Four passes of six answers settle the measurement once; the plan it brings does not move
    // it again.
    ASSERT_EQ(replans.size(), 1u) << run.errors;
    EXPECT_EQ(replans[0]["read_requests"].toInt(), atTurnaround);
    // Measured from the request's last byte, the station cannot seem quicker than it is.
    EXPECT_GE(replans[0]["turnaround_ms"]["1"].toDouble(), kTurnaroundMs - 0.1);
    const QJsonValue summary = run.Summary();
    EXPECT_EQ(summary["turnaround"], replans[0]["turnaround"]);
    EXPECT_EQ(summary["failed_passes"].toInt(), 0);
  }
}

}  // namespace
}  // namespace rk27::e2e
