#include "bench/support/alloc_counter.h"

#include <atomic>
#include <cstddef>

// glibc's own entry points, which its malloc, calloc, realloc and free are aliases of.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace {

// A plain load and store instead of an atomic increment: the benchmarks run on one thread, and
// a locked instruction per allocation would weigh on the timings being taken.
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> frees{0};

void Count(std::atomic<uint64_t>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

// These definitions in the executable take the place of glibc's for the whole process, the Qt
// library included.
extern "C" {

void* malloc(size_t size) noexcept {
  Count(allocations);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  Count(allocations);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
  Count(allocations);
  return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept {
  if (pointer) Count(frees);
  __libc_free(pointer);
}

}  // extern "C"

namespace rk27::bench {

uint64_t AllocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

uint64_t FreeCount() {
  return frees.load(std::memory_order_relaxed);
}

void AllocationMeter::Report(benchmark::State& state) const {
  const auto iterations = static_cast<double>(state.iterations());
  if (iterations == 0) return;
  state.counters["allocs"] = static_cast<double>(AllocationCount() - allocs_) / iterations;
  state.counters["frees"] = static_cast<double>(FreeCount() - frees_) / iterations;
}

}  // namespace rk27::bench
