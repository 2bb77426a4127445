// rk27poll --plan and --block-size auto: the driver's plan shown without a line, and polling at
// the size it chooses.
#include <gtest/gtest.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

std::vector<std::string> Texts(const QJsonValue& array) {
  std::vector<std::string> out;
  for (const QJsonValue& v : array.toArray()) out.push_back(v.toString().toStdString());
  return out;
}

TEST(PollPlanTest, ShowsTheRequestsWhatTheyServeAndTheWireTimeWithoutALine) {
  const PollRun run =
      RunPoll({"--plan", "--json", "-b", "9600", "D0:2", "D2", "D40:4", "M3", "M10:4"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_EQ(run.events.size(), 1u);
  const QJsonValue plan = run.events[0];
  EXPECT_EQ(plan["block_size"].toInt(), 32);
  EXPECT_EQ(plan["line"].toString().toStdString(), "9600 8E1");
  const QJsonArray requests = plan["requests"].toArray();
  ASSERT_EQ(requests.size(), 3);
  // Bit areas first, in the driver's own order; M0:16 reads 11 bits no variable asked for.
  EXPECT_EQ(requests[0]["request"].toString().toStdString(), "M0:16 bits");
  EXPECT_EQ(requests[0]["units_along"].toInt(), 11);
  EXPECT_EQ(Texts(requests[0]["serves"]), (std::vector<std::string>{"M3", "M10:4"}));
  EXPECT_EQ(requests[1]["request"].toString().toStdString(), "D0:3");
  EXPECT_EQ(requests[1]["frame"].toString().toStdString(), "01 03 43 38 00 03 91 82");
  EXPECT_EQ(requests[1]["function"].toString().toStdString(), "fc 3");
  EXPECT_EQ(Texts(requests[1]["serves"]), (std::vector<std::string>{"D0:2", "D2"}));
  EXPECT_EQ(requests[2]["request"].toString().toStdString(), "D40:4");
  EXPECT_EQ(plan["bytes_out"].toInt(), 24);
  EXPECT_EQ(plan["bytes_in"].toInt(), 7 + 11 + 13);
  // 55 characters of 11 bits and 6 silent intervals of 3.5 characters at 9600 baud.
  EXPECT_NEAR(plan["wire_ms_per_pass"].toDouble(), (55 + 6 * 3.5) * 11 / 9.6, 0.01);
  EXPECT_EQ(plan["per_variable"]["request_count"].toInt(), 5);
  EXPECT_GT(plan["per_variable"]["wire_ms_per_pass"].toDouble(),
            plan["wire_ms_per_pass"].toDouble());

  const PollRun table = RunPoll({"--plan", "--relay", "D100:2"});
  ASSERT_EQ(table.exitStatus, 0) << table.errors;
  EXPECT_NE(table.lines[2].find("relay"), std::string::npos) << table.lines[2];
  EXPECT_EQ(table.lines[0], "Read plan at blockSize 32, 19200 8E1:");
}

TEST(PollPlanTest, AutoBlockSizeTakesTheLeastWireTimeAndPollsWithIt) {
  const PollRun plan =
      RunPoll({"--plan", "--json", "-b", "9600", "--block-size", "auto", "D0:30", "D31:30"});
  ASSERT_EQ(plan.exitStatus, 0) << plan.errors;
  const QJsonValue chosen = plan.events[0];
  EXPECT_TRUE(chosen["auto"].toBool());
  EXPECT_EQ(chosen["block_size"].toInt(), 61);
  EXPECT_EQ(chosen["request_count"].toInt(), 1);
  EXPECT_EQ(chosen["default"]["request_count"].toInt(), 2);
  EXPECT_LT(chosen["wire_ms_per_pass"].toDouble(),
            chosen["default"]["wire_ms_per_pass"].toDouble());

  const PollRun run = RunPoll(PollArgs(
      "sim", {"--sim-no-live", "--block-size", "auto", "-1", "D0:30", "D31:30", "D100:2"}));
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.Events("start")[0]["read_requests"].toInt(), 2);  // D0-D60 and D100:2
  EXPECT_EQ(Numbers(VariableIn(run.Events("pass")[0], "D100:2")["values"]), (V{100, 101}));
}

TEST(PollPlanTest, RefusesAPlanWithoutVariables) {
  const PollRun run = RunPoll({"--plan", "-b", "9600"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find("--plan needs variables"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace rk27::e2e
