// The session's exchange thread over the simulated PLC ("sim", nothing changing), with 1000 and
// 10,000 tags: its CPU per second of wall time and per exchange when each exchange reworks the
// readings it touched, beside reworking every tag's after every exchange, side by side in one
// run, and the ratios that say what that CPU follows.
//   session_readings_cpu [SECONDS] [PERIOD_MS]      (defaults 2 and 100)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "bench/support/thread_cpu.h"
#include "host/session.h"
#include "simlink/simulated_backend.h"

namespace {

using namespace rk27host;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFewTags = 1000;
constexpr int kManyTags = 10000;
// The word area holds 8000 registers; the rest of the tags are bits.
constexpr int kWordTags = 8000;
constexpr int kWarmPasses = 3;  // the first reads change every tag; they are not measured
constexpr double kNanosPerMilli = 1e6;
constexpr double kNanosPerMicro = 1e3;
constexpr double kDefaultSeconds = 2;
constexpr int kDefaultPeriodMs = 100;
constexpr std::chrono::seconds kStartLimit{30};
// The simulated line keeps the pace of its baud rate: the fastest, so that a pass over 10,000
// tags (80 requests of 125 registers) takes well under a second.
constexpr int kBaud = 921600;

// What the exchange thread had spent at the end of a pass.
struct Sample {
  double cpuNs = 0;
  Clock::time_point wall;
  long exchanges = 0;
  int passes = 0;
};

class PassSampler : public ExchangeObserver {
 public:
  void FrameSent(const VarInfo&, const QByteArray&) override { ++exchanges_; }
  void PassDone(const PassStats&) override {
    const Sample s{rk27bench::CpuNs(), Clock::now(), exchanges_, last_.passes + 1};
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = s;
    passed_.notify_all();
  }
  // The sample of the first pass ending after `passes` have, or false past the limit.
  bool After(int passes, Sample* sample) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ended = passed_.wait_for(lock, kStartLimit, [&] { return last_.passes > passes; });
    *sample = last_;
    return ended;
  }

 private:
  long exchanges_ = 0;  // on the exchange thread only
  std::mutex mutex_;
  std::condition_variable passed_;
  Sample last_;
};

std::vector<Tag> ManyTags(int count) {
  std::vector<Tag> tags;
  for (int i = 0; i < count; ++i) {
    Tag tag;
    tag.name = "t" + std::to_string(i);
    const std::string text =
        i < kWordTags ? "D" + std::to_string(i) : "M" + std::to_string(i - kWordTags);
    std::string error;
    if (!ParseVariableRef(text, false, &tag.address, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    tags.push_back(tag);
  }
  return tags;
}

struct Measured {
  double cpuMsPerSecond = 0;
  double cpuUsPerExchange = 0;
  double exchangesPerSecond = 0;
};

Measured Run(int tags, bool everyTag, double seconds, milliseconds period) {
  rk27simlink::SimulatedPlcOptions sim;
  sim.live = false;
  rk27simlink::RegisterSimulatedBackend(sim);
  SessionSettings settings;
  settings.device = rk27simlink::kSimDevice;
  settings.driverPath = RK27_DRIVER_PATH;
  settings.period = period;
  settings.line.baud = kBaud;
  settings.tags = ManyTags(tags);
  settings.reworkEveryTag = everyTag;
  Session session(settings);
  PassSampler sampler;
  session.SetObserver(&sampler);
  std::string error;
  if (!session.Start(&error)) {
    std::fprintf(stderr, "session: %s\n", error.c_str());
    std::exit(1);
  }
  Sample from;
  Sample to;
  if (!sampler.After(kWarmPasses, &from)) {
    std::fprintf(stderr, "no pass ended\n");
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  sampler.After(from.passes, &to);
  session.Stop();
  const double wall = std::chrono::duration<double>(to.wall - from.wall).count();
  const long exchanges = to.exchanges - from.exchanges;
  Measured m;
  m.cpuMsPerSecond = (to.cpuNs - from.cpuNs) / kNanosPerMilli / wall;
  m.exchangesPerSecond = double(exchanges) / wall;
  m.cpuUsPerExchange = (to.cpuNs - from.cpuNs) / kNanosPerMicro / double(exchanges);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  const int periodMs = argc > 2 ? std::atoi(argv[2]) : kDefaultPeriodMs;
  if (seconds <= 0 || periodMs <= 0) {
    std::fprintf(stderr, "usage: session_readings_cpu [SECONDS] [PERIOD_MS]\n");
    return 2;
  }
  std::printf("a pass every %d ms for %.1f s each, nothing changing; CPU of the exchange thread\n",
              periodMs, seconds);
  std::printf("%-8s %-22s %12s %14s %16s\n", "tags", "rework", "CPU ms/s", "exchanges/s",
              "CPU us/exchange");
  Measured results[2][2];  // [few, many][touched, every tag]
  for (const int tags : {kFewTags, kManyTags}) {
    for (const bool every : {false, true}) {
      const Measured m = Run(tags, every, seconds, milliseconds(periodMs));
      results[tags == kManyTags][every] = m;
      std::printf("%-8d %-22s %12.2f %14.0f %16.2f\n", tags,
                  every ? "every tag" : "what it touched", m.cpuMsPerSecond, m.exchangesPerSecond,
                  m.cpuUsPerExchange);
    }
  }
  const auto perExchange = [&](int many, int every) {
    return results[many][every].cpuUsPerExchange;
  };
  std::printf("\nratios of CPU per exchange\n");
  std::printf("every tag / what it touched: %.2f at 1000 tags, %.2f at 10000\n",
              perExchange(0, 1) / perExchange(0, 0), perExchange(1, 1) / perExchange(1, 0));
  std::printf("10000 / 1000 tags: %.2f reworking what it touched, %.2f every tag\n",
              perExchange(1, 0) / perExchange(0, 0), perExchange(1, 1) / perExchange(0, 1));
  return 0;
}
