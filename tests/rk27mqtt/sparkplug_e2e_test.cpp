// rk27mqtt as a Sparkplug B edge node, seen by a Sparkplug host application on the Eclipse
// payload library, through a real broker, over a simulated PLC on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <cstring>

#include "e2e/sim_on_pty.h"
#include "rk27mqtt/bridge_process.h"
#include "rk27mqtt/broker_process.h"
#include "rk27mqtt/sparkplug_host.h"

namespace rk27mqtt {
namespace {

using rk27::e2e::SimOnPty;

// The simulator's area numbers: the tests set bits in the X and Y areas and words in the D area.
constexpr int kXArea = 0;
constexpr int kYArea = 1;
constexpr int kDArea = 7;
constexpr int kStation = 1;
// Served in place of kStation when a test wants the bridge's station to fall silent.
constexpr int kOtherStation = 2;
// Sequence numbers run from 0 to 255, then start again at 0.
constexpr int kSeqModulo = 256;
constexpr int kConnectWaitMs = 15000;

const QString kGroup = "Plant";
const QString kNode = "Line1";
const QString kDevice = "Station1";

// Seven tags that make nine metrics, because "D300:3" is born as Block/0 to Block/2. The tests
// rely on these details: Level's scale turns a raw 40 into 4.0, and Alarm has no "writable", so
// that a write to it must be refused.
constexpr const char* kTags = R"({"tags": [
  {"name": "Level", "address": "D100@s16", "scale": 0.1, "unit": "m", "writable": true,
   "description": "tank level"},
  {"name": "Flow", "address": "D200@f32", "unit": "l/s", "writable": true},
  {"name": "Pump", "address": "Y0", "writable": true},
  {"name": "Alarm", "address": "X0"},
  {"name": "Total", "address": "D500@u32"},
  {"name": "Offset", "address": "D600@s16", "writable": true},
  {"name": "Block", "address": "D300:3"}
]})";

// The float's bit pattern, copied with memcpy because reading a float through an integer pointer
// is undefined behaviour. 3.5f gives 0x40600000.
uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every test gets its own broker, simulator and host, already running when its body starts. The
// bridge is left to the test, which picks its options with StartBridge.
class SparkplugE2eTest : public ::testing::Test {
 protected:
  SparkplugE2eTest() : sim({kStation}) {}

  // The order matters. The host needs the broker's port, and it must be listening before a test
  // starts the bridge, or the first NBIRTH could pass unseen. The PLC values are in place by then
  // too, so the first births can be checked against them.
  void SetUp() override {
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    Preset();
    ASSERT_TRUE(host.Start(broker.Port(), kGroup, kNode)) << host.Log();
  }

  void Preset() {
    // Stored as 0xFFE7, which the s16 address reads back as -25 and the scale of 0.1 turns into
    // -2.5.
    sim.SetWord(kStation, kDArea, 100, static_cast<uint16_t>(-25));
    // A 32-bit value has its low word at the lower address: for 3.5f, D200 holds 0x0000 and D201
    // holds 0x4060.
    sim.SetWord(kStation, kDArea, 200, static_cast<uint16_t>(Bits(3.5f)));
    sim.SetWord(kStation, kDArea, 201, static_cast<uint16_t>(Bits(3.5f) >> 16));
    sim.SetBit(kStation, kYArea, 0, true);
    sim.SetBit(kStation, kXArea, 0, false);
    // 70000 is 1 * 65536 + 4464, so D500 holds 4464 and D501 holds 1. A bridge that read only one
    // word, or swapped them, would show another number.
    sim.SetWord(kStation, kDArea, 500, 70000 & 0xFFFF);
    sim.SetWord(kStation, kDArea, 501, 70000 >> 16);
    sim.SetWord(kStation, kDArea, 600, static_cast<uint16_t>(-7));
    for (int i = 0; i < 3; ++i) sim.SetWord(kStation, kDArea, 300 + i, uint16_t(7 + i));
  }

  void StartBridge(const QStringList& more = {}) {
    const QString tags = dir.filePath("tags.json");
    QFile file(tags);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTags);
    // Closing flushes the text to disk before the bridge process opens the file.
    file.close();
    // The simulator's path stays last; a test's extra options go in just before it.
    const QStringList arguments = QStringList{"--tags",
                                              tags,
                                              "--broker",
                                              QString::fromStdString(broker.Url()),
                                              "--sparkplug",
                                              kGroup + '/' + kNode,
                                              "--sparkplug-device",
                                              kDevice,
                                              "--period",
                                              "20",
                                              "--timeout",
                                              "0.1",
                                              "--retries",
                                              "2"} +
                                  more + QStringList{QString::fromStdString(sim.Path())};
    ASSERT_TRUE(bridge.Start(arguments));
  }

  // The next message of `type`, failing the test with both sides' logs when none comes.
  QJsonObject Next(const QString& type) {
    // On a timeout this stays empty and the test goes on, so the caller's checks on its fields
    // fail too. A wait also passes over the messages before its match, so calls must follow the
    // order of arrival: asking for DBIRTH first would skip the NBIRTH ahead of it.
    QJsonObject m;
    EXPECT_TRUE(host.WaitForType(type, &m)) << type.toStdString() << "\n"
                                            << host.Log() << bridge.Log();
    return m;
  }

  // A DDATA since message `since` that carries `alias` with `value`.
  bool DataWith(int alias, const QJsonValue& value, size_t since = 0) {
    // Looks through the list without moving the position that Next reads from, so several of these
    // checks can cover the same messages in any order.
    return host.WaitForSince(since, [&](const QJsonObject& m) {
      if (m["type"] != "DDATA") return false;
      for (const QJsonValue& metric : m["metrics"].toArray()) {
        if (metric["alias"] == alias && metric["value"] == value) return true;
      }
      return false;
    });
  }

  // Members are destroyed in reverse order: the bridge goes first, while the simulator, the broker
  // and the tag file it uses still exist.
  QTemporaryDir dir;
  BrokerProcess broker;
  SimOnPty sim;
  SparkplugHost host;
  BridgeProcess bridge;
};

// One continuous story in which later steps build on earlier ones: the Level of 12.3 written by
// command is what the second DBIRTH must carry.
TEST_F(SparkplugE2eTest, BirthsDeclareEveryTagWithItsTypeAndTheSimulatorsValue) {
  StartBridge();
  const QJsonObject nbirth = Next("NBIRTH");
  EXPECT_EQ(nbirth["seq"], 0);
  const QJsonObject bdSeq = MetricNamed(nbirth, "bdSeq");
  EXPECT_EQ(bdSeq["type"], "Int64");
  EXPECT_EQ(MetricNamed(nbirth, "Node Control/Rebirth")["type"], "Boolean");
  // Counts tags, not metrics: Block is one tag here but three metrics in the DBIRTH.
  EXPECT_EQ(MetricNamed(nbirth, "Properties/Tags")["value"], 7);
  EXPECT_EQ(MetricNamed(nbirth, "Line/Error")["value"], "");

  const QJsonObject dbirth = Next("DBIRTH");
  EXPECT_EQ(dbirth["device"], kDevice);
  EXPECT_EQ(dbirth["seq"], 1);
  // The type follows the tag's address and scale: Level and Offset are both s16 in the PLC, but
  // the scaled Level is declared Double while Offset stays Int16.
  const struct {
    const char* name;
    const char* type;
    QJsonValue value;
  } metrics[] = {
      {"Level", "Double", -2.5},   {"Flow", "Float", 3.5},     {"Pump", "Boolean", true},
      {"Alarm", "Boolean", false}, {"Total", "UInt32", 70000}, {"Offset", "Int16", -7},
      {"Block/0", "UInt16", 7},    {"Block/1", "UInt16", 8},   {"Block/2", "UInt16", 9},
  };
  // Shared aliases collapse into one entry and leave the set smaller than the nine metrics.
  // Missing ones do as well, since toInt makes each of them 0.
  QSet<int> aliases;
  for (const auto& expected : metrics) {
    const QJsonObject metric = MetricNamed(dbirth, expected.name);
    ASSERT_FALSE(metric.isEmpty()) << expected.name << "\n" << host.Log();
    EXPECT_EQ(metric["type"], expected.type) << expected.name;
    EXPECT_EQ(metric["value"], expected.value) << expected.name;
    EXPECT_EQ(metric["properties"]["Quality"]["value"], 192) << expected.name;
    aliases.insert(metric["alias"].toInt());
  }
  EXPECT_EQ(aliases.size(), int(std::size(metrics))) << "every metric has an alias of its own";
  const QJsonObject level = MetricNamed(dbirth, "Level");
  EXPECT_EQ(level["properties"]["engUnit"]["value"], "m");
  EXPECT_EQ(level["properties"]["description"]["value"], "tank level");
  EXPECT_EQ(level["properties"]["address"]["value"], "D100@s16");

  // A change in the PLC comes as data by alias, with its quality.
  const int levelAlias = level["alias"].toInt();
  sim.SetWord(kStation, kDArea, 100, 40);
  ASSERT_TRUE(DataWith(levelAlias, 4.0)) << host.Log();

  // Writes land in the PLC, by alias and by name; a tag that is not writable is refused.
  const size_t beforeWrites = host.Count();
  // The refused write to Alarm comes first, so the three after it also show that a refusal does
  // not stop the rest of the command.
  host.Command(kDevice, {QJsonObject{{"name", "Alarm"}, {"type", "Boolean"}, {"value", true}},
                         QJsonObject{{"alias", levelAlias}, {"type", "Double"}, {"value", 12.3}},
                         QJsonObject{{"name", "Flow"}, {"type", "Float"}, {"value", -0.25}},
                         QJsonObject{{"name", "Offset"}, {"type", "Int16"}, {"value", -300}}});
  ASSERT_TRUE(DataWith(levelAlias, 12.3, beforeWrites)) << host.Log() << bridge.Log();
  // 12.3 divided by the scale of 0.1 is the raw 123.
  EXPECT_EQ(sim.Word(kStation, kDArea, 100), 123);
  EXPECT_NE(bridge.Log().find("DCMD Level: done"), std::string::npos) << bridge.Log();
  ASSERT_TRUE(DataWith(MetricNamed(dbirth, "Offset")["alias"].toInt(), -300, beforeWrites))
      << bridge.Log();
  EXPECT_EQ(sim.Word(kStation, kDArea, 600), static_cast<uint16_t>(-300));
  ASSERT_TRUE(DataWith(MetricNamed(dbirth, "Flow")["alias"].toInt(), -0.25, beforeWrites))
      << bridge.Log();
  EXPECT_FALSE(sim.Bit(kStation, kXArea, 0));
  EXPECT_NE(bridge.Log().find("Alarm: refused: the tag is not writable"), std::string::npos);

  // A rebirth asked for: the births again, the sequence from 0, the same bdSeq.
  host.Rebirth();
  // Next has already taken the first NBIRTH, so this can only be a later one.
  const QJsonObject again = Next("NBIRTH");
  EXPECT_EQ(again["seq"], 0);
  EXPECT_EQ(MetricNamed(again, "bdSeq")["value"], bdSeq["value"]);
  const QJsonObject dbirthAgain = Next("DBIRTH");
  EXPECT_EQ(dbirthAgain["seq"], 1);
  EXPECT_EQ(MetricNamed(dbirthAgain, "Level")["value"], 12.3);

  // The bridge killed: the broker sends its will, the NDEATH with the birth's bdSeq.
  bridge.Signal(SIGKILL);
  const QJsonObject ndeath = Next("NDEATH");
  EXPECT_EQ(MetricNamed(ndeath, "bdSeq")["value"], bdSeq["value"]);

  // Every message of the node after a birth followed the one before it in sequence.
  int seq = -1;
  for (const QJsonObject& m : host.All()) {
    const QString type = m["type"].toString();
    // The node's own messages: not the host's commands, nor the death, which has no seq.
    if (!type.startsWith('N') && !type.startsWith('D')) continue;
    if (type.endsWith("CMD") || type == "NDEATH") continue;
    if (type == "NBIRTH") {
      seq = 0;
    } else {
      seq = (seq + 1) % kSeqModulo;
    }
    EXPECT_EQ(m["seq"], seq) << QJsonDocument(m).toJson().toStdString();
  }
}

TEST_F(SparkplugE2eTest, TheDeviceDiesWhileItsStationIsSilentAndIsBornAgainWhenItAnswers) {
  StartBridge();
  Next("DBIRTH");
  sim.Serve({kOtherStation});  // station 1 no longer answers
  Next("DDEATH");
  sim.Serve({kStation});
  // The DBIRTH below is checked against these values, so Level's raw word must be -25 again.
  Preset();
  const QJsonObject dbirth = Next("DBIRTH");
  EXPECT_EQ(MetricNamed(dbirth, "Level")["value"], -2.5);
  // A clean stop says the node's death itself.
  EXPECT_EQ(bridge.Signal(SIGTERM), 0);
  Next("NDEATH");
}

TEST_F(SparkplugE2eTest, WithAPrimaryHostTheBirthsWaitUntilItIsOnlineAndComeAgainWhenItReturns) {
  StartBridge({"--primary-host", "Scada"});
  // Connected and subscribed, with no host online: nothing is born.
  const QDeadlineTimer deadline(kConnectWaitMs);
  // The connection shows only in the bridge's log, so this polls the log until the text appears or
  // the time is up; the assertion after it tells which.
  while (bridge.Log().find("connected to broker") == std::string::npos && !deadline.hasExpired()) {
  }
  ASSERT_NE(bridge.Log().find("connected to broker"), std::string::npos) << bridge.Log();
  host.PrimaryHostState("Scada", true);
  QJsonObject sent;
  // The host's "sent" entry marks the place in the message list where the state was published. The
  // loop below uses it: an NBIRTH ahead of it came too early.
  ASSERT_TRUE(host.WaitForType("sent", &sent));
  Next("NBIRTH");
  Next("DBIRTH");
  for (const QJsonObject& m : host.All()) {
    if (m["type"] == "sent") break;
    EXPECT_NE(m["type"], "NBIRTH") << "born before the primary host was online";
  }
  host.PrimaryHostState("Scada", false);
  host.PrimaryHostState("Scada", true);
  // The earlier births are already taken, so only a fresh NBIRTH, with its sequence restarted,
  // satisfies this.
  EXPECT_EQ(Next("NBIRTH")["seq"], 0);
  Next("DBIRTH");
}

}  // namespace
}  // namespace rk27mqtt
