// Read plans in the wire-time model, side by side in one run: on seeded screen sets of 10 to 1000
// variables, at 9600 and 115200 baud and a turnaround of 0 and 5 ms, the time per pass of the
// least-time plan, the driver's merged plan at block size 32 and at auto, one request per
// variable and a SCADA-style master (ranges merged across gaps of up to 10 registers or 80 bits),
// each as a ratio to the optimum, which an exhaustive search over every cover of each area
// computes apart from the planner. Then what planning costs: 10,000 and 100,000 variables on one
// core, on one station and spread over 20.
//
//   read_plan_model
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/areas.h"
#include "host/driver_library.h"
#include "host/least_time_plan.h"
#include "host/read_plan.h"

namespace {

using rk27host::DriverSettings;
using rk27host::LinePace;
using rk27host::VariableRef;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {10, 30, 100, 300, 1000};
constexpr int kBauds[] = {9600, 115200};
constexpr int kTurnaroundsMs[] = {0, 5};
constexpr int kSeeds = 5;
constexpr int kRequestBytes = 8;
constexpr int kReplyOverhead = 5;
constexpr int kScadaRegisterGap = 10;
constexpr int kScadaBitGap = 80;
constexpr int kTimingRuns = 5;

struct AreaPick {
  const char* prefix;
  int areaType;
  int first;  // in the PLC's numbering
  int span;   // of the addresses drawn
  int weight;
};
// A screen's mix: mostly data registers, then flags, inputs, outputs, timers and 32-bit counters.
constexpr AreaPick kPicks[] = {
    {"D", rk27::kAreaD, 0, 8000, 50}, {"M", rk27::kAreaM, 0, 8000, 20},
    {"X", rk27::kAreaX, 0, 256, 8},   {"Y", rk27::kAreaY, 0, 256, 8},
    {"TV", rk27::kAreaTV, 0, 512, 8}, {"CV", rk27::kAreaCV32, 200, 56, 6}};

// Variables in clusters, as screens place them: a few values around each of several addresses.
std::vector<VariableRef> ScreenSet(int variables, unsigned seed, int stations) {
  std::mt19937 random(seed);
  int total = 0;
  for (const AreaPick& p : kPicks) total += p.weight;
  std::vector<VariableRef> refs;
  std::map<std::string, bool> seen;
  int centre = 0;
  const AreaPick* pick = &kPicks[0];
  while (static_cast<int>(refs.size()) < variables) {
    if (refs.empty() || random() % 4 == 0) {
      int w = static_cast<int>(random() % total);
      for (const AreaPick& p : kPicks) {
        if ((w -= p.weight) < 0) {
          pick = &p;
          break;
        }
      }
      centre = static_cast<int>(random() % pick->span);
    }
    const int at = std::clamp(centre + static_cast<int>(random() % 24) - 12, 0, pick->span - 4);
    std::string text = pick->prefix;
    const int number = pick->first + at;
    text += pick->areaType <= rk27::kAreaY ? std::to_string(number / 8 * 10 + number % 8)
                                           : std::to_string(number);
    const unsigned shape = random() % 8;
    if (pick->areaType == rk27::kAreaD && shape == 0) text += ":2@u32";
    if (pick->areaType == rk27::kAreaD && shape == 1) text += ":4";
    if (stations > 1) text = std::to_string(1 + random() % stations) + "/" + text;
    if (seen[text]) continue;
    seen[text] = true;
    VariableRef ref;
    std::string error;
    if (!rk27host::ParseVariableRef(text, false, &ref, &error)) continue;
    refs.push_back(ref);
  }
  return refs;
}

// The wanted units of one station's area, and where a value joins a unit to the one before.
struct Wanted {
  std::vector<int> units;
  std::vector<bool> joined;
};

std::map<std::pair<int, int>, Wanted> WantedUnits(const std::vector<VariableRef>& refs,
                                                  const DriverSettings& settings) {
  std::map<std::pair<int, int>, std::map<int, bool>> marks;
  for (const VariableRef& ref : refs) {
    auto& area = marks[{rk27host::StationFor(settings, ref), ref.areaType}];
    const int per = rk27host::UnitsPerValue(ref.areaType, ref.type);
    for (int u = 0; u < ref.Units(); ++u) area[ref.index + u] = area[ref.index + u] || u % per;
  }
  std::map<std::pair<int, int>, Wanted> out;
  for (const auto& [key, units] : marks) {
    for (const auto& [unit, joined] : units) {
      out[key].units.push_back(unit);
      out[key].joined.push_back(joined);
    }
  }
  return out;
}

long long DataBytes(int areaType, int span) {
  if (rk27host::IsBitArea(areaType)) return (span + 7) / 8;
  return static_cast<long long>(span) * rk27host::UnitBytes(areaType);
}

int MostUnits(int areaType) {
  if (rk27host::IsBitArea(areaType)) return 2000;
  return rk27host::IsCounter32Area(areaType) ? 62 : 125;
}

double RequestNs(const LinePace& pace, int areaType, int span) {
  return static_cast<double>(
      rk27wire::PollTime(pace.framing, kRequestBytes + kReplyOverhead + DataBytes(areaType, span),
                         1, pace.turnaround)
          .count());
}

// The optimum by an exhaustive search over the covers of each area: every run of consecutive
// wanted units that starts and ends on whole values and fits a frame, O(n^2) with no pruning.
double OptimumMs(const std::vector<VariableRef>& refs, const DriverSettings& settings,
                 const LinePace& pace) {
  double total = 0;
  for (const auto& [key, w] : WantedUnits(refs, settings)) {
    const size_t n = w.units.size();
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    best[0] = 0;
    for (size_t end = 1; end <= n; ++end) {
      if (end < n && w.joined[end]) continue;
      for (size_t begin = 0; begin < end; ++begin) {
        const int span = w.units[end - 1] - w.units[begin] + 1;
        if (w.joined[begin] || span > MostUnits(key.second)) continue;
        best[end] = std::min(best[end], best[begin] + RequestNs(pace, key.second, span));
      }
    }
    total += best[n];
  }
  return total / 1e6;
}

// The SCADA way: the wanted units in rising order, a range extended across gaps of up to 10
// registers or 80 bits while it stays within one frame.
double ScadaMs(const std::vector<VariableRef>& refs, const DriverSettings& settings,
               const LinePace& pace) {
  double total = 0;
  for (const auto& [key, w] : WantedUnits(refs, settings)) {
    const int area = key.second;
    const int gap = rk27host::IsBitArea(area) ? kScadaBitGap : kScadaRegisterGap;
    size_t begin = 0;
    for (size_t i = 1; i <= w.units.size(); ++i) {
      const bool close = i < w.units.size() && w.units[i] - w.units[i - 1] - 1 <= gap &&
                         w.units[i] - w.units[begin] + 1 <= MostUnits(area);
      if (close || (i < w.units.size() && w.joined[i])) continue;
      total += RequestNs(pace, area, w.units[i - 1] - w.units[begin] + 1);
      begin = i;
    }
  }
  return total / 1e6;
}

double Ms(const rk27host::ReadPlan& plan) {
  return rk27wire::Milliseconds(plan.wireTime);
}

double Ratio(double ms, double optimum) {
  return optimum > 0 ? ms / optimum : 0;
}

double SecondsOf(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  rk27host::DriverLibrary library;
  std::string error;
  if (!library.Load(RK27_DRIVER_PATH, &error)) {
    std::fprintf(stderr, "read_plan_model: %s\n", error.c_str());
    return 1;
  }
  const rk27host::DriverApi& api = library.Api();
  std::printf(
      "Time per pass in the wire-time model, as a ratio to the optimum (worst of %d seeded "
      "screen sets):\n",
      kSeeds);
  std::printf("%6s %6s %4s  %10s %10s %10s %10s %10s %10s\n", "vars", "baud", "T ms", "optimum ms",
              "least-time", "driver 32", "auto", "per var", "SCADA");
  double worstLeast = 0;
  for (int baud : kBauds) {
    for (int turnaroundMs : kTurnaroundsMs) {
      const LinePace pace{{baud, 'E', 1}, std::chrono::milliseconds(turnaroundMs)};
      for (int size : kSizes) {
        double ratios[5] = {};
        double optimum = 0;
        for (int seed = 0; seed < kSeeds; ++seed) {
          const std::vector<VariableRef> refs = ScreenSet(size, 1000u * size + seed, 1);
          DriverSettings settings;
          rk27host::ReadPlan least, merged, best, single;
          DriverSettings perVariable = settings;
          perVariable.perVarStation = true;
          perVariable.blockSize = rk27wire::kMaxBlockSize;
          if (!rk27host::PlanLeastTime(api, refs, settings, pace, &least, &error) ||
              !rk27host::PlanReads(api, refs, settings, pace, &merged, &error) ||
              !rk27host::BestReadPlan(api, refs, settings, pace, &best, &error) ||
              !rk27host::PlanReads(api, refs, perVariable, pace, &single, &error)) {
            std::fprintf(stderr, "read_plan_model: %s\n", error.c_str());
            return 1;
          }
          const double opt = OptimumMs(refs, settings, pace);
          const double each[5] = {Ms(least), Ms(merged), Ms(best), Ms(single),
                                  ScadaMs(refs, settings, pace)};
          for (int i = 0; i < 5; ++i) ratios[i] = std::max(ratios[i], Ratio(each[i], opt));
          optimum = std::max(optimum, opt);
        }
        worstLeast = std::max(worstLeast, ratios[0]);
        std::printf("%6d %6d %4d  %10.1f %10.4f %10.4f %10.4f %10.4f %10.4f\n", size, baud,
                    turnaroundMs, optimum, ratios[0], ratios[1], ratios[2], ratios[3], ratios[4]);
      }
    }
  }
  std::printf("least-time plan: worst %.4f of the optimum\n\n", worstLeast);

  std::printf("Planning cost on one core (best of %d runs):\n", kTimingRuns);
  const LinePace pace{{115200, 'E', 1}, std::chrono::milliseconds(0)};
  const std::pair<int, int> loads[] = {{10000, 1}, {10000, 20}, {100000, 20}};
  for (const auto& [size, stations] : loads) {
    {
      const std::vector<VariableRef> refs = ScreenSet(size, 7u, stations);
      DriverSettings settings;
      settings.perVarStation = stations > 1;
      Clock::duration fastest = Clock::duration::max();
      size_t requests = 0;
      for (int run = 0; run < kTimingRuns; ++run) {
        const Clock::time_point start = Clock::now();
        requests = rk27host::LeastTimePlan(refs, settings, pace).size();
        fastest = std::min(fastest, Clock::now() - start);
      }
      const Clock::time_point start = Clock::now();
      rk27host::ReadPlan shown;
      if (!rk27host::PlanLeastTime(api, refs, settings, pace, &shown, &error)) {
        std::fprintf(stderr, "read_plan_model: %s\n", error.c_str());
        return 1;
      }
      const double withDriver = SecondsOf(Clock::now() - start);
      std::printf(
          "%7d variables, %2d station(s): %6zu requests, planned in %7.2f ms; framed by the "
          "driver with what each serves (--plan) in %7.1f ms\n",
          static_cast<int>(refs.size()), stations, requests, SecondsOf(fastest) * 1e3,
          withDriver * 1e3);
    }
  }
  return 0;
}
