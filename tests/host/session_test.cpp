// The long-running session against the simulated PLC: tags read and written in engineering
// units, refusals at once, and no public call waiting on a silent line.
#include "host/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/driver_library.h"
#include "host/read_plan.h"
#include "simlink/simulated_backend.h"

namespace rk27host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounded wait for a condition the exchange thread brings about.
template <typename Condition>
bool Eventually(Condition condition, milliseconds limit = milliseconds(5000)) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return condition();
}

std::vector<Tag> Tags(const char* json) {
  std::vector<Tag> tags;
  std::string error;
  EXPECT_TRUE(ParseTags(json, "test", &tags, &error)) << error;
  return tags;
}

SessionSettings SimSession(const char* json) {
  rk27simlink::SimulatedPlcOptions sim;
  sim.live = false;
  rk27simlink::RegisterSimulatedBackend(sim);
  SessionSettings settings;
  settings.device = rk27simlink::kSimDevice;
  settings.driverPath = RK27_DRIVER_PATH;
  settings.period = milliseconds(20);
  settings.line.responseTimeout = milliseconds(200);
  settings.tags = Tags(json);
  return settings;
}

TEST(Session, ReadsAndWritesTagsInEngineeringUnits) {
  Session session(SimSession(R"({"tags": [
      {"name": "Level", "address": "D100", "scale": 0.5, "offset": 1},
      {"name": "Setpoint", "address": "D110@s16", "scale": 0.1, "writable": true},
      {"name": "Never", "address": "D120"}]})"));
  std::string error;
  ASSERT_TRUE(session.Start(&error)) << error;
  const int level = session.TagIndex("Level");
  const int setpoint = session.TagIndex("Setpoint");

  ASSERT_TRUE(Eventually([&] { return session.Read(level).quality == Quality::kGood; }));
  const TagReading reading = session.Read(level);
  EXPECT_EQ(reading.raw, std::vector<double>{100});  // the simulator's preset
  EXPECT_EQ(reading.engineering, std::vector<double>{51});
  EXPECT_NE(reading.lastGood, WallClock::time_point());

  ASSERT_TRUE(session.Write(setpoint, -2.5, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return session.LastWrite(setpoint).state == WriteState::kDone; }));
  ASSERT_TRUE(Eventually([&] {
    const TagReading r = session.Read(setpoint);
    return r.quality == Quality::kGood && r.raw == std::vector<double>{-25};
  }));
  EXPECT_GE(session.Stats().loop.passes, 1);
  session.Stop();
  EXPECT_FALSE(session.Stats().running);
}

TEST(Session, RefusesBadWritesAtOnce) {
  Session session(SimSession(R"({"tags": [
      {"name": "Level", "address": "D100"},
      {"name": "Small", "address": "D101@s16", "writable": true},
      {"name": "Input", "address": "X0", "writable": true}]})"));
  std::string why;
  EXPECT_FALSE(session.Write(1, 1, &why));
  EXPECT_NE(why.find("not running"), std::string::npos) << why;
  ASSERT_TRUE(session.Start(&why)) << why;
  const std::pair<int, const char*> cases[] = {
      {0, "tag 'Level' is not writable"},
      {1, "-32768 to 32767"},
      {2, "X inputs cannot be written"},
      {7, "no such tag"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(session.Write(c.first, 40000, &why));
    EXPECT_NE(why.find(c.second), std::string::npos) << why;
  }
  EXPECT_EQ(session.LastWrite(1).state, WriteState::kNone);
}

// Sees the exchange thread put a request on the line, after which it waits for the reply.
class SentWatch : public ExchangeObserver {
 public:
  void FrameSent(const VarInfo&, const QByteArray&) override { sent = true; }
  std::atomic<bool> sent{false};
};

TEST(Session, NoCallWaitsOnASilentLine) {
  SessionSettings settings = SimSession(R"({"tags": [
      {"name": "Far", "address": "5/D0", "writable": true}]})");
  settings.line.responseTimeout = milliseconds(10000);  // station 5 never answers
  SentWatch watch;                                      // outlives the session's thread
  Session session(settings);
  session.SetObserver(&watch);
  std::string error;
  ASSERT_TRUE(session.Start(&error)) << error;
  Session other(settings);
  EXPECT_FALSE(other.Start(&error));
  EXPECT_NE(error.find("another session"), std::string::npos) << error;

  ASSERT_TRUE(Eventually([&] { return watch.sent.load(); }));  // the first request now waits
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(session.Read(0).quality, Quality::kNoValue);
  EXPECT_TRUE(session.Write(0, 1, &error)) << error;
  EXPECT_EQ(session.LastWrite(0).state, WriteState::kPending);
  EXPECT_TRUE(session.ReadOnce(0, &error));
  session.Stats();
  session.Stop();
  // Far below the response timeout: Stop ends the wait at once.
  EXPECT_LT(Clock::now() - start, milliseconds(5000));
}

// Two tags a word apart: one request spanning both costs less than two, so the best size is not
// the default one.
TEST(Session, AutoBlockSizeIsTheBestPlansSize) {
  SessionSettings settings = SimSession(R"({"tags": [
      {"name": "Low", "address": "D0:30"}, {"name": "High", "address": "D31:30"}]})");
  settings.line.baud = 9600;
  settings.autoBlockSize = true;
  DriverLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(RK27_DRIVER_PATH, &error)) << error;
  std::vector<VariableRef> refs;
  for (const Tag& tag : settings.tags) refs.push_back(tag.address);
  ReadPlan best;
  ASSERT_TRUE(
      BestReadPlan(library.Api(), refs, settings.driver, FramingOf(settings.line), &best, &error))
      << error;
  ASSERT_NE(best.blockSize, settings.driver.blockSize);

  Session session(settings);
  ASSERT_TRUE(session.Start(&error)) << error;
  EXPECT_EQ(session.Stats().blockSize, best.blockSize);
  EXPECT_TRUE(Eventually([&] { return session.Read(1).quality == Quality::kGood; }));
}

}  // namespace
}  // namespace rk27host
