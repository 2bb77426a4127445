// The stations' turnaround as measured on their replies: the time the line itself takes left out,
// a median that a stray sample does not move, a plan made again only for a real change, and a
// plan that weighs each station's own turnaround.
#include "host/turnaround_meter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/least_time_plan.h"
#include "ref_text.h"

namespace rk27host {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

LineSettings At(int baud) {
  LineSettings line;
  line.baud = baud;
  return line;
}

TEST(TurnaroundMeter, LeavesOutTheSilentIntervalAndTheFirstCharacter) {
  struct Case {
    int baud;
    microseconds firstByteAfter;  // from the request's last byte
    microseconds turnaround;
  };
  // 11 bits a character; above 19200 baud the silent interval is 1750 us.
  const Case cases[] = {
      {115200, microseconds(1750 + 95), microseconds(0)},
      {115200, microseconds(1750 + 95 + 20000), microseconds(20000)},
      {9600, microseconds(4010 + 1146 + 5000), microseconds(5000)},
      // Sooner than the line allows (a clock read late on the request's side): none, not less.
      {115200, microseconds(300), microseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.baud) + " baud, first byte after " +
                 std::to_string(c.firstByteAfter.count()) + " us");
    ReplyTiming timing;
    timing.known = true;
    timing.requestEnd = Clock::now();
    timing.firstByte = timing.requestEnd + c.firstByteAfter;
    const double measured = std::chrono::duration<double, std::micro>(
                                MeasuredTurnaround(timing, WindowsFor(At(c.baud))))
                                .count();
    EXPECT_NEAR(measured, static_cast<double>(c.turnaround.count()), 1.0);
  }
}

TEST(TurnaroundMeter, SettlesOnTheMedianOfTheLastAnswers) {
  struct Case {
    const char* what;
    std::vector<int> samplesUs;
    bool settled;
    int medianUs;
  };
  const std::vector<int> nine(kTurnaroundWindow, 20000);
  std::vector<int> outliers = nine;
  outliers[0] = 900000;  // the host woke late
  outliers[4] = 0;
  std::vector<int> moved(kTurnaroundWindow, 1000);
  moved.insert(moved.end(), kTurnaroundWindow / 2 + 1, 30000);
  std::vector<int> replaced = moved;
  replaced.insert(replaced.end(), kTurnaroundWindow, 30000);
  const Case cases[] = {
      {"one answer short of the window", std::vector<int>(kTurnaroundWindow - 1, 20000), false, 0},
      {"a full window", nine, true, 20000},
      {"stray samples at both ends", outliers, true, 20000},
      {"more than half the window at the new time", moved, true, 30000},
      {"the old answers forgotten", replaced, true, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TurnaroundMeter meter;
    for (int us : c.samplesUs) meter.Add(3, microseconds(us));
    meter.Add(4, microseconds(1));  // another station's answer counts for that one alone
    const auto settled = meter.Settled();
    ASSERT_EQ(settled.count(3), c.settled ? 1u : 0u);
    EXPECT_EQ(settled.count(4), 0u);
    if (c.settled) {
      EXPECT_EQ(settled.at(3), microseconds(c.medianUs));
    }
  }
}

TEST(TurnaroundMeter, APlanIsMadeAgainOnlyForMoreThanAQuarterAndMoreThanTheHostsNoise) {
  struct Case {
    microseconds assumed;
    microseconds measured;
    bool moved;
  };
  const Case cases[] = {
      {milliseconds(20), microseconds(24900), false}, {milliseconds(20), microseconds(25100), true},
      {milliseconds(20), microseconds(15100), false}, {milliseconds(20), microseconds(14900), true},
      {milliseconds(0), microseconds(400), false},    {milliseconds(0), microseconds(600), true},
      {milliseconds(1), microseconds(1400), false},   {milliseconds(5), milliseconds(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.assumed.count()) + " us assumed, " +
                 std::to_string(c.measured.count()) + " us measured");
    EXPECT_EQ(TurnaroundMoved(c.assumed, c.measured), c.moved);
  }
}

// Station 2 takes 20 ms to answer, station 1 none: reading station 2's gap along costs less than
// a second request, station 1's does not.
TEST(TurnaroundMeter, EachStationIsPlannedAtItsOwnTurnaround) {
  DriverSettings settings;
  settings.perVarStation = true;
  LinePace pace{{115200, 'E', 1}, milliseconds(0)};
  pace.measured[2] = milliseconds(20);
  std::vector<VariableRef> refs;
  for (const char* text : {"1/D0", "1/D60", "2/D0", "2/D60"}) refs.push_back(Ref(text));
  const std::vector<RequestKey> plan = LeastTimePlan(refs, settings, pace);
  auto requests = [&](int station) {
    return std::count_if(plan.begin(), plan.end(),
                         [station](const RequestKey& key) { return key.station == station; });
  };
  EXPECT_EQ(requests(1), 2);
  EXPECT_EQ(requests(2), 1);
}

}  // namespace
}  // namespace rk27host
