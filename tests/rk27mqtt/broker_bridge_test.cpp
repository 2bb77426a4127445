// The bridge and its MQTT client against a real broker, with a table line: values and sets
// through the broker, the farewell on a stop, and a broker restart that loses no set.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <thread>

#include "rk27mqtt/bridge_stack.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/fake_line.h"
#include "rk27mqtt/test_client.h"

namespace rk27mqtt {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kWait{5000};
constexpr milliseconds kPoll{10};
const QString kLevel = "plant/line1/Level";
const QString kStatus = "plant/line1/$status";

bool WrittenSoon(const FakeLine& line, std::pair<int, double> write) {
  for (milliseconds waited{0}; waited < kWait; waited += kPoll) {
    for (const auto& w : line.Writes()) {
      if (w == write) return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

// Runs `program` with `arguments` in `dir`; true when it succeeds.
bool RunTool(const QString& dir, const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(dir);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// A certificate authority `name`.pem (with its key) in `dir`, and, when `server` is given, a
// server certificate for 127.0.0.1 signed by it.
bool MakeCertificates(const QString& dir, const QString& name, bool server) {
  const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  if (!RunTool(dir, "openssl",
               QStringList{"req", "-x509"} + ecKey +
                   QStringList{"-days", "1", "-subj", "/CN=" + name, "-keyout", name + ".key",
                               "-out", name + ".pem"})) {
    return false;
  }
  if (!server) return true;
  QFile ext(dir + "/server.ext");
  ext.open(QIODevice::WriteOnly);
  ext.write("subjectAltName=IP:127.0.0.1\n");
  ext.close();
  return RunTool(dir, "openssl",
                 QStringList{"req"} + ecKey +
                     QStringList{"-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out",
                                 "server.csr"}) &&
         RunTool(
             dir, "openssl",
             {"x509", "-req", "-in", "server.csr", "-CA", name + ".pem", "-CAkey", name + ".key",
              "-CAcreateserial", "-days", "1", "-extfile", "server.ext", "-out", "server.pem"});
}

class BrokerBridgeTest : public ::testing::Test {
 protected:
  BrokerBridgeTest() : line({{"Level", "m", "f32", true}, {"Count", "", "u16", false}}) {}

  void TearDown() override {
    if (stack) stack->bridge.RequestStop();
    if (runner.joinable()) runner.join();
  }

  ClientSettings Plain() const {
    ClientSettings c;
    c.broker = {"127.0.0.1", broker.Port(), false};
    c.clientId = "rk27mqtt-test";
    c.reconnectMax = c.reconnectMin;
    return c;
  }
  void StartBridge(const ClientSettings& c) {
    BridgeSettings b;
    b.prefix = "plant/line1";
    stack = std::make_unique<BridgeStack>(c, b, line);
    std::string error;
    ASSERT_TRUE(client().Start(&error)) << error;
    runner = std::thread([this] { stack->bridge.Run(); });
  }
  void StartAll() {
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    StartBridge(Plain());
  }
  MqttClient& client() { return stack->client; }

  BrokerProcess broker;
  FakeLine line;
  std::unique_ptr<BridgeStack> stack;
  std::thread runner;
};

TEST_F(BrokerBridgeTest, ValuesArriveRetainedAndASetIsWrittenAndAnswered) {
  StartAll();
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
  EXPECT_TRUE(level.retained);

  ASSERT_TRUE(plant.Publish(kLevel + "/set", "{\"value\": 3, \"id\": \"x\"}"));
  ASSERT_TRUE(WrittenSoon(line, {0, 3}));
  line.Finish(0, WriteState::kDone);
  Received result;
  ASSERT_TRUE(plant.WaitForField(kLevel + "/set/result", "outcome", "done", &result));
  EXPECT_EQ(result.Json()["id"], "x");
  EXPECT_FALSE(result.retained);
}

TEST_F(BrokerBridgeTest, AStopSaysOfflineAndTheWillIsNotSentAfterIt) {
  StartAll();
  TestClient plant("plant");
  ASSERT_TRUE(plant.Connect(broker.Port(), kStatus.toStdString()));
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  EXPECT_TRUE(client().Stop(kStatus, Bridge::StoppedPayload(), kWait));
  ASSERT_TRUE(plant.WaitForField(kStatus, "reason", "stopped"));
  EXPECT_FALSE(
      plant.WaitFor([](const Received& r) { return r.Json()["reason"] == "connection lost"; },
                    nullptr, milliseconds(300)));
}

TEST_F(BrokerBridgeTest, ASetAcknowledgedWhileTheBridgeWasAwayIsWrittenAfterARestart) {
  StartAll();
  {
    TestClient plant("plant");
    ASSERT_TRUE(plant.Connect(broker.Port(), kStatus.toStdString()));
    ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  }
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
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  ASSERT_TRUE(WrittenSoon(line, {0, 7})) << broker.Log().toStdString();
  line.Finish(0, WriteState::kDone);
  ASSERT_TRUE(plant.WaitForField(kLevel + "/set/result", "outcome", "done"));
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  EXPECT_GE(client().Connections(), 2);
}

// The sender's message expiry reaches the bridge: a set still waiting behind another write when
// it runs out is refused, not written after its sender stopped counting on it.
TEST_F(BrokerBridgeTest, ASetWhoseMessageExpiryRunsOutWhileItWaitsIsRefused) {
  StartAll();
  TestClient plant("plant", true);
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  ASSERT_TRUE(plant.WaitForField(kStatus, "state", "online"));
  ASSERT_TRUE(plant.Publish(kLevel + "/set", "1"));  // in flight for as long as the test lasts
  ASSERT_TRUE(WrittenSoon(line, {0, 1}));
  ASSERT_TRUE(plant.Publish(kLevel + "/set", R"({"value": 2, "id": "brief"})", false,
                            std::chrono::seconds(1)));
  Received result;
  ASSERT_TRUE(plant.WaitForField(kLevel + "/set/result", "id", "brief", &result));
  EXPECT_EQ(result.Json()["outcome"], "refused");
  EXPECT_TRUE(result.Json()["reason"].toString().contains("message expiry"));
  EXPECT_EQ(line.Writes().size(), 1u);
}

// TLS to the broker with user name and password; the plant reads on a plain listener.
TEST_F(BrokerBridgeTest, OverTlsWithCredentialsTheCaFileDecides) {
  const QString dir = broker.Dir();
  ASSERT_TRUE(MakeCertificates(dir, "plant-ca", true));
  ASSERT_TRUE(MakeCertificates(dir, "other-ca", false));
  ASSERT_TRUE(RunTool(dir, "mosquitto_passwd", {"-b", "-c", "passwords", "bridge", "s3cret"}));
  const int tlsPort = FreePort();
  broker.anonymous = false;
  broker.extraConfig = QString(
                           "password_file %1/passwords\n"
                           "listener %2 127.0.0.1\n"
                           "cafile %1/plant-ca.pem\ncertfile %1/server.pem\n"
                           "keyfile %1/server.key\n")
                           .arg(dir)
                           .arg(tlsPort);
  ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();

  ClientSettings c = Plain();
  c.broker = {"127.0.0.1", tlsPort, true};
  c.credentials = {"bridge", "s3cret"};
  c.caFile = (dir + "/other-ca.pem").toStdString();
  {
    // A broker whose certificate does not chain to the CA file is not talked to.
    BridgeSettings settings;
    settings.prefix = "plant/line1";
    BridgeStack refused(c, settings, line);
    std::string error;
    ASSERT_TRUE(refused.client.Start(&error)) << error;
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(refused.client.Connections(), 0);
  }
  c.caFile = (dir + "/plant-ca.pem").toStdString();
  line.SetReading(0, Quality::kGood, 1.25, 1.25);
  StartBridge(c);
  TestClient plant("plant");
  plant.SetCredentials("bridge", "s3cret");
  ASSERT_TRUE(plant.Connect(broker.Port(), "plant/#"));
  ASSERT_TRUE(plant.WaitForField(kLevel, "value", 1.25)) << broker.Log().toStdString();
}

}  // namespace
}  // namespace rk27mqtt
