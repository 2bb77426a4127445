// rk27mqtt's two modes side by side in one run, in process, over a table line of 1000 tags and a
// sink that only counts: the bytes (topic and payload) and the bridge's CPU per changed tag for
// the JSON topics and for Sparkplug B DDATA, with every tag changing each look, with a tenth
// changing, and the CPU of a look with none changing.
//   sparkplug_bridge_cpu [TAGS] [LOOKS]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rk27mqtt/bridge.h"
#include "rk27mqtt/fake_line.h"
#include "rk27mqtt/sparkplug_bridge.h"

namespace {

using namespace rk27mqtt;

constexpr int kDefaultTags = 1000;
constexpr int kDefaultLooks = 200;
constexpr int kTenth = 10;
constexpr double kNanosPerMicro = 1000;

class CountingSink : public MessageSink {
 public:
  // The topic and the payload: what a message costs beyond MQTT's few bytes of header.
  bool Publish(const QString& topic, const QByteArray& payload, bool) override {
    ++messages;
    bytes += uint64_t(topic.toUtf8().size() + payload.size());
    return true;
  }
  uint64_t messages = 0;
  uint64_t bytes = 0;
};

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

std::vector<PortTag> Tags(int count) {
  std::vector<PortTag> tags;
  for (int i = 0; i < count; ++i) {
    PortTag tag;
    tag.name = "Tag" + QString::number(i);
    tag.unit = "m";
    tag.type = "s16";
    tag.scaled = true;
    tag.address = "D" + QString::number(i) + "@s16";
    tags.push_back(tag);
  }
  return tags;
}

struct Result {
  double cpuNsPerTag = 0;
  double bytesPerTag = 0;
  double bytesPerMessage = 0;
  double cpuUsPerLook = 0;
};

// Runs `looks` looks, each after changing every `stride`-th tag (none for stride 0).
template <typename Look>
Result Measure(FakeLine& line, CountingSink& sink, int tags, int looks, int stride, Look look) {
  const uint64_t messages = sink.messages;
  const uint64_t bytes = sink.bytes;
  uint64_t changed = 0;
  const double start = ThreadCpuNs();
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
  const double cpu = ThreadCpuNs() - start;
  Result r;
  const double count = double(std::max<uint64_t>(changed, 1));
  r.cpuNsPerTag = cpu / count;
  r.bytesPerTag = double(sink.bytes - bytes) / count;
  r.bytesPerMessage =
      double(sink.bytes - bytes) / double(std::max<uint64_t>(sink.messages - messages, 1));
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
  FakeLine jsonLine(Tags(tags));
  FakeLine sparkplugLine(Tags(tags));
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
