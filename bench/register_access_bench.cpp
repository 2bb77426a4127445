// The screens' side: values read out of the store, writes queued for the device.
#include <benchmark/benchmark.h>

#include "bench/support/alloc_counter.h"
#include "bench/support/bench_driver.h"
#include "core/mutex_guard.h"
#include "mirror/mirror.h"
#include "planning/planning.h"

namespace {

using rk27::bench::AllocationMeter;
using rk27::bench::BenchDriver;

// 32 D units from D100, as one screen variable of 32 words asks for them.
void ReadBlock(benchmark::State& state, Zerin_RK27_Series& driver) {
  const QString address = QStringLiteral("100");
  QByteArray out(64, '\0');
  const AllocationMeter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rk27::GetRegisterData(driver, rk27::kAreaD, &address, 1, &out, 32));
    benchmark::DoNotOptimize(out.constData());
  }
  allocations.Report(state);
}

void BM_GetRegisterDataMirror(benchmark::State& state) {
  BenchDriver bench;
  ReadBlock(state, *bench);
}

// DataItemList holding `items` items: D units of stations 1, 2, ... (8000 each), so the 32 that
// are read, station 1 from D100, exist for every size.
void BM_GetRegisterDataItems(benchmark::State& state) {
  BenchDriver bench(1);
  Zerin_RK27_Series& driver = *bench;
  const int items = static_cast<int>(state.range(0));
  const int units = rk27::kAreas[rk27::kAreaD].units;
  {
    rk27::MutexGuard lock(driver.mirrorMutex);
    for (int i = 0; i < items; ++i) rk27::FindOrCreateItem(driver, 1 + i / units, 7, i % units);
  }
  ReadBlock(state, driver);
  state.counters["items"] = driver.DataItemList.size();
  state.SetComplexityN(items);
}

// 250 writes of 32 D registers pending on WriteVarList, stations 1 to 5.
void QueuePendingWrites(Zerin_RK27_Series& driver) {
  for (int i = 0; i < 250; ++i) {
    VarInfo write = rk27::bench::ReadRequest(rk27::kAreaD, 32 * (i / 5), 32);
    write.kind = rk27::kKindWrite;
    write.station = 1 + i % 5;
    write.data = QByteArray(64, '\0');
    rk27::AddListWriteVar(driver, &write, 0);
  }
}

// A new value for the last pending write: the longest search, then the entry is overwritten.
void BM_AddListWriteVarMerge(benchmark::State& state) {
  BenchDriver bench;
  Zerin_RK27_Series& driver = *bench;
  QueuePendingWrites(driver);
  VarInfo write = driver.WriteVarList.last();
  write.data = QByteArray(64, '\x55');
  const AllocationMeter allocations;
  for (auto _ : state) benchmark::DoNotOptimize(rk27::AddListWriteVar(driver, &write, 0));
  allocations.Report(state);
  state.counters["pending"] = driver.WriteVarList.size();
}

// A write that matches none of the 250: searched through, then appended. Taking it off again is
// part of the loop, so that every iteration meets 250 pending writes.
void BM_AddListWriteVarAppend(benchmark::State& state) {
  BenchDriver bench;
  Zerin_RK27_Series& driver = *bench;
  QueuePendingWrites(driver);
  VarInfo write = driver.WriteVarList.last();
  write.station = 9;
  const AllocationMeter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rk27::AddListWriteVar(driver, &write, 0));
    driver.WriteVarList.removeLast();
  }
  allocations.Report(state);
  state.counters["pending"] = driver.WriteVarList.size();
}

// A screen writing `bits` M bits to the device (linkMode 2): one queued write per bit, each with
// its one data byte and its list node. The queue is emptied outside the timing between
// iterations.
void BM_SetRegisterDataBits(benchmark::State& state) {
  BenchDriver bench;
  Zerin_RK27_Series& driver = *bench;
  bench.info.linkMode = rk27::kLinkModeDevice;
  const int bits = static_cast<int>(state.range(0));
  const QString area = QStringLiteral("M");
  const QString address = QStringLiteral("0");
  QByteArray values(bits, '\0');
  for (int i = 0; i < bits; i += 2) values[i] = 1;
  int queued = 0;
  const AllocationMeter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rk27::SetRegisterData(driver, &area, rk27::kAreaM, &address, 1, &values, bits, 0, 0));
    state.PauseTiming();
    queued = driver.WriteVarList.size();
    driver.WriteVarList.clear();
    state.ResumeTiming();
  }
  allocations.Report(state);
  state.counters["queued"] = queued;
  state.counters["per_bit"] =
      benchmark::Counter(static_cast<double>(bits), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.SetComplexityN(bits);
}

BENCHMARK(BM_GetRegisterDataMirror);
BENCHMARK(BM_GetRegisterDataItems)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::o1);
BENCHMARK(BM_AddListWriteVarMerge);
BENCHMARK(BM_AddListWriteVarAppend);
BENCHMARK(BM_SetRegisterDataBits)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
