// rk27mqtt's two bridges on their own threads, as the program runs them, over a table line whose
// passes change no tag or 1 % of them once per period: the CPU of the bridge's thread per second
// of wall time with 1000 and 100,000 tags, JSON and Sparkplug side by side in one run, and the
// ratios that say what that CPU follows, the number of tags or the number of changes.
//   bridge_readings_cpu [SECONDS] [PERIOD_MS]      (defaults 1 and 100)
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "bench/support/bridge_bench.h"
#include "rk27mqtt/bridge.h"
#include "rk27mqtt/fake_line.h"
#include "rk27mqtt/sparkplug_bridge.h"

namespace {

using namespace rk27mqtt;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFewTags = 1000;
constexpr int kManyTags = 100000;
constexpr int kPercent = 100;
constexpr double kNanosPerMilli = 1e6;
constexpr double kMicrosPerMilli = 1e3;
constexpr double kDefaultSeconds = 1;
constexpr int kDefaultPeriodMs = 100;
constexpr milliseconds kIdleLook{10};  // between looks at whether the first state is out
// CPU below this is shown as idle, as a ratio to it would say nothing.
constexpr double kIdleMsPerSecond = 0.01;

enum class Mode { kJson, kSparkplug };

struct Measured {
  double cpuMsPerSecond = 0;
  double messagesPerSecond = 0;
  double cpuUsPerChange = 0;  // 0 when nothing changed
};

// The bridge of `mode` on its thread over `tags` tags, once everything went out once: the
// passes change every `stride`-th tag (none for 0), each pass others.
Measured Run(Mode mode, int tags, int stride, double seconds, milliseconds period) {
  FakeLine line(rk27bench::ScaledTags(tags));
  for (int tag = 0; tag < tags; ++tag) line.SetReading(tag, Quality::kGood, 0, 0);
  rk27bench::CountingSink sink;
  std::unique_ptr<MqttClient::Listener> bridge;
  std::function<void()> run;
  std::function<void()> stop;
  uint64_t born = 0;  // messages once everything went out once
  if (mode == Mode::kJson) {
    BridgeSettings settings;
    settings.prefix = "plant/line1";
    auto json = std::make_unique<Bridge>(settings, line, sink);
    run = [b = json.get()] { b->Run(); };
    stop = [b = json.get()] { b->RequestStop(); };
    born = uint64_t(tags) + 1;  // the status, every tag
    bridge = std::move(json);
  } else {
    SparkplugSettings settings;
    settings.group = "Plant";
    settings.node = "Line1";
    settings.device = "sim";
    auto sparkplug = std::make_unique<SparkplugBridge>(settings, line, sink);
    sparkplug->NextDeath();
    run = [b = sparkplug.get()] { b->Run(); };
    stop = [b = sparkplug.get()] { b->RequestStop(); };
    born = 2;  // NBIRTH, DBIRTH
    bridge = std::move(sparkplug);
  }
  bridge->Connected();
  std::thread thread(run);
  clockid_t clock{};
  pthread_getcpuclockid(thread.native_handle(), &clock);
  while (sink.Messages() < born) std::this_thread::sleep_for(kIdleLook);
  // The first state's tail (a birth's bookkeeping) is not part of what is measured: the thread
  // is asleep once its CPU time stands still between two looks.
  for (double before = -1, now = rk27bench::CpuNs(clock); now != before;
       before = now, now = rk27bench::CpuNs(clock)) {
    std::this_thread::sleep_for(kIdleLook);
  }

  const uint64_t messages = sink.Messages();
  const double cpu = rk27bench::CpuNs(clock);
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  int pass = 0;
  uint64_t changes = 0;
  for (Clock::time_point next = start; next < end; next += period, ++pass) {
    if (stride > 0) {
      for (int tag = pass % stride; tag < tags; tag += stride) {
        line.SetReading(tag, Quality::kGood, pass + 1, pass + 1);
        ++changes;
      }
    }
    std::this_thread::sleep_until(next + period);
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  Measured m;
  m.cpuMsPerSecond = (rk27bench::CpuNs(clock) - cpu) / kNanosPerMilli / elapsed;
  m.messagesPerSecond = double(sink.Messages() - messages) / elapsed;
  if (changes > 0)
    m.cpuUsPerChange = m.cpuMsPerSecond * elapsed * kMicrosPerMilli / double(changes);
  stop();
  thread.join();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  const int periodMs = argc > 2 ? std::atoi(argv[2]) : kDefaultPeriodMs;
  if (seconds <= 0 || periodMs <= 0) {
    std::fprintf(stderr, "usage: bridge_readings_cpu [SECONDS] [PERIOD_MS]\n");
    return 2;
  }
  const milliseconds period(periodMs);
  std::printf("a pass every %d ms for %.1f s each; CPU of the bridge's thread per second\n",
              periodMs, seconds);
  std::printf("%-8s %-10s %-10s %12s %14s %16s\n", "tags", "changing", "mode", "CPU ms/s",
              "messages/s", "CPU us/change");
  // [mode][few, many][none, 1 %]
  Measured results[2][2][2];
  for (const Mode mode : {Mode::kJson, Mode::kSparkplug}) {
    for (const int tags : {kFewTags, kManyTags}) {
      for (const int stride : {0, kPercent}) {
        const Measured m = Run(mode, tags, stride, seconds, period);
        results[int(mode)][tags == kManyTags][stride != 0] = m;
        std::printf("%-8d %-10s %-10s %12.2f %14.0f %16.2f\n", tags, stride == 0 ? "none" : "1 %",
                    mode == Mode::kJson ? "JSON" : "Sparkplug", m.cpuMsPerSecond,
                    m.messagesPerSecond, m.cpuUsPerChange);
      }
    }
  }
  std::printf("\nratios of CPU          %12s %12s\n", "JSON", "Sparkplug");
  const auto ratio = [&](const char* what, int manyA, int changingA, int manyB, int changingB) {
    std::printf("%-22s", what);
    for (const Mode mode : {Mode::kJson, Mode::kSparkplug}) {
      const Measured(&r)[2][2] = results[int(mode)];
      const double a = r[manyA][changingA].cpuMsPerSecond;
      const double b = r[manyB][changingB].cpuMsPerSecond;
      if (a < kIdleMsPerSecond && b < kIdleMsPerSecond) {
        std::printf(" %12s", "both idle");
      } else if (b < kIdleMsPerSecond) {
        std::printf(" %12s", "over idle");
      } else {
        std::printf(" %12.2f", a / b);
      }
    }
    std::printf("\n");
  };
  ratio("100000/1000, none", 1, 0, 0, 0);
  ratio("100000/1000, 1 %", 1, 1, 0, 1);
  // Idle with nothing changing, the 1 % rows over the idle ones say nothing; a change's cost does.
  std::printf("%-22s", "per change, 100000/1000");
  for (const Mode mode : {Mode::kJson, Mode::kSparkplug}) {
    const Measured(&r)[2][2] = results[int(mode)];
    std::printf(" %12.2f", r[1][1].cpuUsPerChange / r[0][1].cpuUsPerChange);
  }
  std::printf("\n");
  return 0;
}
