// The change listener against the simulated PLC: each call names exactly the tags whose reading
// or latest write outcome changed since the call before, whether the change came from a read, a
// write, a one-shot read or a station that stopped answering, among tags that stay the same.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "host/session.h"
#include "simlink/simulated_backend.h"

namespace rk27host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLimit{10000};

bool SameView(const TagReading& a, const TagReading& b) {
  return a.quality == b.quality && a.raw == b.raw && a.code == b.code && a.cause == b.cause &&
         a.lastGood == b.lastGood && a.writePending == b.writePending && a.writing == b.writing;
}

bool SameOutcome(const WriteOutcome& a, const WriteOutcome& b) {
  return a.state == b.state && a.serial == b.serial;
}

enum class Act { kNone, kWrite, kReadOnce };

struct Case {
  const char* name;
  const char* tags;  // tag 0 is the one the case watches change
  Act act;           // done by the listener once, on tag 0, after the first call
  // Done once tag 0 shows this: a value, a done write, a given up read.
  std::function<bool(const TagReading&, const WriteOutcome&)> done;
};

const char* const kSteady = R"(, {"name": "Still", "address": "D5000"},
    {"name": "StillBits", "address": "M3000:8"}, {"name": "Words", "address": "D7000:4"}]})";

const Case kCases[] = {
    // D0 counts up in the simulator; the other tags read the same every pass.
    {"LiveValue", R"({"tags": [{"name": "Counter", "address": "D0"})", Act::kNone,
     [](const TagReading& r, const WriteOutcome&) { return !r.raw.empty() && r.raw[0] >= 3; }},
    // Pending beside the PLC's value, then done, then read back.
    {"Write", R"({"tags": [{"name": "Set", "address": "D20", "writable": true})", Act::kWrite,
     [](const TagReading& r, const WriteOutcome& w) {
       return w.state == WriteState::kDone && !r.raw.empty() && r.raw[0] == 7;
     }},
    {"ReadOnce", R"({"tags": [{"name": "Once", "address": "D30"})", Act::kReadOnce,
     [](const TagReading& r, const WriteOutcome&) { return r.quality == Quality::kGood; }},
    // Station 3 does not answer: its tag turns bad while station 1's stay as they are.
    {"StationDown", R"({"tags": [{"name": "Far", "address": "3/D0"})", Act::kNone,
     [](const TagReading& r, const WriteOutcome&) { return r.quality == Quality::kGivenUp; }},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class SessionChangesTest : public ::testing::TestWithParam<Case> {};

TEST_P(SessionChangesTest, ListenerNamesExactlyTheTagsThatChanged) {
  const Case& c = GetParam();
  rk27simlink::SimulatedPlcOptions sim;
  sim.live = true;
  rk27simlink::RegisterSimulatedBackend(sim);
  SessionSettings settings;
  settings.device = rk27simlink::kSimDevice;
  settings.driverPath = RK27_DRIVER_PATH;
  settings.period = milliseconds(20);
  settings.line.responseTimeout = milliseconds(100);
  std::string error;
  ASSERT_TRUE(ParseTags(QByteArray(c.tags) + kSteady, "test", &settings.tags, &error)) << error;
  const size_t count = settings.tags.size();
  Session session(settings);

  // Written on the exchange thread only, read once it is joined.
  std::vector<TagReading> seen(count);
  std::vector<WriteOutcome> outcomes(count);
  std::vector<std::string> wrong;
  bool acted = false;
  std::atomic<bool> finished{false};
  session.SetChangeListener([&](const std::vector<int>& listed) {
    const std::set<int> named(listed.begin(), listed.end());
    for (size_t i = 0; i < count; ++i) {
      const TagReading now = session.Read(static_cast<int>(i));
      const WriteOutcome outcome = session.LastWrite(static_cast<int>(i));
      const bool changed = !SameView(now, seen[i]) || !SameOutcome(outcome, outcomes[i]);
      if (changed != (named.count(static_cast<int>(i)) > 0)) {
        wrong.push_back(settings.tags[i].name +
                        (changed ? " changed unnamed" : " named unchanged"));
      }
      seen[i] = now;
      outcomes[i] = outcome;
    }
    std::string why;
    if (!acted && c.act == Act::kWrite) acted = session.Write(0, 7, &why);
    if (!acted && c.act == Act::kReadOnce) acted = session.ReadOnce(0, &why);
    bool allRead = true;
    for (size_t i = 1; i < count; ++i) allRead = allRead && seen[i].quality == Quality::kGood;
    if (allRead && c.done(seen[0], outcomes[0])) finished = true;
  });
  ASSERT_TRUE(session.Start(&error)) << error;
  const Clock::time_point deadline = Clock::now() + kLimit;
  while (!finished && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
  session.Stop();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

INSTANTIATE_TEST_SUITE_P(Changes, SessionChangesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace rk27host
