// A session on a line whose station takes 20 ms to answer: without a turnaround given it measures
// the station's and plans its reads again; with one given the plan stays as it started.
#include <gtest/gtest.h>

#include "host/session.h"
#include "support/eventually.h"
#include "support/slow_station.h"

namespace rk27host {
namespace {

using rk27::test::SlowStation;
using std::chrono::milliseconds;

TEST(SessionTurnaround, ThePlanFollowsTheMeasuredTurnaroundUnlessOneIsGiven) {
  // Four requests apart at no turnaround, one at 20 ms.
  const char* addresses[] = {"D0", "D30", "D60", "D100"};
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "turnaround given" : "turnaround measured");
    SlowStation station(milliseconds(20));
    SessionSettings settings;
    settings.device = station.Path();
    settings.driverPath = RK27_DRIVER_PATH;
    settings.line.baud = 115200;
    settings.period = milliseconds(0);
    settings.turnaroundGiven = given;
    for (const char* address : addresses) {
      Tag tag;
      tag.name = address;
      std::string error;
      ASSERT_TRUE(ParseVariableRef(address, false, &tag.address, &error)) << error;
      settings.tags.push_back(tag);
    }
    Session session(settings);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    EXPECT_EQ(session.Stats().readRequests, 4);
    if (given) {
      // Passes enough to settle a measurement, and the plan as it was.
      ASSERT_TRUE(rk27::test::Eventually([&] { return session.Stats().loop.passes >= 4; }));
      EXPECT_EQ(session.Stats().replans, 0);
      EXPECT_EQ(session.Stats().turnaround, "turnaround 0.0 ms");
      continue;
    }
    ASSERT_TRUE(rk27::test::Eventually([&] { return session.Stats().replans > 0; }));
    const SessionStats stats = session.Stats();
    EXPECT_EQ(stats.readRequests, 1);
    EXPECT_NE(stats.turnaround.find("at station 1 (measured)"), std::string::npos)
        << stats.turnaround;
    // The new plan serves every tag.
    const unsigned long passes = static_cast<unsigned long>(stats.loop.passes);
    ASSERT_TRUE(rk27::test::Eventually(
        [&] { return static_cast<unsigned long>(session.Stats().loop.passes) > passes + 1; }));
    for (size_t tag = 0; tag < settings.tags.size(); ++tag) {
      EXPECT_EQ(session.Read(static_cast<int>(tag)).quality, Quality::kGood) << tag;
    }
    EXPECT_EQ(session.Stats().loop.failedPasses, 0);
  }
}

}  // namespace
}  // namespace rk27host
