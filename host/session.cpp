#include "host/session.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/areas.h"
#include "host/driver_library.h"
#include "host/read_plan.h"
#include "host/request_tracker.h"
#include "host/result_meaning.h"
#include "host/transport.h"

namespace rk27host {
namespace {

// The driver is one instance per process.
std::atomic<bool> sessionRunning{false};

// Two idle calls in a row: the driver has nothing to send for the work still open.
constexpr int kIdleCallsBeforeWait = 2;
// Whole passes a write or one-shot read may stay open: by then it has had every chance to be
// sent, and passes must not run back to back for work the driver will never report.
constexpr int kPassesForOpenWork = 2;

Quality QualityOf(const CyclicVariable& v) {
  bool allRead = true;
  bool anyStale = false;
  for (size_t u = 0; u < v.read.size(); ++u) {
    allRead = allRead && v.read[u];
    anyStale = anyStale || v.stale[u];
  }
  if (anyStale) return allRead ? Quality::kStale : Quality::kGivenUp;
  return allRead ? Quality::kGood : Quality::kNoValue;
}

WriteOutcome OutcomeOf(const TrackedRequest& write) {
  const Outcome result = write.Result();
  WriteOutcome outcome;
  if (result == Outcome::kDone || result == Outcome::kSuperseded) {
    outcome.state = WriteState::kDone;
    return outcome;
  }
  outcome.state = WriteState::kGivenUp;
  outcome.code = write.Code();
  outcome.reason = std::string(OutcomeName(result)) + ": " + ResultMeaning(write.Code());
  if (!write.exception.empty()) outcome.reason += " (" + write.exception + ")";
  return outcome;
}

}  // namespace

bool PlansLeastTime(const SessionSettings& settings) {
  return !settings.driverPlan && LeastTimeApplies(settings.driver);
}

const char* QualityName(Quality quality) {
  switch (quality) {
    case Quality::kNoValue:
      return "no value";
    case Quality::kGood:
      return "good";
    case Quality::kStale:
      return "stale";
    case Quality::kGivenUp:
      return "given up";
  }
  return "?";
}

const char* WriteStateName(WriteState state) {
  switch (state) {
    case WriteState::kNone:
      return "none";
    case WriteState::kPending:
      return "pending";
    case WriteState::kDone:
      return "done";
    case WriteState::kGivenUp:
      return "given up";
    case WriteState::kRefused:
      return "refused";
  }
  return "?";
}

struct Session::Impl : OneShotListener {
  using Clock = std::chrono::steady_clock;

  explicit Impl(const SessionSettings& s) : settings(s) {}

  // On the exchange thread, inside DataCom.
  void OneShotDone(int itemId, int status) override { tracker->Notified(itemId, status); }

  bool Prepare(std::string* error);
  void Run();
  void TakeInbox();
  void Publish();
  void PublishOutcomes();
  void AbandonOpenWork();
  // Waits until `until`, new work or the stop; false when stopped.
  bool WaitUntil(Clock::time_point until);

  const SessionSettings& settings;
  DriverLibrary library;
  std::unique_ptr<DriverLink> link;
  std::unique_ptr<Transport> transport;
  std::unique_ptr<RequestTracker> tracker;
  std::unique_ptr<ExchangeLoop> loop;
  ExchangeObserver* observer = nullptr;
  StopSignal stop;
  std::thread thread;

  // Owned by the exchange thread: which tag each tracked write and one-shot read serves.
  std::vector<int> writeTags;
  std::vector<int> onceTags;

  // Guarded by mutex: what the public calls see and hand over.
  struct Work {
    int tag;
    bool write;
    QByteArray data;
  };
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::vector<Work> inbox;
  std::vector<TagReading> readings;
  std::vector<WriteOutcome> writes;
  SessionStats stats;
};

Session::Session(SessionSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(settings_)) {
  for (const Tag& tag : settings_.tags) {
    if (tag.address.station >= 0) settings_.driver.perVarStation = true;
  }
  impl_->readings.resize(settings_.tags.size());
  impl_->writes.resize(settings_.tags.size());
}

Session::~Session() {
  Stop();
}

void Session::SetObserver(ExchangeObserver* observer) {
  impl_->observer = observer;
}

int Session::TagIndex(const std::string& name) const {
  for (size_t i = 0; i < settings_.tags.size(); ++i) {
    if (settings_.tags[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Session::Start(std::string* error) {
  Impl& d = *impl_;
  if (d.thread.joinable()) return true;
  if (sessionRunning.exchange(true)) {
    *error = "another session is running in this process (the driver is one instance)";
    return false;
  }
  if (!d.Prepare(error)) {
    sessionRunning = false;
    return false;
  }
  d.stats.running = true;
  d.stats.blockSize = d.link->Settings().blockSize;
  d.stats.plan = PlanName(PlansLeastTime(settings_), d.stats.blockSize, settings_.autoBlockSize);
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

bool Session::Impl::Prepare(std::string* error) {
  const std::string path =
      settings.driverPath.empty() ? DriverLibrary::DefaultPath() : settings.driverPath;
  transport = CreateTransport(settings.device, settings.line, error);
  if (!transport || !library.Load(path, error)) return false;
  if (settings.driver.relayMode && !transport->SupportsRelay()) {
    *error = transport->Describe() + " does not carry relay frames";
    return false;
  }
  std::vector<VariableRef> refs;
  for (const Tag& tag : settings.tags) refs.push_back(tag.address);
  DriverSettings driver = settings.driver;
  // The choice plans with the driver's own settings record, so the link attaches after it.
  const LinePace pace = PaceOf(settings.line, settings.turnaround);
  if (settings.driverPlan && settings.autoBlockSize && !refs.empty() &&
      !ChooseBlockSize(library.Api(), refs, pace, &driver, error)) {
    return false;
  }
  link = std::make_unique<DriverLink>(library.Api(), driver);
  link->Attach(this);
  for (const VariableRef& ref : refs) {
    if (!link->CheckAddress(ref, error) || !link->CheckRead(ref, error)) return false;
  }
  transport->SetStopSignal(&stop);
  if (observer != nullptr) {
    transport->SetEventSink([this](const std::string& text) { observer->LineEvent(text); });
  }
  if (!transport->Open(error)) return false;
  tracker =
      std::make_unique<RequestTracker>(settings.driver.perVarStation, settings.driver.relayMode);
  for (const VariableRef& ref : refs) tracker->AddVariable(ref, link->StationOf(ref));
  loop = std::make_unique<ExchangeLoop>(
      *link, *transport, *tracker, PlanCyclicReads(*link, refs, PlansLeastTime(settings), pace),
      settings.driver.relayMode);
  loop->SetObserver(observer);
  return true;
}

void Session::Stop() {
  Impl& d = *impl_;
  if (!d.thread.joinable()) return;
  d.stop.Raise();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.wake.notify_all();
  }
  d.thread.join();
  d.transport->Drain();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.stats.running = false;
  sessionRunning = false;
}

TagReading Session::Read(int tag) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (tag < 0 || static_cast<size_t>(tag) >= impl_->readings.size()) return TagReading();
  return impl_->readings[static_cast<size_t>(tag)];
}

WriteOutcome Session::LastWrite(int tag) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (tag < 0 || static_cast<size_t>(tag) >= impl_->writes.size()) return WriteOutcome();
  return impl_->writes[static_cast<size_t>(tag)];
}

SessionStats Session::Stats() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->stats;
}

bool Session::Write(int tag, double engineering, std::string* why) {
  if (tag < 0 || static_cast<size_t>(tag) >= settings_.tags.size()) {
    *why = "no such tag";
    return false;
  }
  const Tag& t = settings_.tags[static_cast<size_t>(tag)];
  const VariableRef& ref = t.address;
  double raw = 0;
  if (!t.writable) {
    *why = "tag '" + t.name + "' is not writable";
  } else if (ref.areaType == rk27::kAreaX) {
    *why = "tag '" + t.name + "': X inputs cannot be written";
  } else if (ref.count != 1) {
    *why = "tag '" + t.name + "' holds " + std::to_string(ref.count) + " values; write one";
  } else if (ToRaw(t.Raw(engineering), ref.areaType, ref.type, &raw, why)) {
    why->clear();
  } else {
    *why = "tag '" + t.name + "': " + *why;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (why->empty() && !impl_->stats.running) *why = "the session is not running";
  if (!why->empty()) return false;
  impl_->inbox.push_back({tag, true, EncodeValues(ref, {raw}, settings_.wordOrder)});
  impl_->writes[static_cast<size_t>(tag)] = {WriteState::kPending, 0, std::string()};
  impl_->wake.notify_all();
  return true;
}

bool Session::ReadOnce(int tag, std::string* why) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (tag < 0 || static_cast<size_t>(tag) >= settings_.tags.size()) {
    *why = "no such tag";
    return false;
  }
  if (!impl_->stats.running) {
    *why = "the session is not running";
    return false;
  }
  impl_->inbox.push_back({tag, false, QByteArray()});
  impl_->wake.notify_all();
  return true;
}

bool Session::Impl::WaitUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex);
  wake.wait_until(lock, until, [this] { return stop.Raised() || !inbox.empty(); });
  return !stop.Raised();
}

void Session::Impl::TakeInbox() {
  std::vector<Work> work;
  {
    std::lock_guard<std::mutex> lock(mutex);
    work.swap(inbox);
  }
  for (const Work& w : work) {
    const VariableRef& ref = settings.tags[static_cast<size_t>(w.tag)].address;
    std::vector<RequestKey> pieces;
    const int station = link->StationOf(ref);
    if (w.write) {
      if (link->QueueWrite(ref, w.data, tracker->NextWriteId(), &pieces)) {
        tracker->AddWrite(ref, station, pieces);
        writeTags.push_back(w.tag);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex);
      writes[static_cast<size_t>(w.tag)] = {WriteState::kRefused, 0,
                                            "the driver does not take the write"};
      continue;
    }
    int taken = 0;
    if (link->QueueOnce(ref, tracker->NextOnceId(), &pieces, &taken)) {
      tracker->AddOnce(ref, station, pieces, taken);
      onceTags.push_back(w.tag);
    }
  }
}

void Session::Impl::Publish() {
  const WallClock::time_point now = WallClock::now();
  std::vector<TagReading> fresh(settings.tags.size());
  for (size_t i = 0; i < settings.tags.size(); ++i) {
    const Tag& tag = settings.tags[i];
    const CyclicVariable& v = tracker->Variables()[i];
    TagReading& r = fresh[i];
    r.quality = QualityOf(v);
    r.code = v.lastCode;
    r.exception = v.exception;
    if (r.quality == Quality::kGood) r.lastGood = now;
    if (r.quality != Quality::kGood && r.quality != Quality::kStale) continue;
    r.raw = DecodeValues(tag.address, link->Values(tag.address), settings.wordOrder);
    for (double raw : r.raw) r.engineering.push_back(tag.Engineering(raw));
  }
  std::lock_guard<std::mutex> lock(mutex);
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (fresh[i].quality != Quality::kGood) fresh[i].lastGood = readings[i].lastGood;
    readings[i] = fresh[i];
  }
}

void Session::Impl::PublishOutcomes() {
  std::vector<TrackedRequest>& tracked = tracker->Writes();
  std::lock_guard<std::mutex> lock(mutex);
  for (size_t i = 0; i < tracked.size(); ++i) {
    if (tracked[i].reported || !tracked[i].Settled()) continue;
    tracked[i].reported = true;
    writes[static_cast<size_t>(writeTags[i])] = OutcomeOf(tracked[i]);
  }
  std::vector<TrackedRequest>& onces = tracker->OnceReads();
  for (size_t i = 0; i < onces.size(); ++i) {
    if (onces[i].reported || !onces[i].Settled()) continue;
    onces[i].reported = true;
    if (onces[i].Result() != Outcome::kDone) continue;
    const Tag& tag = settings.tags[static_cast<size_t>(onceTags[i])];
    TagReading& r = readings[static_cast<size_t>(onceTags[i])];
    r.quality = Quality::kGood;
    r.code = rk27::kResultAccepted;
    r.exception.clear();
    r.lastGood = WallClock::now();
    r.raw = DecodeValues(tag.address, link->Values(tag.address), settings.wordOrder);
    r.engineering.clear();
    for (double raw : r.raw) r.engineering.push_back(tag.Engineering(raw));
  }
  if (tracker->AllSettled()) {
    tracker->Forget();
    writeTags.clear();
    onceTags.clear();
  }
}

void Session::Impl::AbandonOpenWork() {
  std::vector<TrackedRequest>& tracked = tracker->Writes();
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < tracked.size(); ++i) {
      if (tracked[i].Settled()) continue;
      writes[static_cast<size_t>(writeTags[i])] = {WriteState::kGivenUp, 0,
                                                   "unconfirmed: the driver reported no outcome"};
      tracked[i].reported = true;
    }
  }
  tracker->Forget();
  writeTags.clear();
  onceTags.clear();
}

void Session::Impl::Run() {
  const auto period = settings.period;
  Clock::time_point nextPass = Clock::now();
  Clock::time_point passStart = nextPass;
  bool passOpen = false;
  int idleCalls = 0;
  int passesWithOpenWork = 0;
  quint64 reopened = 0;
  std::string error;
  while (!stop.Raised()) {
    TakeInbox();
    const Clock::time_point now = Clock::now();
    if (!passOpen && now < nextPass && tracker->AllSettled()) {
      WaitUntil(nextPass);
      continue;
    }
    if (!passOpen) {
      passOpen = true;
      passStart = now;
    }
    const StepResult step = loop->Step(&error);
    if (step == StepResult::kStopped) break;
    if (step == StepResult::kIdle) {
      if (++idleCalls >= kIdleCallsBeforeWait) {
        idleCalls = 0;
        passOpen = false;
        nextPass = now + period;
        WaitUntil(nextPass);
      }
      continue;
    }
    idleCalls = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stats.loop = loop->Stats();
      stats.reconnects = transport->Reconnects() + reopened;
      stats.lineError = step == StepResult::kLineFailed ? error : std::string();
    }
    if (step == StepResult::kLineFailed) {
      // A line that failed (an adapter unplugged) is opened afresh once per period.
      passOpen = false;
      nextPass = now + period;
      if (observer != nullptr) observer->LineEvent("line failed: " + error);
      if (!WaitUntil(nextPass)) break;
      if (!transport->Open(&error)) continue;
      ++reopened;
      if (observer != nullptr) observer->LineEvent("line opened again: " + transport->Describe());
      continue;
    }
    if (step == StepResult::kPassDone) {
      Publish();
      passOpen = false;
      nextPass = passStart + period;
      passesWithOpenWork = tracker->AllSettled() ? 0 : passesWithOpenWork + 1;
      if (passesWithOpenWork > kPassesForOpenWork) AbandonOpenWork();
    }
    PublishOutcomes();
  }
}

}  // namespace rk27host
