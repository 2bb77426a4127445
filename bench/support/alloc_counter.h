// Heap allocations made by the benchmark process, counted by hooks on malloc, calloc, realloc and
// free that forward to glibc. Qt's containers allocate through malloc and realloc and operator new
// through malloc, so every allocation of the driver's records is seen.
#ifndef ZERIN_RK27_BENCH_ALLOC_COUNTER_H
#define ZERIN_RK27_BENCH_ALLOC_COUNTER_H

#include <benchmark/benchmark.h>

#include <cstdint>

namespace rk27::bench {

// Calls of malloc, calloc and realloc so far, and of free with a pointer.
uint64_t AllocationCount();
uint64_t FreeCount();

// Counts what happens between its construction and Report(), and reports it per iteration as the
// counters "allocs" and "frees". Construct it right before the timed loop.
class AllocationMeter {
 public:
  AllocationMeter() : allocs_(AllocationCount()), frees_(FreeCount()) {}
  void Report(benchmark::State& state) const;

 private:
  uint64_t allocs_;
  uint64_t frees_;
};

}  // namespace rk27::bench

#endif
