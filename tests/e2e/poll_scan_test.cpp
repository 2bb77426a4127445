// rk27poll --scan on a line with stations 1 and 3: what answers is listed with its time and any
// exception, what is silent is not, and garbled replies name their cause and the line's settings.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"
#include "simulator/simulated_plc.h"

namespace rk27::e2e {
namespace {

std::vector<int> Ints(const QJsonValue& array) {
  std::vector<int> out;
  for (const QJsonValue& v : array.toArray()) out.push_back(v.toInt());
  return out;
}

TEST(PollScanTest, ListsTheStationsThatAnswer) {
  rk27sim::FaultSettings exceptions;
  exceptions.exception = 1;
  rk27sim::FaultSettings corrupt;
  corrupt.corrupt = 1;
  const struct {
    const char* name;
    rk27sim::FaultSettings faults;
    const char* stations;
    std::vector<int> probed;
    std::vector<int> answered;
    int exitStatus;
    const char* exception;  // on each station that answered
    const char* fault;      // on each station 1 and 3, when the replies are garbled
  } cases[] = {
      {"stations 1 and 3 of 1-4", {}, "1-4", {1, 2, 3, 4}, {1, 3}, 0, "", ""},
      {"a list and a range", {}, "3,1,5-6", {3, 1, 5, 6}, {3, 1}, 0, "", ""},
      {"silent stations", {}, "2,4-6", {2, 4, 5, 6}, {}, 1, "", ""},
      {"exceptions answer",
       exceptions,
       "1-3",
       {1, 2, 3},
       {1, 3},
       0,
       "exception 4, server device failure",
       ""},
      {"garbled replies", corrupt, "1-3", {1, 2, 3}, {}, 1, "", "CRC mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimOnPty sim({1, 3});
    sim.Serve({1, 3}, c.faults);
    const PollRun run = RunPoll(PollArgs(sim.Path(), {"--scan", c.stations, "-o", "0.2", "-v"}));

    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    const std::vector<QJsonValue> probes = run.Events("station");
    ASSERT_EQ(probes.size(), c.probed.size()) << run.errors;
    for (size_t i = 0; i < probes.size(); ++i) {
      const int station = probes[i]["station"].toInt();
      EXPECT_EQ(station, c.probed[i]);
      const bool answers =
          std::find(c.answered.begin(), c.answered.end(), station) != c.answered.end();
      EXPECT_EQ(probes[i]["answered"].toBool(), answers) << station;
      EXPECT_EQ(probes[i]["exception"].toString().toStdString(), answers ? c.exception : "");
      const bool served = station == 1 || station == 3;
      EXPECT_EQ(probes[i]["fault"].toString().toStdString(), served ? c.fault : "") << station;
      if (answers) {
        EXPECT_GT(probes[i]["ms"].toDouble(), 0);
      }
    }
    // The trace shows each probe, and the check a garbled reply failed.
    EXPECT_EQ(Occurrences(run.errors, "[probe station "), static_cast<int>(c.probed.size()));
    if (*c.fault != '\0') {
      EXPECT_EQ(Occurrences(run.errors, std::string("; ") + c.fault + "]"), 2) << run.errors;
    }
    const QJsonValue summary = run.Summary();
    EXPECT_EQ(Ints(summary["answered"]), c.answered);
    EXPECT_EQ(summary["probed"].toInt(), static_cast<int>(c.probed.size()));
    // Garbled replies, twice and more, point at the baud rate, parity and stop bits.
    EXPECT_EQ(summary["hint"].toString().contains("baud rate, parity and stop bits"),
              *c.fault != '\0');
  }
}

TEST(PollScanTest, TheTableListsOnlyWhatAnswers) {
  SimOnPty sim({1, 3});
  const PollRun run = RunPoll({sim.Path(), "-b", "115200", "-o", "0.05", "--scan", "1-4"});

  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 3u) << run.errors;
  EXPECT_EQ(run.lines[0].rfind("station 1: answered in ", 0), 0u) << run.lines[0];
  EXPECT_EQ(run.lines[1].rfind("station 3: answered in ", 0), 0u) << run.lines[1];
  EXPECT_NE(run.lines[2].find("2 of 4 stations answered (1, 3)"), std::string::npos)
      << run.lines[2];
}

// Over a device server the scan is as on the line; a gateway answers for a silent station with
// exception 10 or 11, which says the station is not there.
TEST(PollScanTest, OverTheNetworkGatewayExceptionsAreNoAnswer) {
  for (const auto network : {rk27sim::Network::kRtuOverTcp, rk27sim::Network::kModbusTcp}) {
    rk27sim::SimSettings settings;
    settings.network = network;
    settings.stations = {1, 3};
    settings.live = false;
    rk27sim::SimulatedPlc plc(settings);
    std::string error;
    ASSERT_TRUE(plc.Start(&error)) << error;
    const bool gateway = network == rk27sim::Network::kModbusTcp;
    const std::string device =
        (gateway ? "mbap://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(plc.ListeningPort());
    SCOPED_TRACE(device);
    const PollRun run = RunPoll(PollArgs(device, {"--scan", "1-4", "-o", "0.2"}));

    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(Ints(run.Summary()["answered"]), (std::vector<int>{1, 3}));
    const std::vector<QJsonValue> probes = run.Events("station");
    ASSERT_EQ(probes.size(), 4u);
    EXPECT_EQ(probes[1]["exception"].toString().startsWith("exception 1"), gateway);
    EXPECT_FALSE(probes[1]["answered"].toBool());
  }
}

TEST(PollScanTest, BadStationListsAreRefused) {
  for (const char* list : {"0-3", "5-3", "1,,3", "1,", "x", "248"}) {
    const PollRun run = RunPoll({"sim", "--scan", list});
    EXPECT_EQ(run.exitStatus, 2) << list;
    EXPECT_NE(run.errors.find("--scan"), std::string::npos) << run.errors;
  }
  for (const char* other : {"D0", "--relay"}) {
    const PollRun run = RunPoll({"sim", "--scan", "1-3", other});
    EXPECT_EQ(run.exitStatus, 2) << other;
  }
}

}  // namespace
}  // namespace rk27::e2e
