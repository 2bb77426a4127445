// The bridge and its MQTT client against a real broker, with a table line: values and sets
// through the broker, the farewell on a stop, and a broker restart that loses no set.
#include <gtest/gtest.h>

#include <thread>

#include "mqtt/bridge_stack.h"
#include "mqtt/broker_process.h"
#include "mqtt/fake_line.h"
#include "mqtt/test_client.h"

namespace rk27mqtt {
namespace {

using std::chrono::milliseconds;

// Passes values and sets between a bridge running on its own thread and test clients, through a
// broker on the local host. The fixture starts the broker, then the bridge's client, then the
// bridge loop. The fake line stands in for the PLC side: a test gives it readings, waits for a
// write to show up there and finishes that write itself, which lets the result go out. All waiting
// is bounded, by kWait unless a shorter limit is given.
constexpr milliseconds kWait{5000};
constexpr milliseconds kPoll{10};
// Both topics repeat the prefix from SetUp, and the last part of this one is the first tag's name;
// change them together.
const QString kLevel = "plant/line1/Level";
const QString kStatus = "plant/line1/$status";

// `write` is a tag's index and its value. The set crosses the broker and another thread, so the
// line is looked at again every 10 ms, up to 500 times.
bool WrittenSoon(const FakeLine& line, std::pair<int, double> write) {
  for (milliseconds waited{0}; waited < kWait; waited += kPoll) {
    for (const auto& w : line.Writes()) {
      if (w == write) return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

class BrokerBridgeTest : public ::testing::Test {
 protected:
  // The order matters: tests address tags by index, so 0 is Level.
  BrokerBridgeTest() : line({{"Level", "m", "f32", "", true}, {"Count", "", "u16", "", false}}) {}

  void SetUp() override {
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ClientSettings c;
    c.broker = {"127.0.0.1", broker.Port(), false};
    c.clientId = "rk27mqtt-test";
    // With both limits equal the pause between reconnects cannot grow, which keeps the restart
    // test within its waits.
    c.reconnectMax = c.reconnectMin;
    BridgeSettings b;
    b.prefix = "plant/line1";
    stack = std::make_unique<BridgeStack>(c, b, line);
    std::string error;
    ASSERT_TRUE(client().Start(&error)) << error;
    runner = std::thread([this] { stack->bridge.Run(); });
  }
  void TearDown() override {
    stack->bridge.RequestStop();
    // When the client failed to start, there is no thread to join.
    if (runner.joinable()) runner.join();
  }
  MqttClient& client() { return stack->client; }

  BrokerProcess broker;
  FakeLine line;
  std::unique_ptr<BridgeStack> stack;
  std::thread runner;
};

TEST_F(BrokerBridgeTest, ValuesArriveRetainedAndASetIsWrittenAndAnswered) {
  line.SetReading(0, Quality::kGood, 2.5, 2.5);
  TestClient plant("plant");
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  Received level;
  ASSERT_TRUE(plant.WaitForField(kLevel, "value", 2.5, &level));
  EXPECT_EQ(level.Json()["unit"], "m");
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));

  // A subscriber that comes later gets the state from the broker's retained copy.
  TestClient late("late");
  ASSERT_TRUE(late.Connect(broker.Port(), "plant/line1/Level"));
  ASSERT_TRUE(late.WaitForField(kLevel, "value", 2.5, &level));
  // A broker sets this flag on a stored message sent for a new subscription, not on one forwarded
  // live, so a late subscriber is needed to see it.
  EXPECT_TRUE(level.retained);

  ASSERT_TRUE(plant.Publish(kLevel + "/set", "{\"value\": 3, \"id\": \"x\"}"));
  ASSERT_TRUE(WrittenSoon(line, {0, 3}));
  // The write stays open until this call, so the result is awaited after it.
  line.Finish(0, WriteState::kDone);
  Received result;
  ASSERT_TRUE(plant.WaitForField(kLevel + "/set/result", "outcome", "done", &result));
  EXPECT_EQ(result.Json()["id"], "x");
  EXPECT_FALSE(result.retained);
}

TEST_F(BrokerBridgeTest, AStopSaysOfflineAndTheWillIsNotSentAfterIt) {
  TestClient plant("plant");
  ASSERT_TRUE(plant.Connect(broker.Port(), kStatus.toStdString()));
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  // Stops the client directly while the bridge loop still runs; TearDown ends the loop.
  EXPECT_TRUE(client().Stop(kStatus, Bridge::StoppedPayload(), kWait));
  ASSERT_TRUE(plant.WaitForField(kStatus, "reason", "stopped"));
  // Proving absence takes the full 300 ms on each passing run, hence the short limit.
  EXPECT_FALSE(
      plant.WaitFor([](const Received& r) { return r.Json()["reason"] == "connection lost"; },
                    nullptr, milliseconds(300)));
}

TEST_F(BrokerBridgeTest, ASetAcknowledgedWhileTheBridgeWasAwayIsWrittenAfterARestart) {
  {
    TestClient plant("plant");
    ASSERT_TRUE(plant.Connect(broker.Port(), kStatus.toStdString()));
    ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  }
  // Kept because the bridge goes on trying this port, and the broker must return to it.
  const int port = broker.Port();
  broker.Stop();
  // The same broker, with the bridge's saved session, where the bridge does not look: the set
  // is acknowledged to its sender and kept for the bridge.
  ASSERT_TRUE(broker.Start(FreePort())) << broker.Log().toStdString();
  {
    TestClient sender("sender");
    ASSERT_TRUE(sender.Connect(broker.Port(), ""));
    ASSERT_TRUE(sender.Publish(kLevel + "/set", "7"));
  }
  broker.Stop();
  ASSERT_TRUE(broker.Start(port)) << broker.Log().toStdString();

  TestClient plant("plant");
  // Subscribed before the write is finished, since the result is not retained and a later
  // subscriber would miss it.
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  ASSERT_TRUE(WrittenSoon(line, {0, 7})) << broker.Log().toStdString();
  line.Finish(0, WriteState::kDone);
  ASSERT_TRUE(plant.WaitForField(kLevel + "/set/result", "outcome", "done"));
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  EXPECT_GE(client().Connections(), 2);
}

}  // namespace
}  // namespace rk27mqtt
