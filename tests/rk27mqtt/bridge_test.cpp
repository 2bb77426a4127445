// The bridge's logic against a table line and a recording sink: what is published when, and
// what becomes of set messages.
#include "rk27mqtt/bridge.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <optional>

#include "host/resolution.h"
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
    InboundMessage m;
    m.topic = "plant/line1/" + tag + "/set";
    m.payload = payload;
    m.retained = retained;
    bridge.Message(m);
  }
  // The messages sent on one topic, in order.
  std::vector<QJsonObject> On(const std::vector<Sent>& sent, const QString& topic) {
    std::vector<QJsonObject> on;
    for (const Sent& s : sent) {
      if (s.topic == "plant/line1/" + topic) on.push_back(s.json);
    }
    return on;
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

TEST_F(BridgeTest, ALineFailureIsInTheStatusAtOnceItsEndOnceItHasHeld) {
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
  EXPECT_TRUE(sink.Take().empty());
  const milliseconds cleared = milliseconds(30) + Settings().errorHold;
  Step(cleared - milliseconds(1));
  EXPECT_TRUE(On(sink.Take(), "$status").empty());
  Step(cleared);
  const std::vector<QJsonObject> status = On(sink.Take(), "$status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_FALSE(status[0]["line"].toObject().contains("error"));
  Step(Settings().statusInterval + cleared);
  sent = sink.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].topic, "plant/line1/$status");  // then the tags' keep-alive
}

// A peer that takes each connection and drops it at once: the line's error comes and goes
// between looks. The status shows it steadily, not once per flicker.
TEST_F(BridgeTest, ALineThatFlickersShowsItsErrorInOneStatus) {
  Step(milliseconds(0));
  sink.Take();
  milliseconds at(0);
  for (int i = 0; i < 100; ++i) {
    line.SetLineError(i % 2 == 0 ? "tcp://10.0.0.9:4001: the peer closed the connection" : "");
    Step(at += milliseconds(10));
  }
  std::vector<QJsonObject> status = On(sink.Take(), "$status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(status[0]["line"].toObject()["error"].toString().contains("closed"));
  line.SetLineError("");
  Step(at += Settings().errorHold);
  status = On(sink.Take(), "$status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_FALSE(status[0]["line"].toObject().contains("error"));
}

// The line turns its values stale as it fails; the bridge sends them in the same look as the
// status that names the failure, not at the next keep-alive.
TEST_F(BridgeTest, ALineFailureGoesOutInOneLookWithTheValuesItTurnedStale) {
  line.SetReading(0, Quality::kGood, 2.5, 25);
  line.SetReading(1, Quality::kGood, 1, 1);
  Step(milliseconds(0));
  sink.Take();
  const std::string error = "tcp://127.0.0.1:4001: connection refused";
  line.SetLineError(error);
  line.SetReading(0, Quality::kStale, 2.5, 25, "the line failed: " + error);
  line.SetReading(1, Quality::kStale, 1, 1, "the line failed: " + error);
  Step(milliseconds(10));
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(On(sent, "$status").size(), 1u);
  EXPECT_EQ(On(sent, "$status")[0]["line"].toObject()["error"], QString::fromStdString(error));
  for (const char* tag : {"Level", "Pump"}) {
    const std::vector<QJsonObject> on = On(sent, tag);
    ASSERT_EQ(on.size(), 1u) << tag;
    EXPECT_EQ(on[0]["quality"], "stale");
    EXPECT_TRUE(on[0]["error"].toString().contains("connection refused"));
  }
  EXPECT_EQ(On(sent, "Level")[0]["value"], 2.5);  // the last value, marked
}

TEST_F(BridgeTest, AStopRepublishesEveryValueStale) {
  line.SetReading(0, Quality::kGood, 2.5, 25);
  line.SetReading(2, Quality::kStale, 4, 4, "no reply");
  line.SetPending(0, 3);
  Step(milliseconds(0));
  sink.Take();
  bridge.PublishFarewell();
  const std::vector<Sent> sent = sink.Take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].json["quality"], "stale");
  EXPECT_EQ(sent[0].json["value"], 2.5);
  EXPECT_EQ(sent[0].json["error"], "the bridge has stopped");
  EXPECT_FALSE(sent[0].json.contains("pending"));  // nobody will report it now
  EXPECT_EQ(sent[1].json["quality"], "no value");
  EXPECT_EQ(sent[2].json["error"], "no reply");  // its own cause stays
  for (const Sent& s : sent) EXPECT_TRUE(s.retained);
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
  QJsonValue id;       // answered with it; null: the payload names none
};

TEST_F(BridgeTest, RefusesWhatCannotBeWrittenWithTheReasonAndTheCallersId) {
  const RefusalCase cases[] = {
      {"Nowhere", "1", false, "unknown tag", {}},
      {"Nowhere", R"({"value": 1, "id": "n1"})", false, "unknown tag", "n1"},
      {"Count", R"({"value": 1, "id": 4})", false, "not writable", 4},
      {"Level", "", false, "not JSON", {}},
      {"Level", "abc", false, "not JSON", {}},
      {"Level", "[1]", false, "not a number", {}},
      {"Level", "\"1\"", false, "not a number", {}},
      {"Level", R"({"value": "7", "id": "s2"})", false, "not a number", "s2"},
      {"Level", R"({"val": 1, "id": "v"})", false, "unknown field 'val'", "v"},
      {"Level", R"({"id": 7})", false, "no \"value\"", 7},
      {"Level", "1 2", false, "not JSON", {}},
      {"Level", QByteArray(2000, '1'), false, "longer than", {}},
      {"Level", "1", true, "retained", {}},
      {"Level", R"({"value": 1, "id": "r"})", true, "retained", "r"},
      {"Level", R"({"value": 5000, "id": "big"})", false, "above 1000", "big"},  // the line's check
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
    EXPECT_EQ(results[0].json.value("id"), c.id.isNull() ? QJsonValue(QJsonValue::Undefined) : c.id)
        << c.payload.toStdString();
  }
  // Clearing a retained set asks for nothing, and is not answered.
  Set("Level", "", true);
  Step(milliseconds(0));
  EXPECT_TRUE(Results().empty());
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

TEST_F(BridgeTest, AWriteTheLineNeverSettlesIsUnconfirmedAndOneWaitingBehindItPastItsDeadline) {
  Set("Level", R"({"value": 1, "id": "lost"})");
  Step(milliseconds(0));
  Set("Level", R"({"value": 2, "id": "behind"})");
  const milliseconds behindArrived(10);
  Step(behindArrived);
  ASSERT_EQ(line.Writes().size(), 1u);

  // The second has waited its deadline behind the first: refused, never written.
  Step(behindArrived + Settings().writeDeadline - milliseconds(1));
  EXPECT_TRUE(Results().empty());
  Step(behindArrived + Settings().writeDeadline);
  std::vector<Sent> results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].json["id"], "behind");
  EXPECT_EQ(results[0].json["outcome"], "refused");
  EXPECT_TRUE(results[0].json["reason"].toString().contains("write deadline of 30 s"));

  const milliseconds owed = Settings().writeDeadline + Settings().outcomeGrace;
  Step(owed - milliseconds(1));
  EXPECT_TRUE(Results().empty());
  Step(owed);
  results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].json["outcome"], "unconfirmed");
  EXPECT_EQ(results[0].json["id"], "lost");
  EXPECT_TRUE(results[0].json["meaning"].toString().contains("may have been written"));
  EXPECT_EQ(line.Writes().size(), 1u);
}

struct AgeCase {
  const char* what;
  bool lostBroker;                // the bridge lost the broker at 0 (else: never since it began)
  bool queuedWhileAway;           // the broker kept it for the bridge meanwhile
  std::optional<int> expiresInS;  // what is left of the sender's message expiry
  milliseconds arrives;           // when the bridge gets it
  milliseconds refusedAt;         // when, waiting behind another write, it is refused
  const char* reason;             // a part of the refusal
};

// How long a set may wait to be written: from its arrival, its sender's expiry, or the time the
// bridge lost the broker; one too old is refused with its id and never written.
TEST(BridgeAgeTest, ASetIsRefusedOnceItIsOlderThanItsDeadline) {
  const milliseconds deadline = rk27host::kDefaultWriteDeadline;
  const milliseconds t(1000);
  const AgeCase cases[] = {
      {"live", false, false, {}, t, t + deadline, "write deadline of 30 s"},
      {"expiry shorter", false, false, 5, t, t + milliseconds(5000), "message expiry"},
      {"expiry longer", false, false, 3600, t, t + deadline, "write deadline"},
      {"expiry gone", false, false, 0, t, t, "message expiry"},
      {"kept from before the start", false, true, {}, t, t, "from before the bridge started"},
      {"kept for a short outage", true, true, {}, t, deadline, "while the bridge was away"},
      {"kept for a long outage", true, true, {}, deadline, deadline, "while the bridge was away"},
      {"live after an outage", true, false, {}, t, t + deadline, "write deadline"},
  };
  for (const AgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLine line(PlantTags());
    RecordingSink sink;
    BridgeSettings settings;
    settings.prefix = "plant";
    Bridge bridge(settings, line, sink);
    const auto at = [](milliseconds ms) { return Bridge::Clock::time_point(ms); };
    InboundMessage m;
    m.topic = "plant/Level/set";
    m.payload = "0";  // stays in flight: the line never settles it
    bridge.Connected();
    bridge.Message(m);
    bridge.Step(at(milliseconds(0)));
    if (c.lostBroker) bridge.Disconnected();
    bridge.Step(at(milliseconds(0)));
    bridge.Connected();
    m.payload = R"({"value": 3, "id": "a"})";
    m.queuedWhileAway = c.queuedWhileAway;
    if (c.expiresInS) m.expiresIn = std::chrono::seconds(*c.expiresInS);
    bridge.Message(m);
    const auto results = [&] {
      std::vector<QJsonObject> on;
      for (const Sent& s : sink.Take()) {
        if (s.topic == "plant/Level/set/result") on.push_back(s.json);
      }
      return on;
    };
    if (c.refusedAt > c.arrives) {
      bridge.Step(at(c.arrives));
      bridge.Step(at(c.refusedAt - milliseconds(1)));
      EXPECT_TRUE(results().empty());
    }
    bridge.Step(at(c.refusedAt));
    const std::vector<QJsonObject> refused = results();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["outcome"], "refused");
    EXPECT_EQ(refused[0]["id"], "a");
    EXPECT_TRUE(refused[0]["reason"].toString().contains(c.reason))
        << refused[0]["reason"].toString().toStdString();
    EXPECT_EQ(line.Writes().size(), 1u);  // only the one in flight
  }
}

// A write under way is published beside the PLC's value, which stays the one last read.
TEST_F(BridgeTest, APendingWriteIsShownBesideThePlcsValueNeverAsIt) {
  line.SetReading(0, Quality::kGood, 2.5, 25);
  Step(milliseconds(0));
  sink.Take();
  Set("Level", R"({"value": 7, "id": "p"})");
  line.SetPending(0, 7);
  Step(milliseconds(10));
  std::vector<QJsonObject> level = On(sink.Take(), "Level");
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0]["value"], 2.5);
  EXPECT_EQ(level[0]["pending"], 7);
  EXPECT_EQ(level[0]["quality"], "good");

  line.SetPending(0, std::nullopt);
  line.Finish(0, WriteState::kDone);
  Step(milliseconds(20));
  level = On(sink.Take(), "Level");
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0]["value"], 2.5);  // until a read brings the new one back
  EXPECT_FALSE(level[0].contains("pending"));
}

struct OutcomeCase {
  WriteState state;  // how the line settled it
  const char* outcome;
  const char* field;  // what the result carries beside it
};

TEST_F(BridgeTest, EachOutcomeOfTheLineIsTheSetsResult) {
  const OutcomeCase cases[] = {
      {WriteState::kDone, "done", "value"},
      {WriteState::kSent, "sent", "value"},
      {WriteState::kGivenUp, "given up", "code"},
      {WriteState::kUnconfirmed, "unconfirmed", "meaning"},
      {WriteState::kSuperseded, "superseded", "meaning"},
      {WriteState::kRefused, "refused", "reason"},
  };
  milliseconds at(0);
  for (const OutcomeCase& c : cases) {
    Set("Level", QString(R"({"value": 4, "id": "%1"})").arg(c.outcome).toUtf8());
    Step(at += milliseconds(10));
    line.Finish(0, c.state, 12, "the line's reason");
    Step(at += milliseconds(10));
    const std::vector<Sent> results = Results();
    ASSERT_EQ(results.size(), 1u) << c.outcome;
    EXPECT_EQ(results[0].json["outcome"], c.outcome);
    EXPECT_EQ(results[0].json["id"], c.outcome);
    EXPECT_TRUE(results[0].json.contains(c.field)) << c.outcome;
  }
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

struct ResolutionCase {
  rk27host::ValueType type;
  double scale;
  double offset;
  double raw;
  double published;
};

TEST(EngineeringValues, AreRoundedToWhatTheTagResolves) {
  using rk27host::ValueType;
  const ResolutionCase cases[] = {
      {ValueType::kS16, 0.1, -50, 624, 12.4},
      {ValueType::kU16, 0.25, 0, 7, 1.75},
      {ValueType::kU16, 0.001, 0, 1234, 1.234},
      {ValueType::kU16, 1, 0.5, 3, 3.5},
      {ValueType::kU32, 0.01, 0, 4294967295.0, 42949672.95},
      {ValueType::kS32, 1, 0, -5, -5},
      {ValueType::kU16, 1.0 / 3, 0, 2, 2.0 / 3},  // no decimal fits: as computed
      {ValueType::kF32, 1, 0, double(0.1f), 0.1},
      {ValueType::kF32, 2, 0, double(0.1f), 0.2},
      {ValueType::kF32, 1, 0, std::nan(""), std::nan("")},
  };
  for (const ResolutionCase& c : cases) {
    rk27host::Tag tag;
    tag.address.type = c.type;
    tag.scale = c.scale;
    tag.offset = c.offset;
    const rk27host::Resolution resolution(tag);
    const double published = resolution.Engineering(tag.Engineering(c.raw));
    if (std::isnan(c.published)) {
      EXPECT_TRUE(std::isnan(published));
    } else {
      EXPECT_EQ(published, c.published) << c.raw << " x " << c.scale << " + " << c.offset;
    }
  }
  rk27host::Tag single;
  single.address.type = ValueType::kF32;
  EXPECT_EQ(rk27host::Resolution(single).Raw(double(3.3f)), 3.3);
  rk27host::Tag level;
  level.scale = 0.1;
  level.offset = -50;
  const double value = rk27host::Resolution(level).Engineering(level.Engineering(624));
  EXPECT_EQ(QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact),
            R"({"v":12.4})");
}

}  // namespace
}  // namespace rk27mqtt
