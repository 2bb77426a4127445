// The exchange loop on a line whose replies come late, twice or between passes: a scripted line
// (no clock: what the device sends is queued and comes out where the loop listens) and the real
// driver. RTU replies name no request, so each such frame could pass for the next frame's reply;
// the loop must throw it away, count it and mark the read it casts doubt on uncertain.
#include "host/exchange_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "host/driver_library.h"
#include "host/value_codec.h"
#include "ref_text.h"
#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

// What the device does with one request.
enum class Act { kAnswer, kTwice, kLate };

// The scripted line has no clock: a wait this long stands for the loop's late window.
constexpr auto kLateWindow = std::chrono::hours(1);

// The device: each register holds the low byte of its Modbus address, so that every reply tells
// which request it answers.
class ScriptedLine : public Transport {
 public:
  // Act for the nth frame sent (from 0); answered at once from the n-th on past the script.
  explicit ScriptedLine(std::vector<Act> script) : script_(std::move(script)) {}

  bool Open(std::string*) override { return true; }
  bool Send(const QByteArray& frame, std::string*) override {
    const Act act = sent_ < script_.size() ? script_[sent_] : Act::kAnswer;
    ++sent_;
    const QByteArray reply = Reply(frame);
    if (act == Act::kLate) late_.push_back(reply);
    if (act == Act::kAnswer || act == Act::kTwice) arrived_.push_back(reply);
    if (act == Act::kTwice) arrived_.push_back(reply);
    return true;
  }
  ReceiveStatus Receive(int expected, QByteArray* reply) override {
    reply->clear();
    if (arrived_.empty()) return ReceiveStatus::kTimeout;
    *reply = arrived_.front();
    arrived_.pop_front();
    return reply->size() == expected ? ReceiveStatus::kComplete : ReceiveStatus::kTimeout;
  }
  // A late frame comes only to a loop that waits the late window for one.
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override {
    std::deque<QByteArray>* from = !arrived_.empty()                                     ? &arrived_
                                   : firstByteWithin > kLateWindow / 2 && !late_.empty() ? &late_
                                                                                         : nullptr;
    if (from == nullptr) return {};
    const QByteArray frame = from->front();
    from->pop_front();
    return frame;
  }
  ListenWindows Windows() const override { return {std::chrono::microseconds(0), kLateWindow}; }
  std::string Describe() const override { return "scripted"; }

 private:
  static QByteArray Reply(const QByteArray& frame) {
    const int address = (static_cast<uint8_t>(frame[2]) << 8) | static_cast<uint8_t>(frame[3]);
    const int count = static_cast<uint8_t>(frame[5]);
    std::vector<uint8_t> reply = {static_cast<uint8_t>(frame[0]), static_cast<uint8_t>(frame[1]),
                                  static_cast<uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
      reply.push_back(0);
      reply.push_back(static_cast<uint8_t>(address + i));
    }
    rk27wire::AppendCrc(reply);
    return QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()));
  }

  std::vector<Act> script_;
  size_t sent_ = 0;
  std::deque<QByteArray> arrived_;
  std::deque<QByteArray> late_;
};

struct Case {
  const char* name;
  std::vector<Act> script;  // frames of the first pass: D100:4, then D200:4, with their retries
  int retries;
  bool d100Uncertain, d200Uncertain;
  long unexpectedFrames, retried;
};

const Case kCases[] = {
    // The copy comes after D100's reply: D200 gets its own, and D100, which cannot be told
    // from a reply that was another's, waits for its next clean read.
    {"ReplyTwice", {Act::kTwice}, 2, true, false, 1, 0},
    // The late reply comes while the loop waits before the retry: it is the one owed, so it
    // casts no doubt, and the retry takes its own reply.
    {"LateBeforeTheRetry", {Act::kLate}, 2, false, false, 1, 1},
    // Given up at once, D100's late reply comes before D200 goes out, not as D200's reply.
    {"LateAfterAGiveUp", {Act::kLate}, 0, false, false, 1, 0},
    // D200's reply comes twice after D100's late one: the copy casts doubt on D200 alone.
    {"LateThenTwice", {Act::kLate, Act::kAnswer, Act::kTwice}, 2, false, true, 2, 1},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class ExchangeLoopTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExchangeLoopTest, NoReplyIsTakenForAnotherRequests) {
  const Case& c = GetParam();
  DriverLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(RK27_DRIVER_PATH, &error)) << error;
  DriverSettings settings;
  settings.retryLimit = c.retries;
  DriverLink link(library.Api(), settings);
  link.Attach(nullptr);
  const std::vector<VariableRef> refs = {Ref("D100:4"), Ref("D200:4")};
  RequestTracker tracker(false, false);
  for (const VariableRef& ref : refs) tracker.AddVariable(ref, link.StationOf(ref));
  const int planned = link.PlanReads(refs);
  ASSERT_EQ(planned, 2);
  ScriptedLine line(c.script);
  ExchangeLoop loop(link, line, tracker, planned, false);

  int steps = 0;
  while (loop.Stats().passes < 1 && ++steps < 20) loop.Step(&error);
  ASSERT_EQ(loop.Stats().passes, 1);

  for (size_t i = 0; i < refs.size(); ++i) {
    const CyclicVariable& v = tracker.Variables()[i];
    const bool expected = i == 0 ? c.d100Uncertain : c.d200Uncertain;
    EXPECT_EQ(v.uncertain[0], expected) << refs[i].text;
    if (v.stale[0]) continue;
    // Whatever was taken is the variable's own reply: the low byte of its first address.
    const std::vector<double> values =
        DecodeValues(refs[i], link.Values(refs[i]), WordOrder::kLowFirst);
    const int own = i == 0 ? 0x9C : 0x00;  // D100 is 0x439C, D200 0x4400
    EXPECT_EQ(static_cast<int>(values[0]), own) << refs[i].text;
  }
  EXPECT_EQ(loop.Stats().unexpectedFrames, c.unexpectedFrames);
  EXPECT_EQ(loop.Stats().retries, c.retried);
}

INSTANTIATE_TEST_SUITE_P(Lines, ExchangeLoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace rk27host
