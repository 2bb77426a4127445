// Both bridges publish what the line changed: a look reads the tags the line named and those
// whose keep-alive is due, not the whole line; their thread wakes for a change and for what is
// due by time; and device commands write through the same per-tag queue as set messages.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "rk27mqtt/bridge.h"
#include "rk27mqtt/fake_line.h"
#include "rk27mqtt/sparkplug_bridge.h"

namespace rk27mqtt {
namespace {

using std::chrono::milliseconds;

constexpr int kTags = 1000;
constexpr milliseconds kPatience{5000};

std::vector<PortTag> ManyTags() {
  std::vector<PortTag> tags;
  for (int i = 0; i < kTags; ++i) {
    PortTag tag;
    tag.name = "T" + QString::number(i);
    tag.type = "u16";
    tag.writable = true;
    tag.address = "D" + QString::number(i);
    tags.push_back(tag);
  }
  return tags;
}

// Keeps the topics sent; a waiter may wait for one to arrive.
class WaitingSink : public MessageSink {
 public:
  bool Publish(const QString& topic, const QByteArray&, bool) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      topics_.push_back(topic);
    }
    arrived_.notify_all();
    return true;
  }
  // Waits until `topic` was sent `times` times in all.
  bool WaitFor(const QString& topic, int times) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, kPatience, [&] {
      return std::count(topics_.begin(), topics_.end(), topic) >= times;
    });
  }
  std::vector<QString> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(topics_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<QString> topics_;
};

// One bridge of either mode over the same line, driven the same way.
struct Mode {
  const char* name;
  QString topicOfTag5;  // where a change of tag 5 goes
  QString lastBorn;     // the last of what goes out on a connection
  std::function<std::unique_ptr<MqttClient::Listener>(FakeLine&, MessageSink&, milliseconds)> make;
  std::function<void(MqttClient::Listener&)> step;
  std::function<void(MqttClient::Listener&)> run;
  std::function<void(MqttClient::Listener&)> stop;
};

BridgeSettings JsonSettings(milliseconds keepAlive) {
  BridgeSettings s;
  s.prefix = "plant";
  s.keepAlive = keepAlive;
  return s;
}

SparkplugSettings SparkplugOnes(milliseconds health) {
  SparkplugSettings s;
  s.group = "G";
  s.node = "N";
  s.device = "D";
  s.healthInterval = health;
  return s;
}

Bridge& AsJson(MqttClient::Listener& l) {
  return static_cast<Bridge&>(l);
}
SparkplugBridge& AsSparkplug(MqttClient::Listener& l) {
  return static_cast<SparkplugBridge&>(l);
}

const Mode kModes[] = {
    {"JSON", "plant/T5", "plant/T999",
     [](FakeLine& line, MessageSink& sink, milliseconds keepAlive) {
       return std::make_unique<Bridge>(JsonSettings(keepAlive), line, sink);
     },
     [](MqttClient::Listener& l) { AsJson(l).Step(Bridge::Clock::now()); },
     [](MqttClient::Listener& l) { AsJson(l).Run(); },
     [](MqttClient::Listener& l) { AsJson(l).RequestStop(); }},
    {"Sparkplug", "spBv1.0/G/DDATA/N/D", "spBv1.0/G/DBIRTH/N/D",
     [](FakeLine& line, MessageSink& sink, milliseconds health) {
       auto bridge = std::make_unique<SparkplugBridge>(SparkplugOnes(health), line, sink);
       bridge->NextDeath();
       return bridge;
     },
     [](MqttClient::Listener& l) { AsSparkplug(l).Step(); },
     [](MqttClient::Listener& l) { AsSparkplug(l).Run(); },
     [](MqttClient::Listener& l) { AsSparkplug(l).RequestStop(); }},
};

constexpr milliseconds kLongInterval{3600 * 1000};

TEST(ReadingsDriven, ALookReadsOnlyTheTagsTheLineChanged) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    FakeLine line(ManyTags());
    WaitingSink sink;
    for (int tag = 0; tag < kTags; ++tag) line.SetReading(tag, Quality::kGood, 1, 1);
    const std::unique_ptr<MqttClient::Listener> bridge = mode.make(line, sink, kLongInterval);
    bridge->Connected();
    mode.step(*bridge);  // everything goes out once
    sink.Take();
    line.TakeReads();

    line.SetReading(5, Quality::kGood, 2, 2);
    mode.step(*bridge);
    std::vector<int> expected(kTags);
    expected[5] = 1;
    EXPECT_EQ(line.TakeReads(), expected);
    EXPECT_EQ(sink.Take(), std::vector<QString>{mode.topicOfTag5});

    // A fresh read of the same value is read, and is no news.
    line.SetReading(5, Quality::kGood, 2, 2);
    mode.step(*bridge);
    EXPECT_EQ(line.TakeReads(), expected);
    EXPECT_TRUE(sink.Take().empty());
  }
}

TEST(ReadingsDriven, TheThreadWakesForAChange) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    FakeLine line(ManyTags());
    WaitingSink sink;
    for (int tag = 0; tag < kTags; ++tag) line.SetReading(tag, Quality::kGood, 1, 1);
    const std::unique_ptr<MqttClient::Listener> bridge = mode.make(line, sink, kLongInterval);
    bridge->Connected();
    std::thread thread([&] { mode.run(*bridge); });
    EXPECT_TRUE(sink.WaitFor(mode.lastBorn, 1));
    sink.Take();
    line.SetReading(5, Quality::kGood, 2, 2);
    EXPECT_TRUE(sink.WaitFor(mode.topicOfTag5, 1));
    mode.stop(*bridge);
    thread.join();
  }
}

TEST(ReadingsDriven, TheKeepAliveRepublishesUnchangedTagsWithoutNewsFromTheLine) {
  constexpr milliseconds kKeepAlive{20};
  FakeLine line(ManyTags());
  WaitingSink sink;
  Bridge bridge(JsonSettings(kKeepAlive), line, sink);
  bridge.Connected();
  std::thread thread([&] { bridge.Run(); });
  EXPECT_TRUE(sink.WaitFor("plant/T999", 3));
  bridge.RequestStop();
  thread.join();
}

// Device commands wait behind the tag's write in flight and keep its deadline rules, as set
// messages do.
TEST(ReadingsDriven, DeviceCommandsWriteThroughThePerTagQueue) {
  std::vector<PortTag> tags = ManyTags();
  tags.resize(2);
  FakeLine line(tags);
  WaitingSink sink;
  SparkplugBridge bridge(SparkplugOnes(kLongInterval), line, sink);
  line.SetReading(0, Quality::kGood, 1, 1);
  line.SetReading(1, Quality::kGood, 1, 1);
  bridge.NextDeath();
  bridge.Connected();
  bridge.Step();
  const auto command = [&](double value, bool queuedWhileAway) {
    SparkplugPayload payload;
    SparkplugMetric* metric = payload.add_metrics();
    metric->set_alias(1);
    metric->set_datatype(sparkplug::UInt16);
    metric->set_int_value(uint32_t(value));
    InboundMessage m;
    m.topic = "spBv1.0/G/DCMD/N/D";
    m.payload = Serialised(payload);
    m.queuedWhileAway = queuedWhileAway;
    bridge.Message(m);
    bridge.Step();
  };
  using Writes = std::vector<std::pair<int, double>>;
  command(7, false);
  command(8, false);
  EXPECT_EQ(line.Writes(), (Writes{{0, 7}})) << "the second waits for the first";
  line.Finish(0, WriteState::kDone);
  bridge.Step();
  EXPECT_EQ(line.Writes(), (Writes{{0, 7}, {0, 8}}));
  line.Finish(0, WriteState::kDone);
  // Held by the broker from before the bridge started: for all it knows, from long ago.
  command(9, true);
  bridge.Step();
  EXPECT_EQ(line.Writes(), (Writes{{0, 7}, {0, 8}}));
}

}  // namespace
}  // namespace rk27mqtt
