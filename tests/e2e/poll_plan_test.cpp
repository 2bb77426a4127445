// rk27poll --plan, the least-time plan it polls with by default and --block-size N|auto, the
// driver's merged plan: the plans shown without a line, and polling with each.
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
  EXPECT_EQ(plan["plan"].toString().toStdString(), "least-time");
  EXPECT_EQ(plan["block_size"].toInt(), 32);
  EXPECT_EQ(plan["line"].toString().toStdString(), "9600 8E1");
  const QJsonArray requests = plan["requests"].toArray();
  ASSERT_EQ(requests.size(), 3);
  // Bit areas first; the bit read starts at the first bit asked for, so M3:16 reads only the 11
  // bits between and after the variables along.
  EXPECT_EQ(requests[0]["request"].toString().toStdString(), "M3:16 bits");
  EXPECT_EQ(requests[0]["units_along"].toInt(), 11);
  EXPECT_EQ(Texts(requests[0]["serves"]), (std::vector<std::string>{"M3", "M10:4"}));
  EXPECT_EQ(requests[1]["request"].toString().toStdString(), "D0:3");
  EXPECT_EQ(requests[1]["frame"].toString().toStdString(), "01 03 43 38 00 03 91 82");
  EXPECT_EQ(requests[1]["function"].toString().toStdString(), "fc 3");
  // As a gateway's table lists it: the frame's address from 0 and its count.
  EXPECT_EQ(requests[1]["start"].toInt(), 0x4338);
  EXPECT_EQ(requests[1]["quantity"].toInt(), 3);
  EXPECT_EQ(requests[0]["start"].toInt(), 0x0203);
  EXPECT_EQ(requests[0]["quantity"].toInt(), 16);
  EXPECT_EQ(Texts(requests[1]["serves"]), (std::vector<std::string>{"D0:2", "D2"}));
  EXPECT_EQ(requests[2]["request"].toString().toStdString(), "D40:4");
  EXPECT_EQ(plan["bytes_out"].toInt(), 24);
  EXPECT_EQ(plan["bytes_in"].toInt(), 7 + 11 + 13);
  // 55 characters of 11 bits and 6 silent intervals of 3.5 characters at 9600 baud.
  EXPECT_NEAR(plan["wire_ms_per_pass"].toDouble(), (55 + 6 * 3.5) * 11 / 9.6, 0.01);
  EXPECT_EQ(plan["least_time"]["request_count"].toInt(), 3);
  EXPECT_EQ(plan["driver"]["request_count"].toInt(), 3);
  EXPECT_EQ(plan["per_variable"]["request_count"].toInt(), 5);
  EXPECT_GT(plan["per_variable"]["wire_ms_per_pass"].toDouble(),
            plan["wire_ms_per_pass"].toDouble());

  // Relay frames keep the driver's merged plan.
  const PollRun table = RunPoll({"--plan", "--relay", "D100:2"});
  ASSERT_EQ(table.exitStatus, 0) << table.errors;
  EXPECT_NE(table.lines[2].find("relay"), std::string::npos) << table.lines[2];
  // A relay frame has no Modbus address or quantity to show.
  EXPECT_NE(table.lines[2].find(" -     -  "), std::string::npos) << table.lines[2];
  EXPECT_EQ(table.lines[0],
            "Read plan: driver, block size 32 (relay frames), 19200 8E1, turnaround 0 ms:");
}

// Each request costs its frames, two silent intervals and the turnaround; the plan spans gaps
// where reading them along costs less than another request, and never beyond one frame.
TEST(PollPlanTest, TheLeastTimePlanWeighsTheTurnaroundAndNeverTakesLongerThanTheDrivers) {
  struct Case {
    std::vector<std::string> args;
    int requests;
  };
  const std::vector<std::string> spread = {"D0", "D30", "D60", "D100:2", "M3", "M900"};
  const Case cases[] = {
      // M3 and M900 apart always; 29 words along cost more than a request.
      {{"-b", "115200"}, 6},
      // At 5 ms a request costs more than 39 words along: D0-D101 in one.
      {{"-b", "115200", "--turnaround", "5"}, 3},
      // Slower characters: at 50 ms 29 words along cost less than a request, 39 more.
      {{"-b", "9600", "--turnaround", "50"}, 4},
      // 125 registers a frame at most.
      {{"D0:300"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--plan", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.args.size() != 1) args.insert(args.end(), spread.begin(), spread.end());
    const PollRun run = RunPoll(args);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const QJsonValue plan = run.events[0];
    SCOPED_TRACE(run.lines[0]);
    EXPECT_EQ(plan["request_count"].toInt(), c.requests);
    EXPECT_LE(plan["wire_ms_per_pass"].toDouble(), plan["driver"]["wire_ms_per_pass"].toDouble());
    EXPECT_LE(plan["wire_ms_per_pass"].toDouble(),
              plan["per_variable"]["wire_ms_per_pass"].toDouble());
  }
}

// A station prefix on one variable once stopped every merge on the line; each station's
// variables are now planned together.
TEST(PollPlanTest, PerStationLinesMergeEachStationsVariables) {
  const PollRun run = RunPoll(
      {"--plan", "--json", "--per-station", "D0:2", "D2", "2/D0", "2/D1", "2/D3", "3/M0", "3/M5"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const QJsonValue plan = run.events[0];
  const QJsonArray requests = plan["requests"].toArray();
  ASSERT_EQ(requests.size(), 3);
  std::vector<std::pair<int, std::string>> got;
  for (const QJsonValue& r : requests)
    got.emplace_back(r["station"].toInt(), r["request"].toString().toStdString());
  EXPECT_EQ(got,
            (std::vector<std::pair<int, std::string>>{{1, "D0:3"}, {2, "D0:4"}, {3, "M0:8 bits"}}));
  EXPECT_EQ(plan["driver"]["request_count"].toInt(), 6);
}

// The least-time plan reads bits from any bit and merges across gaps: every value polled with it
// is the value the driver's merged plan reads.
TEST(PollPlanTest, PollingWithTheLeastTimePlanReadsTheSameValuesAsTheDriversPlan) {
  const std::vector<std::string> variables = {"X1:20",  "X5",         "Y3:9",    "M3",    "M10:4",
                                              "D100:2", "D104:2@u32", "CV201:2", "M7999", "X377"};
  auto poll = [&](const std::vector<std::string>& plan) {
    std::vector<std::string> args = {"--sim-no-live", "-1"};
    args.insert(args.end(), plan.begin(), plan.end());
    args.insert(args.end(), variables.begin(), variables.end());
    return RunPoll(PollArgs("sim", args));
  };
  const PollRun least = poll({});
  const PollRun merged = poll({"--block-size", "32"});
  ASSERT_EQ(least.exitStatus, 0) << least.errors;
  ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
  EXPECT_EQ(least.Events("start")[0]["plan"].toString().toStdString(), "least-time");
  EXPECT_EQ(merged.Events("start")[0]["plan"].toString().toStdString(), "driver, block size 32");
  EXPECT_EQ(least.Summary()["plan"].toString().toStdString(), "least-time");
  const QJsonValue a = least.Events("pass")[0];
  const QJsonValue b = merged.Events("pass")[0];
  for (const std::string& name : variables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VariableIn(a, name)["quality"], VariableIn(b, name)["quality"]);
    EXPECT_EQ(Numbers(VariableIn(a, name)["values"]), Numbers(VariableIn(b, name)["values"]));
  }
  // The sim's inputs alternate, so a bit read a place out would show.
  EXPECT_EQ(Numbers(VariableIn(a, "X1:20")["values"])[0], 0);
  EXPECT_EQ(Numbers(VariableIn(a, "X5")["values"])[0], 1);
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
