// rk27mqtt under load, measured end to end: a real broker, a simulated PLC on a pseudo-terminal
// and the bridge as its own process. Prints the publish latency from a change in the PLC to its
// arrival at a subscriber, and the CPU the bridge and the broker spend per published tag with
// 1000 tags, side by side with the bridge's CPU for polling alone.
//   mqtt_bridge_load [TAGS] [PERIOD_MS]      (defaults 1000 and 100)
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "rk27mqtt/bridge_process.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/test_client.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace {

using namespace rk27mqtt;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kDArea = 7;
constexpr int kStation = 1;
// One sample is one change waited for on its own, so the count sets how long the latency part
// runs; the two CPU phases below each last kPhase.
constexpr int kLatencySamples = 50;
constexpr milliseconds kPhase{3000};
constexpr milliseconds kSettle{500};
const QString kPrefix = "bench";

// CPU time of a process so far, user and system, in microseconds.
double CpuMicros(qint64 pid) {
  // The second field of stat is the command name in parentheses, which may itself hold spaces or
  // parentheses. Cutting after the last ')' and its space makes the state, field 3, the first word
  // left to read.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // Eleven words, fields 3 to 13, are skipped, which leaves utime (14) and stime (15) next. Both
  // count clock ticks, hence the division by _SC_CLK_TCK: at 100 ticks a second, one tick is 10000
  // us.
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

// Padded to four digits, so tag 7 is T0007. The latency loop spells T0000 out and Messages matches
// the leading T, so both depend on this form.
QString TagName(int i) {
  return QString("T%1").arg(i, 4, 10, QChar('0'));
}

// Tag i is bound to D register i, the same index setWord takes, so writing word i changes exactly
// the tag TagName(i).
QString TagFile(const QTemporaryDir& dir, int tags) {
  QString json = "{\"tags\": [";
  for (int i = 0; i < tags; ++i) {
    json += QString("%1{\"name\": \"%2\", \"address\": \"D%3\"}")
                .arg(i ? "," : "")
                .arg(TagName(i))
                .arg(i);
  }
  json += "]}";
  const QString path = dir.filePath("tags.json");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(json.toUtf8());
  return path;
}

// Counts what plant holds since its last Clear. The /T prefix keeps the bridge's $status messages
// out of the per-tag figures.
int Messages(TestClient& plant) {
  int count = 0;
  for (const Received& r : plant.All()) count += r.topic.startsWith(kPrefix + "/T");
  return count;
}

// Takes the sorted value at index p * size, capped at the last one: with 50 samples, 0.5 picks
// index 25, 0.9 picks 45, and 1.0 would give 50 but is held to 49, the maximum. The list must not
// be empty, since size() - 1 would wrap.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int tags = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int periodMs = argc > 2 ? std::atoi(argv[2]) : 100;

  BrokerProcess broker;
  if (!broker.Start()) return std::fprintf(stderr, "cannot start mosquitto\n"), 1;
  std::string pty, error;
  const int master = rk27sim::OpenPseudoTerminal(&pty, &error);
  rk27sim::SimSettings simSettings;
  simSettings.fd = master;
  simSettings.live = false;
  rk27sim::SimulatedPlc plc(simSettings);
  // A failed pseudo-terminal is caught first, so Start is not called without a descriptor; error
  // is filled by whichever step failed.
  if (master < 0 || !plc.Start(&error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  auto setWord = [&](int index, uint16_t value) {
    plc.SetRegister(kStation, *rk27sim::ModbusAddress(kDArea, index), value);
  };

  // Declared before the bridge, so the directory with the tag file is removed only after the
  // bridge object is gone.
  QTemporaryDir dir;
  TestClient plant("bench-plant");
  // Subscribed before the bridge starts, so its first publications are not missed.
  plant.Connect(broker.Port(), (kPrefix + "/#").toStdString());
  BridgeProcess bridge;
  bridge.Start({"--tags", TagFile(dir, tags), "--broker", QString::fromStdString(broker.Url()),
                "--prefix", kPrefix, "--period", QString::number(periodMs), "--block-size", "123",
                "--keep-alive", "3600", "--status-interval", "1", QString::fromStdString(pty)});
  Received last;
  if (!plant.WaitFor(
          [&](const Received& r) { return r.topic == kPrefix + '/' + TagName(tags - 1); }, &last,
          milliseconds(20000))) {
    return std::fprintf(stderr, "the tags did not arrive:\n%s\n", bridge.Log().c_str()), 1;
  }

  // Latency: one change at a time, from the PLC's image to the subscriber.
  std::vector<double> latencies;
  // Each sample writes a value of its own, 1001 to 1050, so a late message from the previous one
  // cannot end the wait. The closing sleep follows a fixed sequence through all ten tenths of the
  // period: 70, 40, then 10 ms at a period of 100 ms.
  for (int i = 1; i <= kLatencySamples; ++i) {
    plant.Clear();
    const uint16_t value = uint16_t(1000 + i);
    const Clock::time_point changed = Clock::now();
    setWord(0, value);
    // A timeout ends the sampling, and the percentiles then cover only the samples taken so far.
    if (!plant.WaitForField(kPrefix + "/T0000", "raw", value)) break;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count());
    // Start the next sample at a random place in the period.
    std::this_thread::sleep_for(milliseconds(periodMs * ((i * 7) % 10) / 10));
  }

  // CPU: polling alone, then every value changing each period.
  std::this_thread::sleep_for(kSettle);
  plant.Clear();
  const double idleBridge0 = CpuMicros(bridge.Pid());
  std::this_thread::sleep_for(kPhase);
  const double idleBridge = CpuMicros(bridge.Pid()) - idleBridge0;
  const int idleMessages = Messages(plant);

  plant.Clear();
  const double loadBridge0 = CpuMicros(bridge.Pid());
  const double loadBroker0 = CpuMicros(broker.Pid());
  uint16_t round = 0;
  for (const Clock::time_point end = Clock::now() + kPhase; Clock::now() < end;) {
    ++round;
    // round * 3 moves every word to a new value each round, and adding i gives neighbouring tags
    // different values.
    for (int i = 0; i < tags; ++i) setWord(i, uint16_t(round * 3 + i));
    std::this_thread::sleep_for(milliseconds(periodMs));
  }
  // Lets the last round's changes reach the subscriber before CPU and messages are read.
  std::this_thread::sleep_for(kSettle);
  const double loadBridge = CpuMicros(bridge.Pid()) - loadBridge0;
  const double loadBroker = CpuMicros(broker.Pid()) - loadBroker0;
  const int loadMessages = Messages(plant);
  Received status;
  plant.WaitFor([](const Received& r) { return r.topic.endsWith("/$status"); }, &status);
  const QJsonObject line = status.Json()["line"].toObject();
  bridge.Signal(SIGTERM);

  const double seconds = std::chrono::duration<double>(kPhase).count();
  // The polling phase is subtracted from both sides, so 900000 us against 300000 us with 30000
  // extra messages gives 20 us a tag. The floor of 1 avoids dividing by zero when nothing was
  // published.
  const double perTag = (loadBridge - idleBridge) / std::max(1, loadMessages - idleMessages);
  const double brokerPerMessage = loadBroker / std::max(1, loadMessages);
  // At 50 us a message this is 20000 messages a second, or 20 lines of 1000 tags.
  const double brokerCapacity = 1e6 / brokerPerMessage;  // messages per second on one core
  std::printf("rk27mqtt load, %d tags, poll period %d ms, one subscriber\n", tags, periodMs);
  if (!latencies.empty()) {
    std::printf(
        "publish latency, PLC change to subscriber (%zu samples): median %.1f ms, "
        "p90 %.1f ms, max %.1f ms\n",
        latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.9),
        Percentile(latencies, 1.0));
  }
  std::printf("pass over the line, from the bridge's status: last %.1f ms, mean %.1f ms\n",
              line["lastPassMs"].toDouble(), line["meanPassMs"].toDouble());
  // Microseconds become milliseconds of CPU per second of wall time, so 100 ms/s is a tenth of one
  // core.
  std::printf("bridge CPU, polling only:        %8.1f ms/s, %d tag messages\n",
              idleBridge / 1e3 / seconds, idleMessages);
  // The 0.5 is kSettle in seconds, added because messages were counted through the settling time
  // too; the two must change together.
  std::printf("bridge CPU, all tags changing:   %8.1f ms/s, %d tag messages (%.0f/s)\n",
              loadBridge / 1e3 / seconds, loadMessages, loadMessages / (seconds + 0.5));
  std::printf("bridge CPU per published tag:    %8.1f us (load minus polling)\n", perTag);
  std::printf(
      "broker CPU per message:          %8.1f us (in from the bridge, out to one "
      "subscriber)\n",
      brokerPerMessage);
  std::printf(
      "one broker core at that cost:    %8.0f messages/s = %.0f lines of %d tags each "
      "changing once a second\n",
      brokerCapacity, brokerCapacity / tags, tags);
  return 0;
}
