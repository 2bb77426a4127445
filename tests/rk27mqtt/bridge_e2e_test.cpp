// rk27mqtt end to end: the program against a real broker and a simulated PLC on a
// pseudo-terminal, seen from the plant's side through the broker.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>

#include "e2e/sim_on_pty.h"
#include "rk27mqtt/bridge_process.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/test_client.h"
#include "simulator/simulated_plc.h"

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
  {"name": "Block", "address": "D300:3", "writable": true},
  {"name": "Heat", "address": "D400", "scale": 0.1, "offset": -50, "unit": "degC"}
]})";
const char* const kTagNames[] = {"Level", "Flow", "Pump", "Alarm", "Block", "Heat"};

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
    sim.SetWord(kStation, kDArea, 400, 624);
    ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  }

  QString WriteFile(const char* name, const char* text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }

  // A short timeout, so that a stalled station shows soon; retries, so that a reply late on a
  // busy machine does not fail a write.
  QStringList Arguments(const QString& device) {
    return {"--tags",      WriteFile("tags.json", kTags),
            "--broker",    QString::fromStdString(broker.Url()),
            "--prefix",    kPrefix,
            "--period",    "20",
            "--timeout",   "0.1",
            "--retries",   "2",
            "--client-id", "rk27mqtt-e2e",
            device};
  }

  void StartBridge(const QString& device = QString()) {
    ASSERT_TRUE(
        bridge.Start(Arguments(device.isEmpty() ? QString::fromStdString(sim.Path()) : device)));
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
  ASSERT_TRUE(plant.WaitForField(kStatus, "tags", 6));
  // 624 x 0.1 - 50 is published as the tag holds it, not as binary arithmetic leaves it.
  ASSERT_TRUE(plant.WaitForField(Topic("Heat"), "quality", "good", &r));
  EXPECT_TRUE(r.payload.contains(R"("value":12.4})")) << r.payload.toStdString();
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

TEST_F(BridgeE2eTest, BadSetsAndUnknownTagsAreRefusedToTheirCallerAndNeverWritten) {
  StartBridge();
  const struct {
    const char* tag;
    const char* payload;
    bool retained;
    const char* reason;  // a part of it
  } cases[] = {
      {"Nowhere", R"({"value": 1, "id": "c1"})", false, "unknown tag"},
      {"Alarm", R"({"value": 1, "id": "c2"})", false, "not writable"},
      {"Level", R"({"value": 5000, "id": "c3"})", false,
       "-3276.8 to 3276.7"},  // raw 50000: outside s16
      {"Pump", R"({"value": 2, "id": "c4"})", false, "0 to 1"},
      {"Level", "high", false, "not JSON"},
      {"Level", R"({"value": "7", "id": "c5"})", false, "not a number"},
      {"Block", R"({"value": 1, "id": "c6"})", false, "holds 3 values"},
      // Delivered live to the bridge, which is subscribed: known as retained all the same.
      {"Level", R"({"value": 1, "id": "c7"})", true, "retained"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(plant.Publish(Topic(c.tag) + "/set", c.payload, c.retained));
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
    const QJsonValue id = QJsonDocument::fromJson(c.payload).object().value("id");
    EXPECT_EQ(r.Json().value("id"), id) << c.payload;
  }
  ASSERT_TRUE(plant.Publish(Topic("Level") + "/set", "", true));  // the retained set cleared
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

// The simulated PLC behind a serial device server on a loopback port, which a test can take away.
class DeviceServer {
 public:
  DeviceServer() {
    settings_.network = rk27sim::Network::kRtuOverTcp;
    settings_.live = false;
    Start();
  }
  void Start() {
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings_);
    std::string error;
    ASSERT_TRUE(plc_->Start(&error)) << error;
    settings_.listenPort = plc_->ListeningPort();  // the same port when it is back
  }
  void Stop() { plc_.reset(); }
  QString Device() const { return QString("tcp://127.0.0.1:%1").arg(settings_.listenPort); }

 private:
  rk27sim::SimSettings settings_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

// The line lost (the device server gone): every tag with a value is republished stale with the
// line's error within a few seconds, and good again once the line is back.
TEST_F(BridgeE2eTest, ALostLineTurnsEveryTagStaleAtOnce) {
  DeviceServer server;
  StartBridge(server.Device());
  for (const char* tag : kTagNames) ASSERT_TRUE(plant.WaitForField(Topic(tag), "quality", "good"));
  plant.Clear();
  server.Stop();
  constexpr std::chrono::milliseconds kFewSeconds{10000};
  for (const char* tag : kTagNames) {
    Received r;
    ASSERT_TRUE(plant.WaitFor(
        [&](const Received& m) { return m.topic == Topic(tag) && m.Json()["quality"] == "stale"; },
        &r, kFewSeconds))
        << tag << "\n"
        << bridge.Log();
    EXPECT_FALSE(r.Json()["error"].toString().isEmpty());
  }
  ASSERT_TRUE(plant.WaitFor(
      [](const Received& m) {
        return m.topic == kStatus && m.Json()["line"].toObject().contains("error");
      },
      nullptr, kFewSeconds))
      << bridge.Log();
  plant.Clear();
  server.Start();
  ASSERT_TRUE(plant.WaitForField(Topic("Level"), "quality", "good", nullptr, kFewSeconds))
      << bridge.Log();
}

// A set that waited on the broker while no bridge was there is answered, not written late.
TEST_F(BridgeE2eTest, ASetKeptWhileTheBridgeWasAwayIsRefusedWithItsId) {
  StartBridge();
  EXPECT_EQ(bridge.Signal(SIGTERM), 0) << bridge.Log();
  ASSERT_TRUE(plant.Publish(Topic("Level") + "/set", R"({"value": 7, "id": "away"})"));
  BridgeProcess again;
  ASSERT_TRUE(again.Start(Arguments(QString::fromStdString(sim.Path()))));
  const QJsonObject result = ResultOf("Level", "away");
  EXPECT_EQ(result["outcome"], "refused") << again.Log();
  EXPECT_TRUE(result["reason"].toString().contains("waited on the broker")) << again.Log();
  // A set sent now is written: the refusal was of the old one only.
  ASSERT_TRUE(plant.Publish(Topic("Level") + "/set", R"({"value": 1.5, "id": "now"})"));
  EXPECT_EQ(ResultOf("Level", "now")["outcome"], "done") << again.Log();
  EXPECT_EQ(sim.Word(kStation, kDArea, 100), 15);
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

TEST_F(BridgeE2eTest, SigtermTurnsEveryTagStaleThenSaysOfflineBeforeTheBridgeExits) {
  StartBridge();
  for (const char* tag : kTagNames) ASSERT_TRUE(plant.WaitForField(Topic(tag), "quality", "good"));
  EXPECT_EQ(bridge.Signal(SIGTERM), 0) << bridge.Log();
  ASSERT_TRUE(plant.WaitForField(kStatus, "reason", "stopped"));
  EXPECT_NE(bridge.Log().find("the broker has the offline status"), std::string::npos);
  const std::vector<Received> all = plant.All();
  const auto offline = std::find_if(all.begin(), all.end(), [](const Received& m) {
    return m.topic == kStatus && m.Json()["state"] == "offline";
  });
  for (const char* tag : kTagNames) {
    const auto stale = std::find_if(all.begin(), offline, [&](const Received& m) {
      return m.topic == Topic(tag) && m.Json()["quality"] == "stale";
    });
    EXPECT_NE(stale, offline) << tag;
  }
  // The broker keeps them so: a subscriber that comes later sees no value as live.
  TestClient later("later");
  ASSERT_TRUE(later.Connect(broker.Port(), Topic("Level").toStdString()));
  ASSERT_TRUE(later.WaitForField(Topic("Level"), "quality", "stale"));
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
  for (const char* tag : kTagNames) {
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
      {{"--tags", tags, "--broker", "mqtts://127.0.0.1", device}, kUsage, "--ca-file"},
      {{"--tags", tags, "--broker", "mqtt://127.0.0.1:0", device}, kUsage, "port 0"},
      {{"--tags", tags, "--broker", url, "--driver", dir.filePath("rk27-no-such-driver.so"),
        device},
       kSetup,
       "rk27-no-such-driver"},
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
      EXPECT_NE(log.find("Not authorized"), std::string::npos) << log;
    }
    EXPECT_EQ(bridge.Signal(SIGTERM), 0);
    EXPECT_EQ(bridge.Log().find("s3cret"), std::string::npos) << bridge.Log();
  }
}

// What the bridge polls with shows where an operator looks first: the start line and the status
// name the plan with the turnaround it assumes, the status its requests too.
TEST_F(BridgeE2eTest, TheStartLineAndTheStatusNameThePlanAndItsTurnaround) {
  StartBridge();
  Received r;
  ASSERT_TRUE(plant.WaitFor(
      [](const Received& m) { return m.topic == kStatus && m.Json().contains("plan"); }, &r))
      << bridge.Log();
  const QJsonObject plan = r.Json()["plan"].toObject();
  EXPECT_EQ(plan["name"], "least-time");
  EXPECT_GE(plan["readRequests"].toInt(), 1);
  EXPECT_GE(plan["replans"].toInt(-1), 0);
  const std::string turnaround = plan["turnaround"].toString().toStdString();
  EXPECT_EQ(turnaround.rfind("turnaround ", 0), 0u) << turnaround;
  const std::string startLine = "least-time plan, " + std::to_string(plan["readRequests"].toInt()) +
                                " read requests, turnaround ";
  EXPECT_NE(bridge.Log().find(startLine), std::string::npos) << bridge.Log();
}

}  // namespace
}  // namespace rk27mqtt
