// rk27mqtt end to end: the program against a real broker and a simulated PLC on a
// pseudo-terminal, seen from the plant's side through the broker.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "e2e/sim_on_pty.h"
#include "rk27mqtt/bridge_process.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/test_client.h"

namespace rk27mqtt {
namespace {

using rk27::e2e::SimOnPty;

constexpr int kXArea = 0;
constexpr int kYArea = 1;
constexpr int kDArea = 7;
constexpr int kStation = 1;

const QString kPrefix = "plant/line1";
const QString kStatus = kPrefix + "/$status";

QString Topic(const char* tag) {
  return kPrefix + '/' + tag;
}

constexpr const char* kTags = R"({"tags": [
  {"name": "Level", "address": "D100@s16", "scale": 0.1, "unit": "m", "writable": true},
  {"name": "Flow", "address": "D200@f32", "unit": "l/s", "writable": true},
  {"name": "Pump", "address": "Y0", "writable": true},
  {"name": "Alarm", "address": "X0"},
  {"name": "Block", "address": "D300:3", "writable": true}
]})";

uint16_t LowHalf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<uint16_t>(bits);
}

uint16_t HighHalf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<uint16_t>(bits >> 16);
}

class BridgeE2eTest : public ::testing::Test {
 protected:
  BridgeE2eTest() : sim({kStation}) {}

  void SetUp() override {
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    sim.SetWord(kStation, kDArea, 100, static_cast<uint16_t>(-25));
    sim.SetWord(kStation, kDArea, 200, LowHalf(3.5f));
    sim.SetWord(kStation, kDArea, 201, HighHalf(3.5f));
    sim.SetBit(kStation, kYArea, 0, true);
    sim.SetBit(kStation, kXArea, 0, false);
    for (int i = 0; i < 3; ++i) sim.SetWord(kStation, kDArea, 300 + i, uint16_t(7 + i));
    ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  }

  QString WriteFile(const char* name, const char* text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }

  QStringList Arguments(const char* tags = kTags) {
    return {"--tags",
            WriteFile("tags.json", tags),
            "--broker",
            QString::fromStdString(broker.Url()),
            "--prefix",
            kPrefix,
            "--period",
            "20",
            "--timeout",
            "0.1",
            "--retries",
            "0",
            "--client-id",
            "rk27mqtt-e2e",
            QString::fromStdString(sim.Path())};
  }

  void StartBridge() {
    ASSERT_TRUE(bridge.Start(Arguments()));
    ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online")) << bridge.Log();
  }

  // The first result on TAG/set/result that carries `id`.
  QJsonObject ResultOf(const char* tag, const QString& id) {
    Received r;
    EXPECT_TRUE(plant.WaitForField(Topic(tag) + "/set/result", "id", id, &r)) << bridge.Log();
    return r.Json();
  }

  QTemporaryDir dir;
  BrokerProcess broker;
  SimOnPty sim;
  TestClient plant{"plant"};
  BridgeProcess bridge;
};

TEST_F(BridgeE2eTest, TagValuesArriveWithTheirTypesAndUnits) {
  StartBridge();
  Received r;
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "good", &r)) << bridge.Log();
  EXPECT_DOUBLE_EQ(r.Json()["value"].toDouble(), -2.5);
  EXPECT_EQ(r.Json()["raw"], -25);
  EXPECT_EQ(r.Json()["unit"], "m");
  EXPECT_EQ(r.Json()["type"], "s16");
  EXPECT_FALSE(r.Json()["time"].toString().isEmpty());
  ASSERT_TRUE(plant.WaitForField(Topic("Flow"), "quality", "good", &r));
  EXPECT_EQ(r.Json()["value"], 3.5);
  EXPECT_EQ(r.Json()["type"], "f32");
  ASSERT_TRUE(plant.WaitForField(Topic("Pump"), "value", 1));
  ASSERT_TRUE(plant.WaitForField(Topic("Alarm"), "value", 0));
  ASSERT_TRUE(plant.WaitForField(Topic("Block"), "value", QJsonArray{7, 8, 9}));
  ASSERT_TRUE(plant.WaitForField(kStatus, "tags", 5));
  TestClient later("later");  // gets the broker's retained copy
  ASSERT_TRUE(later.Connect(broker.Port(), Topic("Flow").toStdString()));
  ASSERT_TRUE(later.WaitForField(Topic("Flow"), "value", 3.5, &r));
  EXPECT_TRUE(r.retained);

  // A change in the PLC is published; nothing else is sent again before the keep-alive.
  plant.Clear();
  sim.SetWord(kStation, kDArea, 100, 40);
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "value", 4.0)) << bridge.Log();
  for (const Received& m : plant.All()) EXPECT_NE(m.topic, Topic("Flow"));
}

TEST_F(BridgeE2eTest, ASetReachesThePlcAndItsResultIsPublished) {
  StartBridge();
  ASSERT_TRUE(plant.Publish(Topic("Level") + "/set", R"({"value": 12.3, "id": "r1"})"));
  const QJsonObject result = ResultOf("Level", "r1");
  EXPECT_EQ(result["outcome"], "done") << bridge.Log();
  EXPECT_EQ(sim.Word(kStation, kDArea, 100), 123);
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "value", 12.3));

  ASSERT_TRUE(plant.Publish(Topic("Flow") + "/set", R"({"value": -0.25, "id": "r2"})"));
  EXPECT_EQ(ResultOf("Flow", "r2")["outcome"], "done");
  EXPECT_EQ(sim.Word(kStation, kDArea, 200), LowHalf(-0.25f));
  EXPECT_EQ(sim.Word(kStation, kDArea, 201), HighHalf(-0.25f));

  ASSERT_TRUE(plant.Publish(Topic("Pump") + "/set", R"({"value": false, "id": "r3"})"));
  EXPECT_EQ(ResultOf("Pump", "r3")["outcome"], "done");
  EXPECT_FALSE(sim.Bit(kStation, kYArea, 0));
}

TEST_F(BridgeE2eTest, BadSetsAndUnknownTagsAreRefusedAndNeverWritten) {
  StartBridge();
  const struct {
    const char* tag;
    const char* payload;
    const char* reason;  // a part of it
  } cases[] = {
      {"Nowhere", "1", "unknown tag"},
      {"Alarm", "1", "not writable"},
      {"Level", "5000", "-3276.8 to 3276.7"},  // raw 50000 is outside s16, shown scaled
      {"Pump", "2", "0 to 1"},
      {"Level", "high", "not JSON"},
      {"Level", R"({"value": "high"})", "not a number"},
      {"Block", "1", "holds 3 values"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(plant.Publish(Topic(c.tag) + "/set", c.payload));
    Received r;
    ASSERT_TRUE(plant.WaitFor(
        [&](const Received& m) {
          return m.topic == Topic(c.tag) + "/set/result" &&
                 m.Json()["reason"].toString().contains(c.reason);
        },
        &r))
        << c.payload << "\n"
        << bridge.Log();
    EXPECT_EQ(r.Json()["outcome"], "refused");
  }
  EXPECT_EQ(sim.Word(kStation, kDArea, 100), static_cast<uint16_t>(-25));
  EXPECT_TRUE(sim.Bit(kStation, kYArea, 0));
}

TEST_F(BridgeE2eTest, AStalledStationTurnsItsTagsStaleAndBackToGood) {
  StartBridge();
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "good"));
  sim.Serve({kStation + 1});  // station 1 answers no more
  Received r;
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "stale", &r)) << bridge.Log();
  EXPECT_EQ(r.Json()["value"], -2.5);  // the last good value stays, marked
  EXPECT_FALSE(r.Json()["error"].toString().isEmpty());
  plant.Clear();
  sim.Serve({kStation});
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "good")) << bridge.Log();
}

TEST_F(BridgeE2eTest, KillingTheBridgeSaysOfflineThroughTheLastWill) {
  StartBridge();
  bridge.Signal(SIGKILL);
  ASSERT_TRUE(plant.WaitForField(kStatus, "reason", "connection lost"));
  // Retained, so the plant's next subscriber learns it too.
  TestClient later("later");
  ASSERT_TRUE(later.Connect(broker.Port(), kStatus.toStdString()));
  Received r;
  ASSERT_TRUE(later.WaitForField(kStatus, "state", "offline", &r));
  EXPECT_TRUE(r.retained);
}

TEST_F(BridgeE2eTest, SigtermSaysOfflineBeforeTheBridgeExits) {
  StartBridge();
  EXPECT_EQ(bridge.Signal(SIGTERM), 0) << bridge.Log();
  ASSERT_TRUE(plant.WaitForField(kStatus, "reason", "stopped"));
  EXPECT_NE(bridge.Log().find("the broker has the offline status"), std::string::npos);
}

TEST_F(BridgeE2eTest, ABrokerRestartLosesNoTagAndNoAcknowledgedSet) {
  StartBridge();
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "good"));
  const int port = broker.Port();
  broker.Stop();
  // The broker comes back first where the bridge does not look, takes a set for it and keeps it
  // in the bridge's session; then it comes back where the bridge reconnects.
  ASSERT_TRUE(broker.Start(FreePort()));
  {
    TestClient sender("sender");
    ASSERT_TRUE(sender.Connect(broker.Port(), ""));
    ASSERT_TRUE(sender.Publish(Topic("Level") + "/set", R"({"value": 7, "id": "away"})"));
  }
  broker.Stop();
  ASSERT_TRUE(broker.Start(port));

  TestClient after("after");
  ASSERT_TRUE(after.Connect(port, "plant/#"));
  ASSERT_TRUE(after.WaitForField(Topic("Level") + "/set/result", "id", "away")) << bridge.Log();
  EXPECT_EQ(sim.Word(kStation, kDArea, 100), 70);
  for (const char* tag : {"Level", "Flow", "Pump", "Alarm", "Block"}) {
    ASSERT_TRUE(after.WaitForField(Topic(tag), "quality", "good")) << tag;
  }
  ASSERT_TRUE(after.WaitForField(kStatus, "state", "online"));
}

TEST_F(BridgeE2eTest, BadStartsAreRefusedWithTheirReason) {
  constexpr int kUsage = 2;
  constexpr int kSetup = 3;
  const QString tags = WriteFile("tags.json", kTags);
  const QString slashed = WriteFile("slashed.json", R"({"tags": [
    {"name": "Tank/1", "address": "D0"}]})");
  const QString wildcard = WriteFile("wildcard.json", R"({"tags": [
    {"name": "Tank+1", "address": "D0"}]})");
  const QString url = QString::fromStdString(broker.Url());
  const QString device = QString::fromStdString(sim.Path());
  const struct {
    QStringList arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"--tags", slashed, "--broker", url, device}, kUsage, "field 'name'"},
      {{"--tags", wildcard, "--broker", url, device}, kUsage, "tag 'Tank+1'"},
      {{"--tags", tags, device}, kUsage, "--broker"},
      {{"--tags", tags, "--broker", "mqtt://user:secret@127.0.0.1", device}, kUsage, "user name"},
      {{"--tags", tags, "--broker", url, "--ca-file", tags, device}, kUsage, "mqtts://"},
      {{"--tags", tags, "--broker", url, "--prefix", "plant/#", device}, kUsage, "'#'"},
      {{"--tags", tags, "--broker", url, "--password", "secret", device}, kUsage, "password"},
      {{"--tags", tags, "--broker", url, "/dev/rk27-no-such-line"}, kSetup, "rk27-no-such-line"},
      {{"--tags", tags, "--broker", "mqtts://127.0.0.1", device}, kUsage, "--ca-file"},
  };
  for (const auto& c : cases) {
    BridgeProcess refused;
    ASSERT_TRUE(refused.Start(c.arguments));
    EXPECT_EQ(refused.WaitForExit(), c.status) << refused.Log();
    const std::string log = refused.Log();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
}

// A broker that wants a password: the one from the environment is used and never shown, and a
// wrong one is told as refused.
TEST(BridgeCredentialsTest, FromTheEnvironmentAndNeverInTheLog) {
  BrokerProcess broker;
  QProcess passwd;
  passwd.start("mosquitto_passwd", {"-b", "-c", broker.Dir() + "/passwords", "bridge", "s3cret"});
  ASSERT_TRUE(passwd.waitForFinished());
  broker.anonymous = false;
  broker.extraConfig = "password_file " + broker.Dir() + "/passwords\n";
  ASSERT_TRUE(broker.Start());
  SimOnPty sim({kStation});
  QTemporaryDir dir;
  QFile tags(dir.filePath("tags.json"));
  ASSERT_TRUE(tags.open(QIODevice::WriteOnly));
  tags.write(kTags);
  tags.close();
  const QStringList arguments = {"--tags",
                                 tags.fileName(),
                                 "--broker",
                                 QString::fromStdString(broker.Url()),
                                 "--prefix",
                                 kPrefix,
                                 QString::fromStdString(sim.Path())};
  TestClient plant("plant");
  plant.SetCredentials("bridge", "s3cret");
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));

  for (const char* password : {"wrong-s3cret", "s3cret"}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("RK27MQTT_USERNAME", "bridge");
    environment.insert("RK27MQTT_PASSWORD", password);
    BridgeProcess bridge;
    ASSERT_TRUE(bridge.Start(arguments, environment));
    if (std::string(password) == "s3cret") {
      EXPECT_TRUE(plant.WaitForField(kStatus, "state", "online")) << bridge.Log();
    } else {
      std::string log;
      for (int i = 0; i < 100 && log.find("refused") == std::string::npos; ++i) log = bridge.Log();
      EXPECT_NE(log.find("not authorised"), std::string::npos) << log;
    }
    EXPECT_EQ(bridge.Signal(SIGTERM), 0);
    EXPECT_EQ(bridge.Log().find("s3cret"), std::string::npos) << bridge.Log();
  }
}

}  // namespace
}  // namespace rk27mqtt
