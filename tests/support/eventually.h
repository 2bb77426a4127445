// A wait for a condition that another thread or process brings about. The limit only ends a
// test whose condition never comes; it is far beyond what the condition takes on a busy machine,
// so a passing test never depends on it.
#ifndef ZERIN_RK27_TESTS_EVENTUALLY_H
#define ZERIN_RK27_TESTS_EVENTUALLY_H

#include <chrono>
#include <thread>

namespace rk27::test {

inline constexpr std::chrono::milliseconds kEventuallyLimit{10000};

template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = kEventuallyLimit) {
  constexpr std::chrono::milliseconds kRecheck{2};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRecheck);
  }
  return true;
}

}  // namespace rk27::test

#endif
