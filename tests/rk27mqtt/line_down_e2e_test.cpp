// rk27mqtt started before its PLC: it comes up with the line down, says so with the reason in its
// status, its tags without a value, keeps trying, and polls once the PLC is there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "rk27mqtt/bridge_process.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/test_client.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27mqtt {
namespace {

using std::chrono::milliseconds;

constexpr int kDArea = 7;
constexpr int kStation = 1;
constexpr uint16_t kLevel = 1234;
// The reopening backs off to a few seconds between attempts; a PLC that comes is found within
// the last of them.
constexpr milliseconds kReopenWithin{10000};

const QString kPrefix = "plant/line1";
const QString kStatus = kPrefix + "/$status";
const QString kLevelTopic = kPrefix + "/Level";

bool Contains(const QJsonValue& text, const std::string& part) {
  return text.toString().toStdString().find(part) != std::string::npos;
}

class LineDownE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
    QFile file(tags);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"tags": [{"name": "Level", "address": "D100"}]})");
  }

  void StartBridge(const std::string& device) {
    ASSERT_TRUE(bridge.Start({"--tags", tags, "--broker", QString::fromStdString(broker.Url()),
                              "--prefix", kPrefix, "--period", "50", "--timeout", "0.1",
                              QString::fromStdString(device)}));
  }

  // The status says the line is down, naming `reason`, and the tag has no value.
  void ExpectDown(const std::string& reason) {
    Received status;
    ASSERT_TRUE(plant.WaitFor(
        [&](const Received& r) {
          const QJsonObject line = r.Json()["line"].toObject();
          return r.topic == kStatus && r.Json()["state"] == "online" && line["down"] == true &&
                 Contains(line["error"], reason);
        },
        &status))
        << bridge.Log();
    Received level;
    ASSERT_TRUE(plant.WaitFor(
        [&](const Received& r) {
          return r.topic == kLevelTopic && r.Json()["quality"] == "no value";
        },
        &level))
        << bridge.Log();
    EXPECT_TRUE(level.Json()["value"].isNull());
  }

  QTemporaryDir dir;
  const QString tags = dir.filePath("tags.json");
  BrokerProcess broker;
  TestClient plant{"plant"};
  BridgeProcess bridge;
};

// A loopback port with nothing behind it, that a simulated PLC may serve later.
int FreePort() {
  rk27sim::SimSettings settings;
  settings.network = rk27sim::Network::kRtuOverTcp;
  rk27sim::SimulatedPlc probe(settings);
  std::string error;
  EXPECT_TRUE(probe.Start(&error)) << error;
  return probe.ListeningPort();
}

TEST_F(LineDownE2eTest, ALineThatIsNotThereYetIsDownWithItsReason) {
  const std::string device = "/dev/rk27-no-such-line";
  StartBridge(device);
  ExpectDown("rk27-no-such-line");
}

TEST_F(LineDownE2eTest, ThePlcStartedAfterTheBridgeIsPolled) {
  const int port = FreePort();
  StartBridge("tcp://127.0.0.1:" + std::to_string(port));
  ExpectDown("refused");

  rk27sim::SimSettings settings;
  settings.network = rk27sim::Network::kRtuOverTcp;
  settings.listenPort = port;
  settings.live = false;
  rk27sim::SimulatedPlc plc(settings);
  std::string error;
  ASSERT_TRUE(plc.Start(&error)) << error;
  plc.SetRegister(kStation, *rk27sim::ModbusAddress(kDArea, 100), kLevel);

  Received level;
  ASSERT_TRUE(plant.WaitForField(kLevelTopic, "value", kLevel, &level, kReopenWithin))
      << bridge.Log();
  EXPECT_EQ(level.Json()["quality"], "good");
  ASSERT_TRUE(plant.WaitFor(
      [](const Received& r) {
        const QJsonObject line = r.Json()["line"].toObject();
        return r.topic == kStatus && r.Json()["state"] == "online" && !line.contains("down") &&
               !line.contains("error");
      },
      nullptr, kReopenWithin))
      << bridge.Log();
}

}  // namespace
}  // namespace rk27mqtt
