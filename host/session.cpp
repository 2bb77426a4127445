#include "host/session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/areas.h"
#include "host/driver_library.h"
#include "host/line_reopen.h"
#include "host/line_setup.h"
#include "host/plan_follower.h"
#include "host/read_plan.h"
#include "host/request_tracker.h"
#include "host/result_meaning.h"
#include "host/run_policy.h"
#include "host/transport.h"
#include "host/write_gate.h"
#include "wire/modbus_limits.h"

namespace rk27host {
namespace {

// The driver is one instance per process.
std::atomic<bool> sessionRunning{false};

constexpr const char* kUncertainCause =
    "a frame came where no reply was due after its last read: the value may be another "
    "request's";

Quality QualityOf(const CyclicVariable& v) {
  bool allRead = true;
  bool anyStale = false;
  bool anyUncertain = false;
  for (size_t u = 0; u < v.read.size(); ++u) {
    allRead = allRead && v.read[u];
    anyStale = anyStale || v.stale[u];
    anyUncertain = anyUncertain || v.uncertain[u];
  }
  if (anyStale) return allRead ? Quality::kStale : Quality::kGivenUp;
  if (!allRead) return Quality::kNoValue;
  return anyUncertain ? Quality::kUncertain : Quality::kGood;
}

// Why a reading is not good: its uncertainty, the failure of its last read, or else the line's
// failure since.
std::string CauseOf(const CyclicVariable& v, Quality quality, const std::string& outage) {
  if (quality == Quality::kUncertain) return kUncertainCause;
  if (quality != Quality::kStale && quality != Quality::kGivenUp) return std::string();
  if (!IsGivenUp(v.lastCode)) return outage;
  std::string cause = ResultMeaning(v.lastCode);
  if (!v.exception.empty()) cause += " (" + v.exception + ")";
  return cause;
}

bool SameReading(const TagReading& a, const TagReading& b) {
  return a.quality == b.quality && a.raw == b.raw && a.code == b.code &&
         a.exception == b.exception && a.cause == b.cause && a.lastGood == b.lastGood &&
         a.writePending == b.writePending && a.writing == b.writing;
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
    case Quality::kUncertain:
      return "uncertain";
  }
  return "?";
}

struct Session::Impl : OneShotListener, ExchangeObserver {
  using Clock = std::chrono::steady_clock;

  // A write or one-shot read handed over by a public call.
  struct Work {
    int tag;
    bool write;
    QByteArray data;
    WriteOutcome request;  // a write's, pending
    Clock::time_point accepted;
  };

  explicit Impl(const SessionSettings& s) : settings(s) {}

  // On the exchange thread, inside DataCom.
  void OneShotDone(int itemId, int status) override { tracker->Notified(itemId, status); }

  // The loop's events, passed on to the host's observer.
  void Discarded(const QByteArray& bytes) override {
    if (observer != nullptr) observer->Discarded(bytes);
  }
  void FrameSent(const VarInfo& request, const QByteArray& frame) override {
    if (observer != nullptr) observer->FrameSent(request, frame);
  }
  void ReplyReceived(const VarInfo& request, const QByteArray& reply, int expected,
                     const std::string& exception) override {
    if (observer != nullptr) observer->ReplyReceived(request, reply, expected, exception);
  }
  void Finished(const VarInfo& request, int code, WorkKind kind) override {
    if (observer != nullptr) observer->Finished(request, code, kind);
  }
  void PassDone(const PassStats& pass) override {
    if (observer != nullptr) observer->PassDone(pass);
  }
  void LineEvent(const std::string& text) override {
    if (observer != nullptr) observer->LineEvent(text);
  }

  bool Prepare(std::string* error);

  // The run, step by step, on the exchange thread.
  void Run();
  void TakeInbox();
  void QueueWrite(const Work& work);
  void ExpireWrites(Clock::time_point now);
  bool AwaitPass(Clock::time_point now);
  void AwaitLine(Clock::time_point now);
  void Took(StepResult step, Clock::time_point now);
  void Idle(Clock::time_point now);
  void LineFailed(Clock::time_point now);
  void PassEnded();
  void AbandonOpenWork();
  void CloseWrites();
  // Waits until `until`, a write's deadline, new work or the stop; false when stopped.
  bool WaitUntil(Clock::time_point until);

  // What the public calls see.
  void StartDown(const std::string& why);
  void PublishStats();
  void PublishReadings();
  // The tag's reading is reworked at the next PublishReadings; `dirty` hands it out even when it
  // reads the same (a write's outcome changed).
  void Touch(size_t tag, bool dirty);
  bool Refresh(size_t tag);
  void PublishOutcomes();
  void Report(const WriteOutcome& outcome);

  const SessionSettings& settings;
  DriverLibrary library;
  std::unique_ptr<DriverLink> link;
  std::unique_ptr<Transport> transport;
  std::unique_ptr<RequestTracker> tracker;
  std::unique_ptr<ExchangeLoop> loop;
  std::unique_ptr<PlanFollower> follower;
  ExchangeObserver* observer = nullptr;
  std::function<void(const WriteOutcome&)> writeListener;
  std::function<void(const std::vector<int>&)> changeListener;
  StopSignal stop;
  std::thread thread;

  // Owned by the exchange thread.
  PendingWrites writes;
  std::unique_ptr<WriteGate> gate;
  std::vector<int> writeIds;  // the item id of each tracked write
  std::vector<int> onceTags;  // the tag of each tracked one-shot read
  // Per tag: the reading as last worked out, the tracker's read count it reflects, why the line
  // left it stale, and whether the public copy needs it.
  struct TagView {
    TagReading reading;
    unsigned long reads = 0;
    std::string outage;
    bool dirty = false;
    // A write whose frame reached the line, until a read after it shows what the PLC holds: the
    // value read before it is no longer known to be the PLC's.
    bool awaitingReadBack = false;
    unsigned long readBackAfter = 0;  // the tag's clean reads when the write ended
    double readBackValue = 0;
  };
  std::vector<TagView> views;
  std::vector<int> touched;  // the tags PublishReadings reworks
  std::vector<bool> isTouched;
  struct Pace {
    Clock::time_point nextPass;
    Clock::time_point passStart;
    bool passOpen = false;
    int idleCalls = 0;
    int passesWithOpenWork = 0;
  } pace;
  std::unique_ptr<LineReopen> reopen;
  std::string lineError;  // the line's last failure, as the loop or an opening gave it

  // Guarded by mutex: what the public calls see and hand over.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::vector<Work> inbox;
  std::vector<TagReading> readings;
  std::vector<WriteOutcome> lastWrites;
  std::vector<std::uint64_t> latestSerial;  // per tag: the serial of its latest write
  std::uint64_t serials = 0;
  SessionStats stats;
};

Session::Session(SessionSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(settings_)) {
  for (const Tag& tag : settings_.tags) {
    if (tag.address.station >= 0) settings_.driver.perVarStation = true;
  }
  impl_->readings.resize(settings_.tags.size());
  impl_->lastWrites.resize(settings_.tags.size());
  impl_->latestSerial.resize(settings_.tags.size());
  impl_->views.resize(settings_.tags.size());
  impl_->isTouched.resize(settings_.tags.size());
}

Session::~Session() {
  Stop();
}

void Session::SetObserver(ExchangeObserver* observer) {
  impl_->observer = observer;
}

void Session::SetChangeListener(std::function<void(const std::vector<int>&)> listener) {
  impl_->changeListener = std::move(listener);
}

void Session::SetWriteListener(std::function<void(const WriteOutcome&)> listener) {
  impl_->writeListener = std::move(listener);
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
  d.stats.plan = PlanName(PlansLeastTime(settings_), d.stats.blockSize, settings_.autoBlockSize,
                          settings_.driver.relayMode);
  d.stats.turnaround = d.follower->TurnaroundText();
  d.stats.readRequests = d.loop->ReadRequests();
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

bool Session::Impl::Prepare(std::string* error) {
  const std::string path =
      settings.driverPath.empty() ? DriverLibrary::DefaultPath() : settings.driverPath;
  transport = CreateLine(settings.device, settings.line, settings.driver.relayMode, error);
  if (!transport || !library.Load(path, error)) return false;
  std::vector<VariableRef> refs;
  for (const Tag& tag : settings.tags) refs.push_back(tag.address);
  DriverSettings driver = settings.driver;
  // The choice plans with the driver's own settings record, so the link attaches after it.
  const LinePace linePace = PaceOf(settings.line, settings.turnaround);
  if (settings.driverPlan && settings.autoBlockSize && !refs.empty() &&
      !ChooseBlockSize(library.Api(), refs, linePace, &driver, error)) {
    return false;
  }
  link = std::make_unique<DriverLink>(library.Api(), driver);
  link->Attach(this);
  for (size_t i = 0; i < refs.size(); ++i) {
    if (!link->CheckAddress(refs[i], error) || !link->CheckRead(refs[i], error)) return false;
    // A broadcast draws no reply, so its "values" would be shown good without ever being read.
    if (link->StationOf(refs[i]) == rk27wire::kBroadcastStation) {
      *error = "tag '" + settings.tags[i].name +
               "': station 0 is the broadcast address and cannot be read";
      return false;
    }
  }
  Transport::EventSink events;
  if (observer != nullptr) events = [this](const std::string& text) { observer->LineEvent(text); };
  const bool opened = OpenLine(*transport, &stop, std::move(events), error);
  if (!opened && !settings.startLineDown) return false;
  reopen = std::make_unique<LineReopen>(*transport, settings.period);
  tracker =
      std::make_unique<RequestTracker>(settings.driver.perVarStation, settings.driver.relayMode);
  for (const VariableRef& ref : refs) tracker->AddVariable(ref, link->StationOf(ref));
  loop = std::make_unique<ExchangeLoop>(
      *link, *transport, *tracker, PlanCyclicReads(*link, refs, PlansLeastTime(settings), linePace),
      settings.driver.relayMode);
  follower = std::make_unique<PlanFollower>(
      refs, linePace,
      PlansLeastTime(settings) && !settings.turnaroundGiven && transport->TimesReplies());
  loop->SetObserver(this);
  gate = std::make_unique<WriteGate>(*link, *transport, *tracker, writes,
                                     [this](const std::string& text) { LineEvent(text); });
  if (!opened) StartDown(*error);
  return true;
}

// A line that is not there yet is opened as a failed one is: after the first back-off, again and
// again, while the session reports it down with the reason.
void Session::Impl::StartDown(const std::string& why) {
  reopen->Failed(Clock::now(), true);
  lineError = why;
  std::lock_guard<std::mutex> lock(mutex);
  stats.lineDown = true;
  stats.lineError = lineError;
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
  if (tag < 0 || static_cast<size_t>(tag) >= impl_->lastWrites.size()) return WriteOutcome();
  return impl_->lastWrites[static_cast<size_t>(tag)];
}

SessionStats Session::Stats() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->stats;
}

bool Session::Write(int tag, double engineering, std::string* why) {
  return Write(tag, engineering, std::string(), why);
}

bool Session::Write(int tag, double engineering, const std::string& id, std::string* why) {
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
  } else if (t.ToRaw(engineering, &raw, why)) {
    why->clear();
  } else {
    *why = "tag '" + t.name + "': " + *why;
  }
  Impl& d = *impl_;
  std::lock_guard<std::mutex> lock(d.mutex);
  if (why->empty() && !d.stats.running) *why = "the session is not running";
  if (why->empty() && d.stats.lineDown) *why = "the line is down: " + d.stats.lineError;
  if (!why->empty()) return false;
  const WriteOutcome request{WriteState::kPending, 0,          std::string(), id, tag,
                             engineering,          ++d.serials};
  d.inbox.push_back(
      {tag, true, EncodeValues(ref, {raw}, settings_.wordOrder), request, Impl::Clock::now()});
  d.lastWrites[static_cast<size_t>(tag)] = request;
  d.latestSerial[static_cast<size_t>(tag)] = request.serial;
  TagReading& reading = d.readings[static_cast<size_t>(tag)];
  reading.writePending = true;
  reading.writing = engineering;
  d.wake.notify_all();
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
  impl_->inbox.push_back({tag, false, QByteArray(), WriteOutcome(), Impl::Clock::now()});
  impl_->wake.notify_all();
  return true;
}

void Session::Impl::Run() {
  pace.nextPass = Clock::now();
  while (!stop.Raised()) {
    const Clock::time_point now = Clock::now();
    TakeInbox();
    ExpireWrites(now);
    if (reopen->Down()) {
      AwaitLine(now);
      continue;
    }
    if (AwaitPass(now)) continue;
    bool mayStep = true;
    if (gate->BeforeStep(loop->Stats().bytesOut, &mayStep)) PublishOutcomes();
    if (!mayStep) {
      WaitUntil(now + settings.period);
      continue;
    }
    const StepResult step = loop->Step(&lineError);
    gate->AfterStep(loop->Stats().bytesOut);
    if (step == StepResult::kStopped) break;
    Took(step, now);
  }
  CloseWrites();
}

bool Session::Impl::WaitUntil(Clock::time_point until) {
  until = std::min(until, writes.NextDeadline());
  std::unique_lock<std::mutex> lock(mutex);
  wake.wait_until(lock, until, [this] { return stop.Raised() || !inbox.empty(); });
  return !stop.Raised();
}

// Nothing due and nothing open: waits for the next pass. True when it waited.
bool Session::Impl::AwaitPass(Clock::time_point now) {
  if (!pace.passOpen && now < pace.nextPass && tracker->AllSettled()) {
    WaitUntil(pace.nextPass);
    return true;
  }
  if (!pace.passOpen) {
    pace.passOpen = true;
    pace.passStart = now;
  }
  return false;
}

// A line that failed (an adapter unplugged) is opened afresh once per period, and no sooner than
// the back-off of the attempts that failed before allows.
void Session::Impl::AwaitLine(Clock::time_point now) {
  if (now < reopen->DueAt()) {
    WaitUntil(reopen->DueAt());
    return;
  }
  if (reopen->Try(now, &lineError) != LineReopen::Attempt::kOpened) {
    std::lock_guard<std::mutex> lock(mutex);
    stats.lineError = lineError;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stats.lineDown = false;
    stats.lineError.clear();
  }
  PublishStats();
  LineEvent((reopen->Reopened() > 0 ? "line opened again: " : "line opened: ") +
            transport->Describe());
}

void Session::Impl::Took(StepResult step, Clock::time_point now) {
  if (step == StepResult::kIdle) {
    Idle(now);
    return;
  }
  pace.idleCalls = 0;
  if (step == StepResult::kLineFailed) {
    LineFailed(now);
    return;
  }
  PublishStats();
  PublishReadings();
  if (step == StepResult::kPassDone) PassEnded();
  PublishOutcomes();
}

void Session::Impl::Idle(Clock::time_point now) {
  if (++pace.idleCalls < kIdleCallsBeforeWait) return;
  pace.idleCalls = 0;
  pace.passOpen = false;
  pace.nextPass = now + settings.period;
  WaitUntil(pace.nextPass);
}

// Every value turns stale at once, each until its next clean read after the line is back; a
// write on the line when it failed is not sent again.
void Session::Impl::LineFailed(Clock::time_point now) {
  reopen->Failed(now);
  pace.passOpen = false;
  if (const auto lost = EndWriteInFlight(*link, writes)) Report(lost->second);
  for (size_t i = 0; i < views.size(); ++i) {
    CyclicVariable& v = tracker->Variables()[i];
    v.stale.assign(v.stale.size(), true);
    views[i].outage = "the line failed: " + lineError;
    Touch(i, false);
  }
  // The readings first: whoever sees the line down sees them bad.
  PublishReadings();
  {
    std::lock_guard<std::mutex> lock(mutex);
    stats.lineDown = true;
    stats.lineError = lineError;
  }
  PublishStats();
  LineEvent("line failed: " + lineError);
}

void Session::Impl::PassEnded() {
  if (follower->AfterPass(*link, *loop)) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stats.turnaround = follower->TurnaroundText();
      stats.readRequests = loop->ReadRequests();
      ++stats.replans;
    }
    LineEvent("read plan made again for the " + follower->TurnaroundText() + ": " +
              std::to_string(loop->ReadRequests()) + " read requests");
  }
  pace.passOpen = false;
  pace.nextPass = pace.passStart + settings.period;
  pace.passesWithOpenWork = tracker->AllSettled() ? 0 : pace.passesWithOpenWork + 1;
  if (pace.passesWithOpenWork > kPassesForOpenWork) AbandonOpenWork();
}

void Session::Impl::TakeInbox() {
  std::vector<Work> work;
  {
    std::lock_guard<std::mutex> lock(mutex);
    work.swap(inbox);
  }
  for (const Work& w : work) {
    if (w.write) {
      QueueWrite(w);
      continue;
    }
    const VariableRef& ref = settings.tags[static_cast<size_t>(w.tag)].address;
    std::vector<RequestKey> pieces;
    int taken = 0;
    if (link->QueueOnce(ref, tracker->NextOnceId(), &pieces, &taken)) {
      tracker->AddOnce(ref, link->StationOf(ref), pieces, taken);
      onceTags.push_back(w.tag);
    }
  }
  if (!work.empty()) PublishReadings();
}

void Session::Impl::QueueWrite(const Work& w) {
  const VariableRef& ref = settings.tags[static_cast<size_t>(w.tag)].address;
  const int station = link->StationOf(ref);
  const int itemId = tracker->NextWriteId();
  std::vector<RequestKey> pieces;
  Touch(static_cast<size_t>(w.tag), true);
  if (!link->QueueWrite(ref, w.data, itemId, &pieces)) {
    WriteOutcome refused = w.request;
    refused.state = WriteState::kRefused;
    refused.reason = "the driver does not take the write";
    Report(refused);
    return;
  }
  tracker->AddWrite(ref, station, pieces);
  writeIds.push_back(itemId);
  PendingWrite pending;
  pending.request = w.request;
  pending.deadline = w.accepted + settings.writeDeadline;
  pending.broadcast = station == rk27wire::kBroadcastStation;
  writes.Add(itemId, pending);
}

void Session::Impl::ExpireWrites(Clock::time_point now) {
  const std::vector<int> due = writes.DueBy(now);
  if (due.empty()) return;
  const std::string line = reopen->Down() ? "; the line is down: " + lineError : std::string();
  for (int itemId : due) Report(writes.Expire(itemId, settings.writeDeadline, line));
  PublishReadings();
}

void Session::Impl::AbandonOpenWork() {
  const std::vector<TrackedRequest>& tracked = tracker->Writes();
  for (size_t i = 0; i < tracked.size(); ++i) {
    if (!tracked[i].Settled() && writes.Holds(writeIds[i])) {
      Report(writes.Settle(writeIds[i], tracked[i]));
    }
  }
  tracker->Forget();
  writeIds.clear();
  onceTags.clear();
}

void Session::Impl::CloseWrites() {
  for (int itemId : writes.Items()) {
    Report(writes.Close(itemId, "the session stopped before it was confirmed"));
  }
}

void Session::Impl::PublishStats() {
  std::lock_guard<std::mutex> lock(mutex);
  stats.loop = loop->Stats();
  stats.reconnects = transport->Reconnects() + reopen->Reopened();
}

void Session::Impl::Touch(size_t tag, bool dirty) {
  views[tag].dirty = views[tag].dirty || dirty;
  if (isTouched[tag]) return;
  isTouched[tag] = true;
  touched.push_back(static_cast<int>(tag));
}

// Reworks the reading of each tag that the exchanges or the writes touched since, from what the
// tracker knows now, and hands out those that changed, in the order of the tags.
void Session::Impl::PublishReadings() {
  for (int i : tracker->TakeChanged()) Touch(static_cast<size_t>(i), false);
  if (settings.reworkEveryTag) {
    for (size_t i = 0; i < views.size(); ++i) Touch(i, false);
  }
  std::vector<int> changed;
  for (int i : touched) {
    isTouched[static_cast<size_t>(i)] = false;
    if (Refresh(static_cast<size_t>(i))) changed.push_back(i);
  }
  touched.clear();
  if (changed.empty()) return;
  std::sort(changed.begin(), changed.end());
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (int i : changed) readings[static_cast<size_t>(i)] = views[static_cast<size_t>(i)].reading;
  }
  if (changeListener) changeListener(changed);
}

bool Session::Impl::Refresh(size_t tag) {
  TagView& view = views[tag];
  const CyclicVariable& v = tracker->Variables()[tag];
  TagReading r = view.reading;
  r.quality = QualityOf(v);
  r.code = v.lastCode;
  r.exception = v.exception;
  // Values come from the mirror only right after a read of them: a write's frame puts its value
  // there before the PLC has it.
  if (v.cleanReads != view.reads) {
    view.reads = v.cleanReads;
    const Tag& t = settings.tags[tag];
    r.raw = DecodeValues(t.address, link->Values(t.address), settings.wordOrder);
    r.engineering.clear();
    for (double raw : r.raw) r.engineering.push_back(t.Engineering(raw));
    if (r.quality == Quality::kGood || r.quality == Quality::kUncertain) {
      r.lastGood = WallClock::now();
    }
  }
  if (r.quality == Quality::kGood || r.quality == Quality::kUncertain) view.outage.clear();
  r.cause = CauseOf(v, r.quality, view.outage);
  if (view.awaitingReadBack && v.cleanReads != view.readBackAfter) view.awaitingReadBack = false;
  const PendingWrite* pending = writes.NewestFor(static_cast<int>(tag));
  r.writePending = pending != nullptr || view.awaitingReadBack;
  r.writing = pending != nullptr      ? pending->request.value
              : view.awaitingReadBack ? view.readBackValue
                                      : 0;
  const bool changed = view.dirty || !SameReading(r, view.reading);
  view.reading = std::move(r);
  view.dirty = false;
  return changed;
}

void Session::Impl::PublishOutcomes() {
  std::vector<TrackedRequest>& tracked = tracker->Writes();
  for (size_t i = 0; i < tracked.size(); ++i) {
    if (tracked[i].reported || !tracked[i].Settled()) continue;
    tracked[i].reported = true;
    if (writes.Holds(writeIds[i])) Report(writes.Settle(writeIds[i], tracked[i]));
  }
  std::vector<TrackedRequest>& onces = tracker->OnceReads();
  for (size_t i = 0; i < onces.size(); ++i) {
    if (onces[i].reported || !onces[i].Settled()) continue;
    onces[i].reported = true;
    if (onces[i].Result() != Outcome::kDone) continue;
    // The read refreshed the tag's units as a cyclic read does.
    CyclicVariable& v = tracker->Variables()[static_cast<size_t>(onceTags[i])];
    v.read.assign(v.read.size(), true);
    v.stale.assign(v.stale.size(), false);
    v.uncertain.assign(v.uncertain.size(), false);
    v.lastCode = rk27::kResultAccepted;
    v.exception.clear();
    ++v.cleanReads;
    Touch(static_cast<size_t>(onceTags[i]), false);
  }
  PublishReadings();
  if (tracker->AllSettled()) {
    tracker->Forget();
    writeIds.clear();
    onceTags.clear();
  }
}

// The write's one result: to the listener, and as the tag's latest unless a newer write of the
// tag came after it.
void Session::Impl::Report(const WriteOutcome& outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const size_t tag = static_cast<size_t>(outcome.tag);
    if (latestSerial[tag] == outcome.serial) lastWrites[tag] = outcome;
  }
  const size_t tag = static_cast<size_t>(outcome.tag);
  if (outcome.state == WriteState::kDone || outcome.state == WriteState::kUnconfirmed) {
    TagView& view = views[tag];
    view.awaitingReadBack = true;
    view.readBackAfter = tracker->Variables()[tag].cleanReads;
    view.readBackValue = outcome.value;
  }
  Touch(tag, true);
  if (writeListener) writeListener(outcome);
}

}  // namespace rk27host
