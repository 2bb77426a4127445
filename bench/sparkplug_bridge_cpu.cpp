// rk27mqtt's two modes side by side in one run, in process, over a table line of 1000 tags and a
// sink that only counts: the bytes (topic and payload) and the bridge's CPU per changed tag for
// the JSON topics and for Sparkplug B DDATA, with every tag changing each look, with a tenth
// changing, and the CPU of a look with none changing.
//   sparkplug_bridge_cpu [TAGS] [LOOKS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bridge_bench.h"
#include "rk27mqtt/bridge.h"
#include "rk27mqtt/fake_line.h"
#include "rk27mqtt/sparkplug_bridge.h"

namespace {

using namespace rk27mqtt;

constexpr int kDefaultTags = 1000;
constexpr int kDefaultLooks = 200;
constexpr int kTenth = 10;
constexpr double kNanosPerMicro = 1000;

using rk27bench::CountingSink;

struct Result {
  double cpuNsPerTag = 0;
  double bytesPerTag = 0;
  double bytesPerMessage = 0;
  double cpuUsPerLook = 0;
};

// Runs `looks` looks, each after changing every `stride`-th tag (none for stride 0).
template <typename Look>
Result Measure(FakeLine& line, CountingSink& sink, int tags, int looks, int stride, Look look) {
  const uint64_t messages = sink.Messages();
  const uint64_t bytes = sink.Bytes();
  uint64_t changed = 0;
  const double start = rk27bench::CpuNs();
  for (int n = 0; n < looks; ++n) {
    if (stride > 0) {
      for (int tag = (n % stride); tag < tags; tag += stride) {
        const double raw = (n * 7 + tag) % 30000;
        line.SetReading(tag, Quality::kGood, raw / kTenth, raw);
        ++changed;
      }
    }
    look();
  }
  const double cpu = rk27bench::CpuNs() - start;
  Result r;
  const double count = double(std::max<uint64_t>(changed, 1));
  r.cpuNsPerTag = cpu / count;
  r.bytesPerTag = double(sink.Bytes() - bytes) / count;
  r.bytesPerMessage =
      double(sink.Bytes() - bytes) / double(std::max<uint64_t>(sink.Messages() - messages, 1));
  r.cpuUsPerLook = cpu / looks / kNanosPerMicro;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int tags = argc > 1 ? std::atoi(argv[1]) : kDefaultTags;
  const int looks = argc > 2 ? std::atoi(argv[2]) : kDefaultLooks;
  if (tags <= 0 || looks <= 0) {
    std::fprintf(stderr, "usage: sparkplug_bridge_cpu [TAGS] [LOOKS]\n");
    return 2;
  }
  FakeLine jsonLine(rk27bench::ScaledTags(tags));
  FakeLine sparkplugLine(rk27bench::ScaledTags(tags));
  CountingSink jsonSink;
  CountingSink sparkplugSink;
  BridgeSettings jsonSettings;
  jsonSettings.prefix = "plant/line1";
  Bridge json(jsonSettings, jsonLine, jsonSink);
  SparkplugSettings sparkplugSettings;
  sparkplugSettings.group = "Plant";
  sparkplugSettings.node = "Line1";
  sparkplugSettings.device = "sim";
  SparkplugBridge sparkplug(sparkplugSettings, sparkplugLine, sparkplugSink);

  // Both born: every tag read once, connected, first state out.
  for (int tag = 0; tag < tags; ++tag) {
    jsonLine.SetReading(tag, Quality::kGood, 0, 0);
    sparkplugLine.SetReading(tag, Quality::kGood, 0, 0);
  }
  json.Connected();
  json.Step(Bridge::Clock::now());
  sparkplug.NextDeath();
  sparkplug.Connected();
  sparkplug.Step();

  const auto jsonLook = [&] { json.Step(Bridge::Clock::now()); };
  const auto sparkplugLook = [&] { sparkplug.Step(); };
  std::printf("%d tags, %d looks each; CPU of the bridge's thread, bytes of the payloads\n", tags,
              looks);
  std::printf("%-22s %-10s %14s %14s %16s %14s\n", "changing", "mode", "CPU ns/tag", "bytes/tag",
              "bytes/message", "CPU us/look");
  for (const int stride : {1, kTenth, 0}) {
    const Result j = Measure(jsonLine, jsonSink, tags, looks, stride, jsonLook);
    const Result s = Measure(sparkplugLine, sparkplugSink, tags, looks, stride, sparkplugLook);
    const std::string what = stride == 1 ? "every tag" : stride == 0 ? "none" : "a tenth";
    if (stride == 0) {
      std::printf("%-22s %-10s %14s %14s %16s %14.1f\n", what.c_str(), "JSON", "-", "-", "-",
                  j.cpuUsPerLook);
      std::printf("%-22s %-10s %14s %14s %16s %14.1f\n", "", "Sparkplug", "-", "-", "-",
                  s.cpuUsPerLook);
    } else {
      std::printf("%-22s %-10s %14.0f %14.1f %16.1f %14.1f\n", what.c_str(), "JSON", j.cpuNsPerTag,
                  j.bytesPerTag, j.bytesPerMessage, j.cpuUsPerLook);
      std::printf("%-22s %-10s %14.0f %14.1f %16.1f %14.1f\n", "", "Sparkplug", s.cpuNsPerTag,
                  s.bytesPerTag, s.bytesPerMessage, s.cpuUsPerLook);
      std::printf("%-22s %-10s %14.2f %14.2f\n", "", "ratio S/J", s.cpuNsPerTag / j.cpuNsPerTag,
                  s.bytesPerTag / j.bytesPerTag);
    }
  }
  return 0;
}
