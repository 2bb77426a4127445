// Rebuild of the cyclic read list for large variable sets, in both plans.
#include <benchmark/benchmark.h>

#include <deque>
#include <random>

#include "core/register_areas.h"
#include "planning/planning.h"

namespace {

using rk27::kAreas;

// Screens scattered over the areas: mostly D words, then M bits, inputs, outputs and counters.
struct VariableSet {
  explicit VariableSet(int size) {
    // Repeats set the weights: four of the nine entries are D, so about 4 in 9 variables land
    // there and 2 in 9 in M.
    static constexpr int kMix[] = {rk27::kAreaD, rk27::kAreaD, rk27::kAreaD,
                                   rk27::kAreaD, rk27::kAreaM, rk27::kAreaM,
                                   rk27::kAreaX, rk27::kAreaY, rk27::kAreaCV};
    // The fixed seed gives both plans the same variables at a given size, so their times compare.
    std::mt19937 random(1);
    for (int i = 0; i < size; ++i) {
      const int areaType = kMix[random() % (sizeof kMix / sizeof kMix[0])];
      const bool bits = rk27::IsBitArea(areaType);
      ReadVarDef& def = storage.emplace_back();
      def.areaType = static_cast<uint8_t>(areaType);
      def.station = static_cast<uint8_t>(1 + random() % 8);
      def.areaName = QString::fromLatin1(kAreas[areaType].name);
      // X and Y addresses are written in octal, the rest in decimal: unit 10 becomes "12" in X but
      // "10" in D.
      def.addrText =
          QString::number(random() % kAreas[areaType].units, areaType <= rk27::kAreaY ? 8 : 10);
      def.count = static_cast<int>(1 + random() % (bits ? 16 : 4));
      defs.append(&def);
    }
  }
  // A deque keeps its elements in place as it grows at the end, so the pointers in defs stay valid
  // while the constructor is still adding.
  std::deque<ReadVarDef> storage;
  QList<ReadVarDef*> defs;
};

void RebuildReadList(benchmark::State& state, int perVarStation) {
  const VariableSet variables(static_cast<int>(state.range(0)));
  Zerin_RK27_Series driver;
  ComInfo info{};
  info.blockSize = 32;
  info.defaultStation = 1;
  info.perVarStation = perVarStation;
  driver.settings = &info;
  int entries = 0;
  // The variable set and driver are built before the loop, so only the rebuild is timed.
  for (auto _ : state) {
    entries = rk27::RebuildReadList(driver, &variables.defs);
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = entries;
  state.SetComplexityN(state.range(0));
}

void BM_MergedPlan(benchmark::State& state) {
  RebuildReadList(state, 0);
}
void BM_PerVariablePlan(benchmark::State& state) {
  RebuildReadList(state, 1);
}

// Runs 1000, 10000 and 100000 variables and fits the times to n log n.
BENCHMARK(BM_MergedPlan)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_PerVariablePlan)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
