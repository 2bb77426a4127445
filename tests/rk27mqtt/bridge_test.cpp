// The bridge's logic against a table line and a recording sink: what is published when, and
// what becomes of set messages.
#include "rk27mqtt/bridge.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "rk27mqtt/fake_line.h"

namespace rk27mqtt {
namespace {

using std::chrono::milliseconds;

}  // namespace
}  // namespace rk27mqtt

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace rk27mqtt {
namespace {

struct Sent {
  QString topic;
  QJsonObject json;
  bool retained;
};

class RecordingSink : public MessageSink {
 public:
  bool Publish(const QString& topic, const QByteArray& payload, bool retain) override {
    if (!connected) return false;
    sent.push_back({topic, QJsonDocument::fromJson(payload).object(), retain});
    return true;
  }
  std::vector<Sent> Take() { return std::exchange(sent, {}); }

  bool connected = true;
  std::vector<Sent> sent;
};

std::vector<PortTag> PlantTags() {
  return {{"Level", "m", "f32", true}, {"Pump", "", "bit", true}, {"Count", "", "u32", false}};
}

class BridgeTest : public ::testing::Test {
 protected:
  static constexpr milliseconds kKeepAlive{1000};
  BridgeTest() : line(PlantTags()), bridge(Settings(), line, sink) { bridge.Connected(); }

  static BridgeSettings Settings() {
    BridgeSettings s;
    s.prefix = "plant/line1";
    s.keepAlive = kKeepAlive;
    s.statusInterval = milliseconds(5000);
    return s;
  }
  void Step(milliseconds at) { bridge.Step(Bridge::Clock::time_point(at)); }
  void Set(const QString& tag, const QByteArray& payload, bool retained = false) {
    bridge.Message("plant/line1/" + tag + "/set", payload, retained);
  }
  // The results among what was sent, in order.
  std::vector<Sent> Results() {
    std::vector<Sent> results;
    for (const Sent& s : sink.Take()) {
      if (s.topic.endsWith("/set/result")) results.push_back(s);
    }
    return results;
  }

  FakeLine line;
  RecordingSink sink;
  Bridge bridge;
};

TEST_F(BridgeTest, PublishesStatusThenEveryTagOnConnectionThenOnlyChanges) {
  line.SetReading(0, Quality::kGood, 2.5, 25);
  Step(milliseconds(0));
  std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].topic, "plant/line1/$status");
  EXPECT_EQ(sent[0].json["state"], "online");
  EXPECT_EQ(sent[1].topic, "plant/line1/Level");
  EXPECT_EQ(sent[1].json["value"], 2.5);
  EXPECT_EQ(sent[1].json["raw"], 25);
  EXPECT_EQ(sent[1].json["quality"], "good");
  EXPECT_EQ(sent[1].json["unit"], "m");
  EXPECT_EQ(sent[1].json["type"], "f32");
  EXPECT_EQ(sent[2].json["quality"], "no value");
  EXPECT_TRUE(sent[2].json["value"].isNull());
  for (const Sent& s : sent) EXPECT_TRUE(s.retained) << s.topic.toStdString();

  // A fresh read of the same value is no news; a new value and a new quality are.
  line.SetReading(0, Quality::kGood, 2.5, 25);
  Step(milliseconds(10));
  EXPECT_TRUE(sink.Take().empty());
  line.SetReading(0, Quality::kGood, 2.6, 26);
  line.SetReading(2, Quality::kStale, 0, 0);
  Step(milliseconds(20));
  sent = sink.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].json["value"], 2.6);
  EXPECT_EQ(sent[1].topic, "plant/line1/Count");
  EXPECT_EQ(sent[1].json["quality"], "stale");

  // The keep-alive republishes each tag, unchanged or not.
  Step(kKeepAlive + milliseconds(20));
  EXPECT_EQ(sink.Take().size(), 3u);
}

TEST_F(BridgeTest, ATagWhoseReadsWereGivenUpBeforeAnyValueHasNoValue) {
  line.SetReading(1, Quality::kGivenUp, 0, 0);
  Step(milliseconds(0));
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].json["quality"], "no value");
  EXPECT_TRUE(sent[2].json["value"].isNull());
  EXPECT_TRUE(sent[2].json["raw"].isNull());
}

TEST_F(BridgeTest, ALineFailureIsInTheStatusAtOnceTheCountersAtTheInterval) {
  Step(milliseconds(0));
  sink.Take();
  Step(milliseconds(10));
  EXPECT_TRUE(sink.Take().empty());
  line.SetLineError("/dev/ttyUSB0: device gone");
  Step(milliseconds(20));
  std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json["line"].toObject()["error"], "/dev/ttyUSB0: device gone");
  line.SetLineError("");
  Step(milliseconds(30));
  sent = sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].json["line"].toObject().contains("error"));
  Step(Settings().statusInterval + milliseconds(30));
  sent = sink.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].topic, "plant/line1/$status");  // then the tags' keep-alive
}

TEST_F(BridgeTest, AFloatThatIsNotANumberIsPublishedOnceAsNull) {
  line.SetReading(0, Quality::kGood, std::nan(""), 0x7FC0);
  Step(milliseconds(0));
  const std::vector<Sent> sent = sink.Take();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_TRUE(sent[1].json["value"].isNull());
  EXPECT_EQ(sent[1].json["quality"], "good");
  line.SetReading(0, Quality::kGood, std::nan(""), 0x7FC0);
  Step(milliseconds(10));
  EXPECT_TRUE(sink.Take().empty());  // NaN is no change from NaN
}

TEST_F(BridgeTest, RepublishesEverythingAfterReconnectionAndKeepsResultsOwed) {
  Step(milliseconds(0));
  sink.Take();
  sink.connected = false;
  bridge.Disconnected();
  Set("Pump", "1");
  Step(milliseconds(10));
  line.Finish(1, WriteState::kDone);
  line.SetReading(1, Quality::kGood, 1, 1);
  Step(milliseconds(20));
  EXPECT_TRUE(sink.sent.empty());

  sink.connected = true;
  bridge.Connected();
  Step(milliseconds(30));
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 5u);  // status, three tags, the result owed
  EXPECT_EQ(sent[0].topic, "plant/line1/$status");
  EXPECT_EQ(sent[2].json["value"], 1);
  EXPECT_EQ(sent[4].topic, "plant/line1/Pump/set/result");
  EXPECT_EQ(sent[4].json["outcome"], "done");
  EXPECT_FALSE(sent[4].retained);
}

struct RefusalCase {
  const char* tag;
  QByteArray payload;
  bool retained;
  const char* reason;  // a part of it
};

TEST_F(BridgeTest, RefusesWhatCannotBeWrittenWithTheReason) {
  const RefusalCase cases[] = {
      {"Nowhere", "1", false, "unknown tag"},
      {"Count", "1", false, "not writable"},
      {"Level", "", false, "not JSON"},
      {"Level", "abc", false, "not JSON"},
      {"Level", "[1]", false, "not a number"},
      {"Level", "\"1\"", false, "not a number"},
      {"Level", "{\"val\": 1}", false, "unknown field 'val'"},
      {"Level", "{\"id\": 7}", false, "no \"value\""},
      {"Level", "1 2", false, "not JSON"},
      {"Level", QByteArray(2000, '1'), false, "longer than"},
      {"Level", "1", true, "retained"},
      {"Level", "5000", false, "above 1000"},  // the line's own range check
  };
  for (const RefusalCase& c : cases) {
    Set(c.tag, c.payload, c.retained);
    Step(milliseconds(0));
    const std::vector<Sent> results = Results();
    ASSERT_EQ(results.size(), 1u) << c.reason;
    EXPECT_EQ(results[0].topic, QString("plant/line1/%1/set/result").arg(c.tag));
    EXPECT_EQ(results[0].json["outcome"], "refused");
    EXPECT_TRUE(results[0].json["reason"].toString().contains(c.reason))
        << results[0].json["reason"].toString().toStdString();
  }
  EXPECT_TRUE(line.Writes().empty());
}

TEST_F(BridgeTest, WritesOneTagInArrivalOrderEachWithItsResult) {
  Set("Level", "{\"value\": 1.5, \"id\": \"a\"}");
  Set("Level", "{\"value\": 2.5, \"id\": \"b\"}");
  Set("Pump", "true");
  Step(milliseconds(0));
  // The second write of Level waits for the first; Pump is another tag and goes at once.
  EXPECT_EQ(line.Writes(), (std::vector<std::pair<int, double>>{{0, 1.5}, {1, 1}}));
  EXPECT_TRUE(Results().empty());

  line.Finish(0, WriteState::kGivenUp, 12, "no reply within the timeout");
  Step(milliseconds(10));
  std::vector<Sent> results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].json["outcome"], "given up");
  EXPECT_EQ(results[0].json["id"], "a");
  EXPECT_EQ(results[0].json["code"], 12);
  EXPECT_EQ(results[0].json["meaning"], "no reply within the timeout");
  EXPECT_EQ(line.Writes().back(), std::make_pair(0, 2.5));

  line.Finish(0, WriteState::kDone);
  line.Finish(1, WriteState::kRefused, 0, "station 0 takes no reads");
  Step(milliseconds(20));
  results = Results();
  ASSERT_EQ(results.size(), 2u);  // in the order of the tags
  EXPECT_EQ(results[0].json["outcome"], "done");
  EXPECT_EQ(results[0].json["id"], "b");
  EXPECT_EQ(results[0].json["value"], 2.5);
  EXPECT_EQ(results[1].topic, "plant/line1/Pump/set/result");
  EXPECT_EQ(results[1].json["outcome"], "refused");
  EXPECT_EQ(results[1].json["reason"], "station 0 takes no reads");
}

TEST_F(BridgeTest, AWriteTheLineNeverSettlesIsGivenUpAndTheNextOneGoes) {
  Set("Level", "{\"value\": 1, \"id\": \"lost\"}");
  Set("Level", "2");
  Step(milliseconds(0));
  Step(Settings().writeTimeout - milliseconds(1));
  EXPECT_TRUE(Results().empty());
  Step(Settings().writeTimeout);
  const std::vector<Sent> results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].json["outcome"], "given up");
  EXPECT_EQ(results[0].json["id"], "lost");
  EXPECT_TRUE(results[0].json["meaning"].toString().contains("no outcome"));
  EXPECT_EQ(line.Writes().back(), std::make_pair(0, 2.0));
}

TEST_F(BridgeTest, BoundsTheWritesWaitingForOneTag) {
  for (int i = 0; i < 40; ++i) Set("Level", QByteArray::number(i));
  Step(milliseconds(0));
  const std::vector<Sent> results = Results();
  // Sixteen taken (one of them now in flight), the rest refused.
  EXPECT_EQ(results.size(), 40u - 16);
  for (const Sent& r : results) EXPECT_EQ(r.json["outcome"], "refused");
}

TEST(TagNames, ThoseThatCannotBeTopicLevelsAreNamed) {
  const struct {
    const char* name;
    const char* problem;  // empty: accepted
  } cases[] = {{"Tank1Level", ""}, {"Tank 1 Level", ""}, {"Füllstand", ""}, {"", "is empty"},
               {"a/b", "'/'"},     {"a+", "'+'"},        {"#", "'#'"},      {"$SYS", "'$'"}};
  for (const auto& c : cases) {
    const QString problem = TagNameProblem({PortTag{QString::fromUtf8(c.name), "", "u16", false}});
    if (*c.problem == '\0') {
      EXPECT_TRUE(problem.isEmpty()) << c.name;
    } else {
      EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
      EXPECT_TRUE(problem.contains("cannot be a topic level"));
    }
  }
  EXPECT_TRUE(TopicPrefixProblem("plant/line1").isEmpty());
  EXPECT_FALSE(TopicPrefixProblem("plant/+").isEmpty());
  EXPECT_FALSE(TopicPrefixProblem("plant//a").isEmpty());
}

}  // namespace
}  // namespace rk27mqtt
