// The Sparkplug bridge's logic against a table line and a sink that decodes what it is given:
// births, data by alias, the sequence, deaths and commands.
#include "rk27mqtt/sparkplug_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rk27mqtt/fake_line.h"

namespace rk27mqtt {
namespace {

// A SparkplugBridge is stepped by hand over a FakeLine, and what it publishes is decoded by a
// DecodingSink and kept until the test takes it. A connection follows a fixed order: NextDeath
// yields the will, Connected reports the broker, and the next Step sends the births. After that a
// test changes a reading or the line's error, or hands in a command through Message, and calls
// Step before it looks at the messages sent or the writes made. Sequence numbers run from 0 to
// 255, hence the modulus.
constexpr int kSeqModulo = 256;

struct Sent {
  QString topic;
  SparkplugPayload payload;
};

// Each message is checked as it arrives: none may be retained and each must decode as a Sparkplug
// payload. There is no lock, since the tests call the bridge from their own thread.
class DecodingSink : public MessageSink {
 public:
  bool Publish(const QString& topic, const QByteArray& payload, bool retain) override {
    EXPECT_FALSE(retain) << topic.toStdString();
    Sent s{topic, {}};
    EXPECT_TRUE(s.payload.ParseFromArray(payload.constData(), payload.size()));
    sent.push_back(s);
    return true;
  }
  // Leaves the sink empty, so each call returns only what was sent since the last one.
  std::vector<Sent> Take() { return std::exchange(sent, {}); }
  std::vector<Sent> sent;
};

// The device's messages among those sent: the node's data on the line's health left out.
std::vector<Sent> OfDevice(const std::vector<Sent>& sent) {
  std::vector<Sent> device;
  for (const Sent& s : sent) {
    // The fixture's device is D, so its topics end in "/D" while the node's end in "/N". Devices
    // with other names are not matched.
    if (s.topic.endsWith("/D")) device.push_back(s);
  }
  return device;
}

QByteArray Command(const std::vector<SparkplugMetric>& metrics) {
  SparkplugPayload payload;
  for (const SparkplugMetric& metric : metrics) *payload.add_metrics() = metric;
  return Serialised(payload);
}

// The value travels as a Double whatever the tag's type. Aliases start at 1 in the order of the
// tags, so alias 1 is tag 0.
SparkplugMetric ByAlias(uint64_t alias, double value) {
  SparkplugMetric metric;
  metric.set_alias(alias);
  metric.set_datatype(sparkplug::Double);
  metric.set_double_value(value);
  return metric;
}

class SparkplugBridgeTest : public ::testing::Test {
 protected:
  SparkplugBridgeTest()
      : line({{"Level", "m", "s16", true, "tank level", "D100@s16", 1, true},
              {"Alarm", "", "bit", false, "", "X0", 1, false},
              {"Count", "", "u16", true, "", "D10", 1, false}}),
        bridge(Settings(), line, sink) {}

  // Static, as the constructor calls it while the bridge is still being built.
  static SparkplugSettings Settings() {
    SparkplugSettings s;
    s.group = "G";
    s.node = "N";
    s.device = "D";
    s.line = "sim";
    return s;
  }

  // Every tag read, the broker connected and the births out.
  void Born() {
    // The readings come first because a device's birth waits for every tag to have been read. The
    // single Step then sends the node's birth with sequence 0 and the device's with 1.
    ReadAll(1);
    bridge.NextDeath();
    bridge.Connected();
    bridge.Step();
  }
  void ReadAll(double value) {
    for (int tag = 0; tag < 3; ++tag) line.SetReading(tag, Quality::kGood, value, value);
  }
  void Send(const QString& topic, const QByteArray& payload, bool retained = false) {
    InboundMessage m;
    m.topic = topic;
    m.payload = payload;
    m.retained = retained;
    // The Step lets the bridge act on the message, so its writes or births can be checked on
    // return.
    bridge.Message(m);
    bridge.Step();
  }

  // The line and the sink must stay declared ahead of the bridge, which is built over both:
  // members are constructed in this order and destroyed in reverse.
  FakeLine line;
  DecodingSink sink;
  SparkplugBridge bridge;
};

TEST_F(SparkplugBridgeTest, BirthsWaitForEveryTagThenDataCarriesOnlyTheChangesByAlias) {
  line.SetReading(0, Quality::kGood, 2.5, 25);
  bridge.NextDeath();
  bridge.Connected();
  bridge.Step();
  std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 1u) << "only the node is born while a tag has not been read";
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/NBIRTH/N");
  EXPECT_EQ(sent[0].payload.seq(), 0u);

  line.SetReading(1, Quality::kGood, 0, 0);
  // A stale reading still counts as read, so this one completes the set and the device is born.
  line.SetReading(2, Quality::kStale, 7, 7, "timeout");
  bridge.Step();
  sent = sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/DBIRTH/N/D");
  EXPECT_EQ(sent[0].payload.seq(), 1u);
  ASSERT_EQ(sent[0].payload.metrics_size(), 3);
  const SparkplugMetric level = sent[0].payload.metrics(0);  // a copy: `sent` is taken again
  EXPECT_EQ(level.name(), "Level");
  // Declared s16, yet published as a Double: the value 2.5 would not fit an integer type.
  EXPECT_EQ(level.datatype(), uint32_t(sparkplug::Double));
  EXPECT_EQ(level.double_value(), 2.5);
  EXPECT_EQ(sent[0].payload.metrics(1).datatype(), uint32_t(sparkplug::Boolean));
  EXPECT_EQ(sent[0].payload.metrics(2).datatype(), uint32_t(sparkplug::UInt16));

  bridge.Step();  // nothing changed, nothing sent
  EXPECT_TRUE(sink.Take().empty());
  line.SetReading(2, Quality::kGood, 8, 8);
  bridge.Step();
  sent = sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/DDATA/N/D");
  ASSERT_EQ(sent[0].payload.metrics_size(), 1);
  const SparkplugMetric& count = sent[0].payload.metrics(0);
  // Names go out in the birth only; data refers back to them by alias. Aliases follow the order of
  // the tags, so Count, two places after Level, has Level's alias plus 2.
  EXPECT_FALSE(count.has_name());
  EXPECT_EQ(count.alias(), level.alias() + 2);
  EXPECT_EQ(count.int_value(), 8u);
}

TEST_F(SparkplugBridgeTest, TheSequenceWrapsAfter255AndEachBirthStartsItAgain) {
  Born();
  sink.Take();
  // The births in Born have used 0 and 1. The 254th change carries 255, the next one 0, and the
  // last of the 300 carries 45, so the rebirth's 0 is a real restart.
  uint64_t expected = 2;
  for (int change = 0; change < 300; ++change) {
    // Each value differs from the one before, since an unchanged reading sends nothing.
    line.SetReading(2, Quality::kGood, change + 10, change + 10);
    bridge.Step();
    const std::vector<Sent> sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload.seq(), expected);
    expected = (expected + 1) % kSeqModulo;
  }
  SparkplugMetric rebirth;
  rebirth.set_name("Node Control/Rebirth");
  rebirth.set_datatype(sparkplug::Boolean);
  rebirth.set_boolean_value(true);
  Send("spBv1.0/G/NCMD/N", Command({rebirth}));
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/NBIRTH/N");
  EXPECT_EQ(sent[0].payload.seq(), 0u);
  EXPECT_EQ(sent[1].payload.seq(), 1u);
}

TEST_F(SparkplugBridgeTest, TheDeviceDiesWithTheLineAndIsBornAgainWhenItReads) {
  Born();
  // Only empties the sink of the births; the result is not needed.
  OfDevice(sink.Take());
  line.SetLineError("device server closed the connection");
  bridge.Step();
  std::vector<Sent> sent = OfDevice(sink.Take());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/DDEATH/N/D");
  line.SetLineError("");
  // The line is back but no tag has a good reading yet. Stale readings alone must not bring the
  // device back.
  for (int tag = 0; tag < 3; ++tag) line.SetReading(tag, Quality::kStale, 1, 1, "line down");
  bridge.Step();
  EXPECT_TRUE(OfDevice(sink.Take()).empty()) << "no birth while no tag reads";
  ReadAll(2);
  bridge.Step();
  sent = OfDevice(sink.Take());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/DBIRTH/N/D");
}

// The node tells the reason before the device's death goes out, and both draw on one sequence: the
// death's number is the node data's plus one, wrapping at 256.
TEST_F(SparkplugBridgeTest, ALineErrorGoesOutInNodeDataAtOnce) {
  Born();
  sink.Take();
  line.SetLineError("no reply");
  bridge.Step();
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/NDATA/N");
  const SparkplugPayload& data = sent[0].payload;
  // Looked up by name, so the test does not depend on where the metric stands in the payload.
  const auto error =
      std::find_if(data.metrics().begin(), data.metrics().end(),
                   [](const SparkplugMetric& m) { return m.name() == "Line/Error"; });
  ASSERT_NE(error, data.metrics().end());
  EXPECT_EQ(error->string_value(), "no reply");
  EXPECT_EQ(sent[1].topic, "spBv1.0/G/DDEATH/N/D");
  EXPECT_EQ(sent[1].payload.seq(), (data.seq() + 1) % kSeqModulo);
}

// NextDeath moves bdSeq on by one, starting from 0, and the birth that follows must carry the
// number already placed in that will. It has to be called before Connected on each round, because
// a broker is given the will as part of connecting.
TEST_F(SparkplugBridgeTest, TheDeathCarriesTheBirthsBdSeq) {
  for (int connection = 0; connection < 3; ++connection) {
    SparkplugPayload will;
    const QByteArray death = bridge.NextDeath();
    ASSERT_TRUE(will.ParseFromArray(death.constData(), death.size()));
    ReadAll(connection);
    bridge.Connected();
    bridge.Step();
    const std::vector<Sent> sent = sink.Take();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent[0].topic, "spBv1.0/G/NBIRTH/N");
    EXPECT_EQ(sent[0].payload.metrics(0).name(), "bdSeq");
    EXPECT_EQ(sent[0].payload.metrics(0).long_value(), uint64_t(connection));
    EXPECT_EQ(will.metrics(0).long_value(), uint64_t(connection));
    // Death repeats the current number without moving it on, so a receiver can match it to the
    // birth.
    const QByteArray again = bridge.Death();
    ASSERT_TRUE(will.ParseFromArray(again.constData(), again.size()));
    EXPECT_EQ(will.metrics(0).long_value(), uint64_t(connection)) << "the clean stop's NDEATH";
  }
}

TEST_F(SparkplugBridgeTest, DeviceCommandsWriteOnlyWritableTagsWithNumbers) {
  Born();
  SparkplugMetric byName;
  byName.set_name("Count");
  byName.set_datatype(sparkplug::UInt16);
  byName.set_int_value(42);
  // Has the alias of a writable tag, so that only the null flag can be what stops the write.
  SparkplugMetric null = ByAlias(1, 0);
  null.set_is_null(true);
  const struct {
    const char* what;
    std::vector<SparkplugMetric> metrics;
    bool retained;
    std::vector<std::pair<int, double>> writes;
  } cases[] = {
      {"by alias", {ByAlias(1, 2.5)}, false, {{0, 2.5}}},
      {"by name", {byName}, false, {{2, 42}}},
      {"not writable", {ByAlias(2, 1)}, false, {}},
      {"unknown alias", {ByAlias(9, 1)}, false, {}},
      {"refused by the line", {ByAlias(1, 5000)}, false, {}},
      {"null", {null}, false, {}},
      {"retained", {ByAlias(1, 3)}, true, {}},
  };
  // Writes() keeps growing over the cases, so each one looks only at the entries past this count.
  size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Send("spBv1.0/G/DCMD/N/D", Command(c.metrics), c.retained);
    const std::vector<std::pair<int, double>> writes = line.Writes();
    using Writes = std::vector<std::pair<int, double>>;
    const Writes since(writes.begin() + long(before), writes.end());
    EXPECT_EQ(since, c.writes);
    before = writes.size();
    // Settled, so that the next case's write is not held behind this one.
    for (const auto& [tag, value] : since) line.Finish(tag, WriteState::kDone);
    bridge.Step();
  }
  // Bytes that do not decode as a payload must lead to no write.
  Send("spBv1.0/G/DCMD/N/D", "not protobuf \xff\xff");
  EXPECT_EQ(line.Writes().size(), before);
}

}  // namespace
}  // namespace rk27mqtt

namespace rk27mqtt {
namespace {

// With tags on two stations, each station becomes a device whose name ends in the station's
// number. In the fixture above no tag names a station, and its one device keeps the plain name.
TEST(SparkplugStations, EachStationIsADeviceThatLivesAndDiesOnItsOwn) {
  // Level names no station, so it is on the default one, 1.
  FakeLine line({{"Level", "", "u16", true, "", "D100", 1, false, -1},
                 {"Speed", "", "u16", true, "", "2/D100", 1, false, 2}});
  DecodingSink sink;
  SparkplugSettings settings;
  settings.group = "G";
  settings.node = "N";
  settings.device = "Press";
  settings.defaultStation = 1;
  SparkplugBridge bridge(settings, line, sink);
  // The + takes the place of the device's name, so one subscription covers the commands for both.
  EXPECT_TRUE(settings.Subscriptions().contains("spBv1.0/G/DCMD/N/+"));
  line.SetReading(0, Quality::kGood, 1, 1);
  line.SetReading(1, Quality::kGood, 2, 2);
  bridge.NextDeath();
  bridge.Connected();
  bridge.Step();
  std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].topic, "spBv1.0/G/DBIRTH/N/Press-1");
  EXPECT_EQ(sent[2].topic, "spBv1.0/G/DBIRTH/N/Press-2");
  ASSERT_EQ(sent[2].payload.metrics_size(), 1);
  EXPECT_EQ(sent[2].payload.metrics(0).name(), "Speed");

  line.SetReading(1, Quality::kStale, 2, 2, "timeout");  // station 2 stops answering
  bridge.Step();
  sent = sink.Take();
  // One message only: the line itself has no error, so the node has nothing to report and Press-1
  // stays alive.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].topic, "spBv1.0/G/DDEATH/N/Press-2");

  // A command names its device: station 1's tag is not written through station 2's.
  InboundMessage m;
  // Alias 1 is Level, which is on station 1. Sent to Press-2 the 5 is dropped, while the same
  // alias sent to Press-1 writes the 6.
  m.topic = "spBv1.0/G/DCMD/N/Press-2";
  m.payload = Command({ByAlias(1, 5)});
  bridge.Message(m);
  m.topic = "spBv1.0/G/DCMD/N/Press-1";
  m.payload = Command({ByAlias(1, 6)});
  bridge.Message(m);
  bridge.Step();
  EXPECT_EQ(line.Writes(), (std::vector<std::pair<int, double>>{{0, 6}}));
}

}  // namespace
}  // namespace rk27mqtt
