// The CPU time a thread has spent, which the benchmarks set against wall time.
#ifndef RK27_BENCH_THREAD_CPU_H
#define RK27_BENCH_THREAD_CPU_H

#include <time.h>

namespace rk27bench {

// CPU time of the thread `clock` belongs to (CLOCK_THREAD_CPUTIME_ID: the caller's).
inline double CpuNs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

}  // namespace rk27bench

#endif
