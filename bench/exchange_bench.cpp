// One exchange as the host's loop makes it (ComCommunication, then DataCom with a well-formed
// reply), and its two halves on their own: building the request frame and checking and decoding
// the reply. Each reports the heap allocations it makes per iteration.
#include <benchmark/benchmark.h>

#include "bench/support/alloc_counter.h"
#include "bench/support/bench_driver.h"
#include "core/mutex_guard.h"
#include "exchange/exchange.h"
#include "mirror/mirror.h"
#include "planning/planning.h"

namespace {

using rk27::bench::AllocationMeter;
using rk27::bench::BenchDriver;
using rk27::bench::ReadRequest;
using rk27::bench::ReplyTo;

// 32 registers of D, or 32 bytes (256 coils) of M: one full block of the default block size.
VarInfo BlockRead(int64_t form) {
  return form == 0 ? ReadRequest(rk27::kAreaD, 0, 32) : ReadRequest(rk27::kAreaM, 0, 32);
}

const char* FormLabel(int64_t form, int perVarStation) {
  static const char* const kLabels[2][2] = {{"D x32, mirror", "D x32, DataItem"},
                                            {"M x32 bytes, mirror", "M x32 bytes, DataItem"}};
  return kLabels[form][perVarStation != 0];
}

// Cyclic reads of `entries` blocks, served in turn; every one is answered by `reply`, whose
// payload fits each of them. The first pass runs before timing, so the DataItem form has
// created its items.
void RunExchanges(benchmark::State& state, int perVarStation, int entries) {
  BenchDriver bench(perVarStation);
  Zerin_RK27_Series& driver = *bench;
  const VarInfo first = BlockRead(state.range(0));
  for (int i = 0; i < entries; ++i) {
    VarInfo var = first;
    var.address = (i * 32) % (rk27::kAreas[first.areaType].units - 256);
    rk27::AddListReadVar(driver, &var);
  }
  const QByteArray reply = ReplyTo(*rk27::ComCommunication(driver));
  for (int i = 0; i < entries; ++i) {
    rk27::ComCommunication(driver);
    rk27::DataCom(driver, &reply, reply.size());
  }
  const AllocationMeter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rk27::ComCommunication(driver));
    benchmark::DoNotOptimize(rk27::DataCom(driver, &reply, reply.size()));
  }
  allocations.Report(state);
  if (driver.ResultInfo.result != rk27::kResultAccepted) state.SkipWithError("reply not accepted");
  state.SetLabel(FormLabel(state.range(0), perVarStation));
}

void BM_Exchange(benchmark::State& state) {
  RunExchanges(state, 0, 1);
}
void BM_ExchangeDataItem(benchmark::State& state) {
  RunExchanges(state, 1, 1);
}

// The same exchange of D x32 with a long cyclic list: serving and rotating it costs the same
// whatever its length.
void BM_ExchangeReadListLength(benchmark::State& state) {
  RunExchanges(state, 0, static_cast<int>(state.range(1)));
  state.SetComplexityN(state.range(1));
}

// ComCommunication's share: the frame built onto FrameList. Removing it again is part of the
// loop, as DataCom removes it in an exchange.
void BM_BuildReadFrame(benchmark::State& state) {
  BenchDriver bench;
  Zerin_RK27_Series& driver = *bench;
  const VarInfo var = BlockRead(state.range(0));
  const AllocationMeter allocations;
  for (auto _ : state) {
    driver.FrameList.append(*rk27::BuildModbusReadRequest(var));
    benchmark::DoNotOptimize(driver.FrameList.first().bytes.constData());
    driver.FrameList.removeFirst();
  }
  allocations.Report(state);
  state.SetLabel(FormLabel(state.range(0), 0));
}

// DataCom's share without the list work: the reply's CRC and verdict, and its payload decoded
// into the store under mirrorMutex.
void RunReplyDecode(benchmark::State& state, int perVarStation) {
  BenchDriver bench(perVarStation);
  Zerin_RK27_Series& driver = *bench;
  driver.FrameList.append(*rk27::BuildModbusReadRequest(BlockRead(state.range(0))));
  const QByteArray reply = ReplyTo(driver.FrameList.first());
  const AllocationMeter allocations;
  for (auto _ : state) {
    const rk27::ReplyCheck check =
        rk27::CheckReply(driver.FrameList.first(), reply, reply.size(), true);
    benchmark::DoNotOptimize(check);
    rk27::MutexGuard lock(driver.mirrorMutex);
    rk27::DecodeReply(driver, reply);
  }
  allocations.Report(state);
  state.SetLabel(FormLabel(state.range(0), perVarStation));
}

void BM_ReplyDecode(benchmark::State& state) {
  RunReplyDecode(state, 0);
}
void BM_ReplyDecodeDataItem(benchmark::State& state) {
  RunReplyDecode(state, 1);
}

// Argument 0: D x32; 1: M x32 bytes.
BENCHMARK(BM_Exchange)->DenseRange(0, 1);
BENCHMARK(BM_ExchangeDataItem)->DenseRange(0, 1);
BENCHMARK(BM_ExchangeReadListLength)
    ->ArgsProduct({{0}, {1, 300, 10000, 100000}})
    ->Complexity(benchmark::o1);
BENCHMARK(BM_BuildReadFrame)->DenseRange(0, 1);
BENCHMARK(BM_ReplyDecode)->DenseRange(0, 1);
BENCHMARK(BM_ReplyDecodeDataItem)->DenseRange(0, 1);

}  // namespace
