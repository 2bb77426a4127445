// The least-time plan against an exhaustive search of every cover on small variable sets, and the
// rules every request of it keeps: whole values, one frame, the area's bounds, its own station.
#include "host/least_time_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "host/areas.h"
#include "ref_text.h"

namespace rk27host {
namespace {

// The units one request reads, from its key as the driver takes it.
int UnitsOf(const RequestKey& key) {
  if (IsBitArea(key.areaType)) return 8 * key.count;
  return IsCounter32Area(key.areaType) ? key.count - 1 : key.count;
}

long long ReplyBytes(const RequestKey& key) {
  const int data = IsBitArea(key.areaType) ? key.count : UnitsOf(key) * UnitBytes(key.areaType);
  return 5 + data;
}

rk27wire::Nanoseconds PlanTime(const std::vector<RequestKey>& plan, const LinePace& pace) {
  long long bytes = 0;
  for (const RequestKey& key : plan) bytes += 8 + ReplyBytes(key);
  return rk27wire::PollTime(pace.framing, bytes, static_cast<long long>(plan.size()),
                            pace.turnaround);
}

// Every split of the sorted units into runs, each run one request from its first unit: the least
// time, or infinity when no split keeps the requests whole and within one frame.
double BruteForce(const std::vector<int>& units, int areaType, int most, const LinePace& pace) {
  const size_t n = units.size();
  double best = std::numeric_limits<double>::infinity();
  for (unsigned cuts = 0; cuts < (1u << (n - 1)); ++cuts) {
    std::vector<RequestKey> plan;
    size_t begin = 0;
    bool fits = true;
    for (size_t i = 0; i < n; ++i) {
      if (i + 1 < n && !(cuts & (1u << i))) continue;
      const int span = units[i] - units[begin] + 1;
      fits = fits && span <= most;
      const int count = IsBitArea(areaType) ? (span + 7) / 8 : span;
      plan.push_back({1, areaType, units[begin], count});
      begin = i + 1;
    }
    if (fits) best = std::min(best, static_cast<double>(PlanTime(plan, pace).count()));
  }
  return best;
}

TEST(LeastTimePlan, TakesTheLeastTimeOfEveryCoverOnSeededSets) {
  std::mt19937 random(25);
  const LinePace paces[] = {{{9600, 'E', 1}, {}},
                            {{115200, 'E', 1}, {}},
                            {{115200, 'N', 2}, std::chrono::milliseconds(5)},
                            {{19200, 'E', 1}, std::chrono::milliseconds(1)}};
  struct Area {
    const char* prefix;
    int areaType;
    int spread;
  };
  const Area areas[] = {{"D", rk27::kAreaD, 300}, {"M", rk27::kAreaM, 4000}};
  for (const LinePace& pace : paces) {
    for (const Area& area : areas) {
      for (int round = 0; round < 20; ++round) {
        std::set<int> units;
        while (units.size() < 10) units.insert(static_cast<int>(random() % area.spread));
        std::vector<VariableRef> refs;
        for (int u : units) refs.push_back(Ref(area.prefix + std::to_string(u)));
        const std::vector<RequestKey> plan = LeastTimePlan(refs, DriverSettings{}, pace);
        const int most = IsBitArea(area.areaType) ? 2000 : 125;
        const double best = BruteForce({units.begin(), units.end()}, area.areaType, most, pace);
        SCOPED_TRACE(std::string(area.prefix) + " at " + std::to_string(pace.framing.baud) +
                     ", round " + std::to_string(round));
        // Rounding of the unrounded sum against the whole pass: a nanosecond a request.
        EXPECT_NEAR(static_cast<double>(PlanTime(plan, pace).count()), best,
                    static_cast<double>(plan.size()));
      }
    }
  }
}

// Which of the wanted units the plan reads, per station and area, and checks on each request.
TEST(LeastTimePlan, EachRequestKeepsItsValuesWholeWithinOneFrameAndTheArea) {
  DriverSettings settings;
  settings.perVarStation = true;
  const LinePace slow{{1200, 'E', 1}, std::chrono::milliseconds(1000)};  // merges whatever it may
  const std::vector<std::string> texts = {"D0:124",   "D124:2@f32", "D200:100", "M0:1990",
                                          "M1995:20", "X370:8",     "CV200:56", "2/D0",
                                          "2/D50",    "3/Y377",     "SD8000:10"};
  std::vector<VariableRef> refs;
  for (const std::string& t : texts) refs.push_back(Ref(t));
  const std::vector<RequestKey> plan = LeastTimePlan(refs, settings, slow);
  std::set<std::tuple<int, int, int>> read;
  for (const RequestKey& key : plan) {
    SCOPED_TRACE(UnitName(key.areaType, key.address) + ":" + std::to_string(key.count));
    const int units = UnitsOf(key);
    EXPECT_LE(8 + ReplyBytes(key), 8 + 256);
    EXPECT_LE(ReplyBytes(key), 256);
    EXPECT_LE(IsBitArea(key.areaType) ? units : units * UnitBytes(key.areaType) / 2,
              IsBitArea(key.areaType) ? 2000 : 125);
    EXPECT_GE(key.address, 0);
    EXPECT_LE(key.address + units, rk27::kAreas[key.areaType].units);
    for (int u = key.address; u < key.address + units; ++u)
      read.insert({key.station, key.areaType, u});
  }
  for (const VariableRef& ref : refs) {
    SCOPED_TRACE(ref.text);
    const int station = StationFor(settings, ref);
    for (int u = ref.index; u < ref.index + ref.Units(); ++u)
      EXPECT_TRUE(read.count({station, ref.areaType, u})) << "unit " << u << " is not read";
  }
  // D0:124 and the f32 at D124 would fill 126 registers: the f32 goes whole into the next.
  EXPECT_EQ(plan.front().areaType, rk27::kAreaX);
  const auto d0 = std::find_if(plan.begin(), plan.end(), [](const RequestKey& k) {
    return k.station == 1 && k.areaType == rk27::kAreaD && k.address == 0;
  });
  ASSERT_NE(d0, plan.end());
  EXPECT_EQ(d0->count, 124);
  // Y377 is the area's last output: its one-byte read starts at Y370, inside the area.
  const auto y = std::find_if(plan.begin(), plan.end(), [](const RequestKey& k) {
    return k.station == 3 && k.areaType == rk27::kAreaY;
  });
  ASSERT_NE(y, plan.end());
  EXPECT_EQ(y->address, 248);
  EXPECT_EQ(y->count, 1);
  // Station 2's two words a second apart cost less read along than in two requests.
  EXPECT_EQ(
      std::count_if(plan.begin(), plan.end(), [](const RequestKey& k) { return k.station == 2; }),
      1);
}

TEST(LeastTimePlan, RelayFramesKeepTheDriversPlan) {
  DriverSettings relay;
  relay.relayMode = true;
  EXPECT_FALSE(LeastTimeApplies(relay));
  EXPECT_TRUE(LeastTimeApplies(DriverSettings{}));
}

}  // namespace
}  // namespace rk27host
