// The long-running session against the simulated PLC: tags read and written in engineering
// units, refusals at once, and no public call waiting on a silent line.
#include "host/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/driver_library.h"
#include "host/read_plan.h"
#include "host/run_policy.h"
#include "host/serial_transport.h"
#include "simlink/simulated_backend.h"
#include "simulator/address_map.h"
#include "wire/modbus_limits.h"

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

// A simulated PLC on a pseudo-terminal the test holds, so that it sees the PLC's image, behind a
// line the test controls: cut (sends fail, opening is refused), a station that has gone quiet
// (frames vanish, no reply comes), replies to writes lost on the way back (the writes land), or a
// send held until the test lets it go.
class TestLine {
 public:
  static constexpr const char* kDevice = "testline";
  enum class State { kUp, kStationDown, kWriteRepliesLost, kCut };

  TestLine() {
    std::string error;
    master_ = rk27sim::OpenPseudoTerminal(&path_, &error);
    EXPECT_GE(master_, 0) << error;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.live = false;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    EXPECT_TRUE(plc_->Start(&error)) << error;
    RegisterBackend({kDevice, [this](const std::string&, const LineSettings& line) {
                       return std::make_unique<Port>(*this, line);
                     }});
  }
  ~TestLine() {
    plc_.reset();
    if (master_ >= 0) close(master_);
  }

  rk27sim::SimulatedPlc& Plc() { return *plc_; }
  int Opens() const { return opens_; }
  void Set(State state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
  }
  // The next send (of a write only, with `writes`) waits until Release; HeldSend waits until one
  // does. Released, the held frame goes out when `goesOut`, whatever the line's new state.
  void Hold(bool writes) {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = writes ? Held::kWrites : Held::kAny;
  }
  bool HeldSend() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kLimit, [this] { return holding_; });
  }
  void Release(State state, bool goesOut) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    hold_ = Held::kNone;
    heldGoesOut_ = goesOut;
    changed_.notify_all();
  }

 private:
  static constexpr std::chrono::seconds kLimit{5};
  std::atomic<int> opens_{0};

  class Port : public Transport {
   public:
    Port(TestLine& line, const LineSettings& settings) : line_(line), settings_(settings) {}
    bool Open(std::string* error) override {
      serial_.reset();
      ++line_.opens_;
      if (line_.StateNow() == State::kCut) {
        *error = "the test cut the line";
        return false;
      }
      serial_ = std::make_unique<SerialTransport>(line_.path_, settings_);
      serial_->SetStopSignal(Stop());
      serial_->ExpectModbusReplies(ModbusReplies());
      return serial_->Open(error);
    }
    bool Send(const QByteArray& frame, std::string* error) override {
      const char function = frame.size() > 1 ? frame[1] : 0;
      write_ = function == kWriteCoil || function == kWriteRegister || function == kWriteCoils ||
               function == kWriteRegisters;
      bool goesOut = false;
      const State state = line_.AfterHold(write_, &goesOut);
      if (goesOut) return serial_->Send(frame, error);
      if (state == State::kCut) *error = "the test cut the line";
      if (state == State::kCut || state == State::kStationDown) return state != State::kCut;
      return serial_->Send(frame, error);
    }
    ReceiveStatus Receive(int expected, QByteArray* reply) override {
      reply->clear();
      switch (line_.StateNow()) {
        case State::kCut:
          return ReceiveStatus::kLineLost;
        case State::kStationDown:
          return ReceiveStatus::kTimeout;
        case State::kWriteRepliesLost:
          if (!write_) break;
          serial_->Receive(expected, reply);
          reply->clear();
          return ReceiveStatus::kTimeout;
        case State::kUp:
          break;
      }
      return serial_->Receive(expected, reply);
    }
    QByteArray Discard(std::chrono::microseconds firstByteWithin) override {
      return serial_ && line_.StateNow() != State::kCut ? serial_->Discard(firstByteWithin)
                                                        : QByteArray();
    }
    ListenWindows Windows() const override { return WindowsFor(settings_); }
    void ExpectModbusReplies(bool modbus) override {
      Transport::ExpectModbusReplies(modbus);
      if (serial_) serial_->ExpectModbusReplies(modbus);
    }
    std::string Describe() const override { return kDevice; }

   private:
    static constexpr char kWriteCoil = 5, kWriteRegister = 6, kWriteCoils = 15,
                          kWriteRegisters = 16;
    TestLine& line_;
    LineSettings settings_;
    std::unique_ptr<SerialTransport> serial_;
    bool write_ = false;  // the last frame sent was a write
  };

  State StateNow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  State AfterHold(bool write, bool* goesOut) {
    std::unique_lock<std::mutex> lock(mutex_);
    holding_ = hold_ == Held::kAny || (hold_ == Held::kWrites && write);
    if (!holding_) return state_;
    changed_.notify_all();
    changed_.wait_for(lock, kLimit, [this] { return hold_ == Held::kNone; });
    holding_ = false;
    *goesOut = heldGoesOut_;
    return state_;
  }

  int master_ = -1;
  std::string path_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
  std::mutex mutex_;
  std::condition_variable changed_;
  enum class Held { kNone, kAny, kWrites };
  State state_ = State::kUp;
  Held hold_ = Held::kNone;
  bool holding_ = false;
  bool heldGoesOut_ = false;
};

SessionSettings TestLineSession(const char* json) {
  SessionSettings settings;
  settings.device = TestLine::kDevice;
  settings.driverPath = RK27_DRIVER_PATH;
  settings.period = milliseconds(20);
  settings.line.responseTimeout = milliseconds(200);
  settings.tags = Tags(json);
  return settings;
}

// Samples the tag's quality at the first frame the session sends after a request serving it was
// given up or the line failed: the failure must already show.
class FailureWatch : public ExchangeObserver {
 public:
  explicit FailureWatch(int tag) : tag_(tag) {}
  // Before the session starts; the watch outlives it.
  void Watch(const Session* session) { session_ = session; }
  void Finished(const VarInfo& request, int code, WorkKind) override {
    const VariableRef& ref = session_->Tags()[size_t(tag_)].address;
    const bool serves = request.areaType == ref.areaType && request.address <= ref.index &&
                        ref.index < request.address + request.count;
    if (serves && code != rk27::kResultRetrying && code != rk27::kResultAccepted) failed_ = true;
  }
  void LineEvent(const std::string& text) override {
    if (text.find("line failed") != std::string::npos) failed_ = true;
  }
  void FrameSent(const VarInfo&, const QByteArray&) override {
    if (!failed_ || sampled_) return;
    goodAfter_ = session_->Read(tag_).quality == Quality::kGood;
    sampled_ = true;
  }
  bool Sampled() const { return sampled_; }
  bool GoodAfter() const { return goodAfter_; }

 private:
  const Session* session_ = nullptr;
  const int tag_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> sampled_{false};
  std::atomic<bool> goodAfter_{false};
};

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
      {"name": "Small", "address": "D101@s16", "writable": true}]})"));
  std::string why;
  EXPECT_FALSE(session.Write(1, 1, &why));
  EXPECT_NE(why.find("not running"), std::string::npos) << why;
  ASSERT_TRUE(session.Start(&why)) << why;
  const std::pair<int, const char*> cases[] = {
      {0, "tag 'Level' is not writable"},
      {1, "-32768 to 32767"},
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

// A broadcast draws no reply: polling tags there would show values never read.
TEST(Session, RefusesToPollTheBroadcastStation) {
  SessionSettings settings = SimSession(R"({"tags": [{"name": "Level", "address": "D100"}]})");
  settings.driver.defaultStation = rk27wire::kBroadcastStation;
  Session session(settings);
  std::string error;
  EXPECT_FALSE(session.Start(&error));
  EXPECT_NE(error.find("tag 'Level': station 0 is the broadcast address"), std::string::npos)
      << error;
}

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

// A station gone quiet and a line cut: the tag turns bad with the cause as the failing exchange
// ends, before anything else is sent, and good again once read after the fault.
TEST(Session, QualityTurnsBadWithinTheExchangeThatFails) {
  const struct {
    const char* name;
    TestLine::State state;
    const char* cause;
  } faults[] = {
      {"station down", TestLine::State::kStationDown, "no reply"},
      {"line cut", TestLine::State::kCut, "the line failed: "},
  };
  for (const auto& f : faults) {
    TestLine line;
    FailureWatch watch(0);
    // Two requests a pass: the first one's failure is not the end of the pass.
    Session session(TestLineSession(R"({"tags": [
        {"name": "Level", "address": "D100"}, {"name": "Far", "address": "D7000"}]})"));
    watch.Watch(&session);
    session.SetObserver(&watch);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kGood; })) << f.name;
    const WallClock::time_point lastGood = session.Read(0).lastGood;

    line.Set(f.state);
    ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kStale; })) << f.name;
    const TagReading bad = session.Read(0);
    EXPECT_NE(bad.cause.find(f.cause), std::string::npos) << f.name << ": " << bad.cause;
    EXPECT_EQ(bad.raw, std::vector<double>{100}) << f.name;  // the PLC's last value, kept
    EXPECT_LE(bad.lastGood - lastGood, std::chrono::seconds(1)) << f.name;

    line.Set(TestLine::State::kUp);
    ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kGood; })) << f.name;
    EXPECT_TRUE(watch.Sampled()) << f.name;
    EXPECT_FALSE(watch.GoodAfter()) << f.name << ": good at the frame after the failure";
    EXPECT_TRUE(session.Read(0).cause.empty()) << f.name;
  }
}

TEST(Session, AWriteWhileTheLineIsDownIsRefusedAtOnce) {
  TestLine line;
  Session session(TestLineSession(R"({"tags": [
      {"name": "Setpoint", "address": "D110", "writable": true}]})"));
  std::string why;
  ASSERT_TRUE(session.Start(&why)) << why;
  line.Set(TestLine::State::kCut);
  ASSERT_TRUE(Eventually([&] { return session.Stats().lineDown; }));
  EXPECT_FALSE(session.Write(0, 7, "w1", &why));
  EXPECT_NE(why.find("the line is down: "), std::string::npos) << why;
  EXPECT_EQ(session.LastWrite(0).state, WriteState::kNone);
}

// A line that keeps refusing to open is tried again after waits that double, not once a period
// (here 0, which would spin), and is found again when it comes back.
TEST(Session, AFailedLineIsOpenedAgainAfterWaitsThatDouble) {
  TestLine line;
  SessionSettings settings = TestLineSession(R"({"tags": [{"name": "Level", "address": "D100"}]})");
  settings.period = milliseconds(0);
  Session session(settings);
  std::string why;
  ASSERT_TRUE(session.Start(&why)) << why;
  line.Set(TestLine::State::kCut);
  ASSERT_TRUE(Eventually([&] { return session.Stats().lineDown; }));
  const Clock::time_point down = Clock::now();
  const int opens = line.Opens();
  constexpr int kAttempts = 4;
  ASSERT_TRUE(Eventually([&] { return line.Opens() >= opens + kAttempts; }));
  // Four attempts come after waits of one, one, two and four first waits (eight in all), less
  // the part of the first that passed before the test saw the line down.
  EXPECT_GE(Clock::now() - down, kFirstReopenWait * 7);
  line.Set(TestLine::State::kUp);
  EXPECT_TRUE(Eventually([&] { return !session.Stats().lineDown; }));
}

// Counts the write frames handed to the line.
class WriteFrames : public ExchangeObserver {
 public:
  void FrameSent(const VarInfo& request, const QByteArray&) override {
    if (request.kind == rk27::kKindWrite) ++count_;
  }
  int Count() const { return count_; }

 private:
  std::atomic<int> count_{0};
};

// A write that waits out an outage in the driver's queue has its result when its deadline passes,
// before the line is back; one whose frame was out when the line failed has it at the failure.
// After the reconnect neither frame goes out (again), and the PLC holds only what reached it.
TEST(Session, AWriteOpenAcrossAnOutageEndsAtItsDeadlineAndIsNeverSentAfter) {
  const struct {
    const char* name;
    bool holdWritesOnly;  // else the read before the write is held
    bool heldFrameGoesOut;
    WriteState result;
    const char* reason;
    bool landed;
  } cases[] = {
      {"queued", false, false, WriteState::kGivenUp, "not sent within its deadline of 300 ms",
       false},
      {"in flight", true, true, WriteState::kUnconfirmed,
       "the line was lost before a reply confirmed it; it may have landed", true},
  };
  for (const auto& c : cases) {
    TestLine line;
    SessionSettings settings = TestLineSession(R"({"tags": [
        {"name": "Setpoint", "address": "D110", "writable": true}]})");
    settings.writeDeadline = milliseconds(300);
    // Declared before the session, which reports to them until it stops.
    WriteFrames frames;
    std::mutex mutex;
    std::vector<WriteOutcome> results;
    Session session(settings);
    session.SetObserver(&frames);
    session.SetWriteListener([&](const WriteOutcome& outcome) {
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(outcome);
    });
    std::string why;
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kGood; }));
    const int setpoint = *rk27sim::ModbusAddress(rk27::kAreaD, 110);
    const uint16_t before = line.Plc().Register(1, setpoint);
    constexpr double kWritten = 7;
    ASSERT_NE(before, kWritten);

    line.Hold(c.holdWritesOnly);
    if (!c.holdWritesOnly) {
      ASSERT_TRUE(line.HeldSend()) << c.name;  // a read on its way out
    }
    ASSERT_TRUE(session.Write(0, kWritten, c.name, &why)) << why;
    const TagReading pending = session.Read(0);
    EXPECT_TRUE(pending.writePending) << c.name;
    EXPECT_EQ(pending.writing, kWritten) << c.name;
    EXPECT_EQ(pending.raw, std::vector<double>{double(before)}) << c.name;  // the PLC's
    if (c.holdWritesOnly) {
      ASSERT_TRUE(line.HeldSend()) << c.name;  // the write on its way out
    }
    line.Release(TestLine::State::kCut, c.heldFrameGoesOut);

    const auto settled = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      return !results.empty();
    };
    ASSERT_TRUE(Eventually(settled)) << c.name;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ASSERT_EQ(results.size(), 1u) << c.name;
      EXPECT_EQ(results[0].id, c.name);
      EXPECT_EQ(results[0].state, c.result) << c.name << ": " << results[0].reason;
      EXPECT_NE(results[0].reason.find(c.reason), std::string::npos) << results[0].reason;
    }
    EXPECT_EQ(session.LastWrite(0).state, c.result) << c.name;
    EXPECT_TRUE(session.Stats().lineDown) << c.name;
    const int framesBefore = frames.Count();

    line.Set(TestLine::State::kUp);
    const int passes = session.Stats().loop.passes;
    ASSERT_TRUE(Eventually([&] {
      const SessionStats stats = session.Stats();
      return !stats.lineDown && stats.loop.passes >= passes + 2;
    })) << c.name;
    EXPECT_EQ(frames.Count(), framesBefore) << c.name << ": a write frame went out after";
    const double held = c.landed ? kWritten : before;
    EXPECT_EQ(line.Plc().Register(1, setpoint), held) << c.name;
    const TagReading after = session.Read(0);
    EXPECT_FALSE(after.writePending) << c.name;
    EXPECT_EQ(after.quality, Quality::kGood) << c.name;
    EXPECT_EQ(after.raw, std::vector<double>{held}) << c.name;
  }
}

// Once a write is done the value read before it is no longer the PLC's: the tag shows the write
// pending until a read after it brings the value back.
TEST(Session, ADoneWriteStaysPendingUntilAReadBringsItsValueBack) {
  TestLine line;
  SessionSettings settings = TestLineSession(R"({"tags": [
      {"name": "Setpoint", "address": "D110", "writable": true}]})");
  Session session(settings);
  std::atomic<bool> done{false};
  // On the exchange thread, before anything else is sent: the read after the write waits.
  session.SetWriteListener([&](const WriteOutcome& outcome) {
    if (outcome.state != WriteState::kDone) return;
    line.Hold(false);
    done = true;
  });
  std::string why;
  ASSERT_TRUE(session.Start(&why)) << why;
  ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kGood; }));
  const double before = session.Read(0).raw.at(0);
  constexpr double kWritten = 9;
  ASSERT_NE(before, kWritten);

  ASSERT_TRUE(session.Write(0, kWritten, &why)) << why;
  ASSERT_TRUE(Eventually([&] { return done.load(); }));
  ASSERT_TRUE(line.HeldSend());
  const TagReading held = session.Read(0);
  EXPECT_TRUE(held.writePending);
  EXPECT_EQ(held.writing, kWritten);
  EXPECT_EQ(held.raw, std::vector<double>{before});
  EXPECT_EQ(session.LastWrite(0).state, WriteState::kDone);

  line.Release(TestLine::State::kUp, true);
  EXPECT_TRUE(Eventually([&] {
    const TagReading read = session.Read(0);
    return !read.writePending && read.raw == std::vector<double>{kWritten};
  }));
}

// Every result names its request; a write whose frame went out but drew no reply may have landed.
TEST(Session, WriteResultsNameTheirRequest) {
  const struct {
    const char* name;
    TestLine::State state;
    WriteState result;
    const char* reason;
  } cases[] = {
      {"answered", TestLine::State::kUp, WriteState::kDone, ""},
      {"reply lost", TestLine::State::kWriteRepliesLost, WriteState::kUnconfirmed,
       "may have landed"},
  };
  for (const auto& c : cases) {
    TestLine line;
    Session session(TestLineSession(R"({"tags": [
        {"name": "Setpoint", "address": "D110", "writable": true}]})"));
    std::string why;
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(Eventually([&] { return session.Read(0).quality == Quality::kGood; }));
    line.Set(c.state);
    ASSERT_TRUE(session.Write(0, 9, c.name, &why)) << why;
    ASSERT_TRUE(Eventually([&] { return session.LastWrite(0).state != WriteState::kPending; }));
    const WriteOutcome outcome = session.LastWrite(0);
    EXPECT_EQ(outcome.state, c.result) << c.name << ": " << outcome.reason;
    EXPECT_EQ(outcome.id, c.name);
    EXPECT_EQ(outcome.value, 9);
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << c.name << ": " << outcome.reason;
  }
}

// Two tags a word apart: one request spanning both costs less than two, so the best size is not
// the default one.
TEST(Session, AutoBlockSizeIsTheBestPlansSize) {
  SessionSettings settings = SimSession(R"({"tags": [
      {"name": "Low", "address": "D0:30"}, {"name": "High", "address": "D31:30"}]})");
  settings.line.baud = 9600;
  settings.driverPlan = true;
  settings.autoBlockSize = true;
  DriverLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(RK27_DRIVER_PATH, &error)) << error;
  std::vector<VariableRef> refs;
  for (const Tag& tag : settings.tags) refs.push_back(tag.address);
  ReadPlan best;
  ASSERT_TRUE(
      BestReadPlan(library.Api(), refs, settings.driver, {FramingOf(settings.line)}, &best, &error))
      << error;
  ASSERT_NE(best.blockSize, settings.driver.blockSize);

  Session session(settings);
  ASSERT_TRUE(session.Start(&error)) << error;
  EXPECT_EQ(session.Stats().blockSize, best.blockSize);
  EXPECT_TRUE(Eventually([&] { return session.Read(1).quality == Quality::kGood; }));
}

}  // namespace
}  // namespace rk27host
