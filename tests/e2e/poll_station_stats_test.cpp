// rk27poll's summary per station: requests, answered, retries, given up, exceptions by name and
// response times, which add up to the totals of the line.
#include <gtest/gtest.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

struct Expected {
  int requests, answered, retries, givenUp, exceptions;
};

TEST(PollStationStatsTest, EachStationIsCountedApart) {
  rk27sim::FaultSettings exceptions;
  exceptions.exception = 1;
  const std::string exception = "exception 4, server device failure";
  // Stations 1 and 3 answer, 2 is silent (a short timeout, as it is waited out); two passes,
  // each request tried twice at most.
  const struct {
    const char* name;
    rk27sim::FaultSettings faults;
    Expected one, two, three;
  } cases[] = {
      {"1 and 3 answer", {}, {2, 2, 0, 0, 0}, {4, 0, 2, 2, 0}, {2, 2, 0, 0, 0}},
      {"1 and 3 answer exceptions", exceptions, {4, 0, 2, 2, 4}, {4, 0, 2, 2, 0}, {4, 0, 2, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimOnPty sim({1, 3});
    sim.Serve({1, 3}, c.faults);
    const PollRun run =
        RunPoll(PollArgs(sim.Path(), {"--per-station", "--retries", "1", "-o", "0.2", "--cycles",
                                      "2", "1/D0:4", "2/D0:4", "3/D0:4"}));

    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    const QJsonValue summary = run.Summary();
    const QJsonObject stations = summary["stations"].toObject();
    ASSERT_EQ(stations.size(), 3) << run.errors;
    int requests = 0, retries = 0, givenUp = 0;
    const std::pair<const char*, Expected> byStation[] = {
        {"1", c.one}, {"2", c.two}, {"3", c.three}};
    for (const auto& [station, want] : byStation) {
      SCOPED_TRACE(station);
      const QJsonValue s = stations[station];
      EXPECT_EQ(s["requests"].toInt(), want.requests);
      EXPECT_EQ(s["answered"].toInt(), want.answered);
      EXPECT_EQ(s["retries"].toInt(), want.retries);
      EXPECT_EQ(s["given_up"].toInt(), want.givenUp);
      EXPECT_EQ(s["exceptions"][QString::fromStdString(exception)].toInt(), want.exceptions);
      // A station that replied has its times; a silent one has none.
      const bool replied = want.answered + want.exceptions > 0;
      EXPECT_EQ(s["mean_response_ms"].toDouble() > 0, replied);
      EXPECT_GE(s["max_response_ms"].toDouble(), s["mean_response_ms"].toDouble());
      requests += s["requests"].toInt();
      retries += s["retries"].toInt();
      givenUp += s["given_up"].toInt();
    }
    EXPECT_EQ(requests, summary["requests"].toInt());
    EXPECT_EQ(retries, summary["retries"].toInt());
    EXPECT_EQ(givenUp, summary["failures"].toInt());
  }
}

}  // namespace
}  // namespace rk27::e2e
