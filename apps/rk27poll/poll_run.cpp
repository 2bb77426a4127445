/*
 * Polls the variables pass by pass and carries the queued writes and one-shot reads through the
 * same exchanges. Setup checks the addresses, has the driver plan the reads, builds the loop,
 * follower and gate, and queues the work; it must succeed before Run, which uses them unchecked.
 * Run takes one step at a time, while Finished is called back as requests end. tracker_ knows how
 * far each request has come, and writes_ keeps the deadlines of the writes. A lost line goes to
 * RideThrough, and ExitStatus judges the whole run at the end.
 */
#include "rk27poll/poll_run.h"

#include <algorithm>
#include <chrono>

#include "host/read_plan.h"
#include "host/run_policy.h"
#include "host/value_codec.h"

namespace rk27poll {
namespace {

using Clock = std::chrono::steady_clock;

// Per value from per unit: a value is read when all its units are, stale when one is.
void PerValue(const rk27host::VariableRef& ref, const std::vector<bool>& units, bool needAll,
              std::vector<bool>* values) {
  const int per = rk27host::UnitsPerValue(ref.areaType, ref.type);
  // Starts from the value that leaves the fold unchanged: true when all units must agree, false
  // when one is enough.
  values->assign(static_cast<size_t>(ref.count), needAll);
  for (int i = 0; i < ref.count; ++i) {
    for (int u = 0; u < per; ++u) {
      // Units lie value after value: with 2 units per value, value 3 takes flags 6 and 7. The
      // flags must therefore cover count times per units.
      const bool flag = units[static_cast<size_t>(i * per + u)];
      (*values)[static_cast<size_t>(i)] = needAll ? (*values)[static_cast<size_t>(i)] && flag
                                                  : (*values)[static_cast<size_t>(i)] || flag;
    }
  }
}

}  // namespace

// The exchange loop is not built here, because it needs the number of read requests, known only
// once Setup has had them planned.
PollRun::PollRun(const rk27host::DriverApi& api, rk27host::Transport& transport, Report& report,
                 const PollOptions& options)
    : transport_(transport),
      report_(report),
      options_(options),
      link_(api, options.driver),
      tracker_(options.driver.perVarStation, options.driver.relayMode),
      reopen_(transport, options.period, options.reconnect) {}

bool PollRun::Setup(std::string* error) {
  link_.Attach(this);
  std::vector<rk27host::VariableRef> refs;
  for (const PollItem& v : options_.variables) refs.push_back(v.ref);
  for (const PollItem& v : options_.once) refs.push_back(v.ref);
  for (const WriteItem& w : options_.writes) refs.push_back(w.target.ref);
  for (size_t i = 0; i < refs.size(); ++i) {
    // The list holds polled variables, one-shot reads and writes in that order, so the index tells
    // them apart. With 3 variables, 2 one-shot reads and 1 write, indexes 0 to 4 are also checked
    // for reading, and index 5 only for its address.
    const bool read = i < options_.variables.size() + options_.once.size();
    if (!link_.CheckAddress(refs[i], error) || (read && !link_.CheckRead(refs[i], error))) {
      return false;
    }
  }
  // Cuts the list back to the polled variables, the only ones to be planned cyclically. The
  // tracker gets them in the order of options_.variables, and CyclicValues pairs the two lists by
  // index.
  refs.resize(options_.variables.size());
  for (const rk27host::VariableRef& ref : refs) tracker_.AddVariable(ref, link_.StationOf(ref));
  const rk27host::LinePace pace = rk27host::PaceOf(options_.line, options_.turnaround);
  const bool leastTime = rk27host::PlansLeastTime(options_);
  const int planned = rk27host::PlanCyclicReads(link_, refs, leastTime, pace);
  // The last argument is true only for a least-time plan whose turnaround was not given by the
  // user, on a transport that times replies.
  follower_ = std::make_unique<rk27host::PlanFollower>(
      refs, pace, leastTime && !options_.turnaroundGiven && transport_.TimesReplies());
  report_.PlanAssumes(follower_->TurnaroundText());
  // Without polled variables a plan of no requests is no error: the run then consists of writes
  // and one-shot reads alone.
  if (!refs.empty() && planned <= 0) {
    *error = "the driver planned no read request for the variables";
    return false;
  }
  loop_ = std::make_unique<rk27host::ExchangeLoop>(link_, transport_, tracker_, planned,
                                                   options_.driver.relayMode);
  loop_->SetObserver(this);
  gate_ = std::make_unique<rk27host::WriteGate>(
      link_, transport_, tracker_, writes_,
      [this](const std::string& text) { report_.LineEvent(text); });
  writeResults_.resize(options_.writes.size());
  // Writes go first: the driver drops new writes while its one-shot list is long.
  for (const WriteItem& w : options_.writes) {
    if (!QueueWrite(w, error)) return false;
  }
  for (const PollItem& o : options_.once) {
    if (!QueueOnce(o, error)) return false;
  }
  return true;
}

// The tracker's writes, writeIds_, writeResults_ and options_.writes share one index per write.
// Setup must therefore queue the writes in list order, and a refused write returns before anything
// is added.
bool PollRun::QueueWrite(const WriteItem& write, std::string* error) {
  const rk27host::VariableRef& ref = write.target.ref;
  std::vector<rk27host::RequestKey> pieces;
  const QByteArray data = rk27host::EncodeValues(ref, write.raw, options_.wordOrder);
  const int itemId = tracker_.NextWriteId();
  if (!link_.QueueWrite(ref, data, itemId, &pieces)) {
    *error = "'" + write.target.text + "': the driver does not take the write";
    return false;
  }
  const int station = link_.StationOf(ref);
  tracker_.AddWrite(ref, station, pieces);
  rk27host::PendingWrite pending;
  pending.request.state = rk27host::WriteState::kPending;
  pending.request.id = write.target.text;
  pending.request.tag = write.target.tag;
  // Counts from 1: the list is still empty for the first write, so this must come before the
  // push_back below.
  pending.request.serial = writeIds_.size() + 1;
  // The time runs from queuing, not from the first frame sent, so waiting behind other work uses
  // it up too.
  pending.deadline = std::chrono::steady_clock::now() + options_.writeDeadline;
  // In Modbus no station answers a broadcast, so such a write cannot be confirmed by a reply and
  // is marked here.
  pending.broadcast = station == rk27wire::kBroadcastStation;
  writes_.Add(itemId, pending);
  writeIds_.push_back(itemId);
  return true;
}

bool PollRun::QueueOnce(const PollItem& once, std::string* error) {
  std::vector<rk27host::RequestKey> pieces;
  int taken = 0;
  if (!link_.QueueOnce(once.ref, tracker_.NextOnceId(), &pieces, &taken)) {
    *error = "'" + once.text + "': the driver does not take the one-shot read";
    return false;
  }
  tracker_.AddOnce(once.ref, link_.StationOf(once.ref), pieces, taken);
  // A list that took only part, say 3 of 5 pieces, is a warning and not a failure. The tracker has
  // been given both the pieces and the number taken.
  if (taken < static_cast<int>(pieces.size())) {
    report_.Warning("'" + once.text + "': the driver's one-shot list is full; part was dropped");
  }
  return true;
}

int PollRun::Run(const rk27host::StopSignal& stop) {
  stop_ = &stop;
  int idleCalls = 0;
  // Counts the passes completed after the requested ones, while writes or one-shot reads are still
  // open.
  int extraPasses = 0;
  std::string error;
  while (!Done()) {
    if (stop.Raised()) {
      interrupted_ = true;
      break;
    }
    // Deadlines are looked at once per turn, so a write may end later than its deadline by an
    // exchange or a period wait.
    ExpireWrites();
    bool mayStep = true;
    // The gate is given the count of bytes sent before and after the step, so these two calls must
    // enclose Step. A refusal ends the run as stalled, which gives a failing exit status.
    gate_->BeforeStep(loop_->Stats().bytesOut, &mayStep);
    if (!mayStep) {
      stalled_ = true;
      break;
    }
    const rk27host::StepResult step = loop_->Step(&error);
    gate_->AfterStep(loop_->Stats().bytesOut);
    if (step == rk27host::StepResult::kIdle) {
      // Only idle calls in a row count, since any other result sets the counter back to 0. Done
      // was false at the top of this turn, so work is still open here.
      if (++idleCalls < rk27host::kIdleCallsBeforeWait) continue;
      report_.Warning("the driver sends nothing more, but work is still open");
      stalled_ = true;
      break;
    }
    idleCalls = 0;
    if (step == rk27host::StepResult::kStopped) {
      interrupted_ = true;
      break;
    }
    if (step == rk27host::StepResult::kLineFailed) {
      if (RideThrough(error)) continue;
      lineFailed_ = true;
      break;
    }
    // Runs after each step that did not end or interrupt the run, so an outcome is told once it is
    // known and before the values of the pass.
    ReportSettled(false);
    if (step != rk27host::StepResult::kPassDone) continue;
    // Tested before PassEnded counts this pass, so the pass that fills the requested number is not
    // an extra one. With --cycles 2 and both passes shown, the third is the first extra.
    if (PassesDone() && ++extraPasses > rk27host::kPassesForOpenWork) {
      report_.Warning("writes or one-shot reads still unconfirmed after " +
                      std::to_string(rk27host::kPassesForOpenWork) + " more passes");
      stalled_ = true;
      break;
    }
    PassEnded();
    if (follower_->AfterPass(link_, *loop_)) report_.Replanned(loop_->ReadRequests(), *follower_);
  }
  // Whatever was not reported yet gets its outcome now, settled or not, so no write or one-shot
  // read ends without a report.
  ReportSettled(true);
  return ExitStatus();
}

// Returns true when the run loop should go on, either on an open line or to notice a stop, and
// false when the run must end with the line lost.
bool PollRun::RideThrough(const std::string& error) {
  if (options_.reconnect == 0) {
    report_.Warning(error);
    return false;
  }
  reopen_.Failed(Clock::now());
  lineError_ = error;
  // The write that was under way ends with the line. It is marked as reported, so that neither its
  // deadline nor ReportSettled tells it a second time. Other writes stay open and may still go out
  // after the line is back.
  if (const auto lost = rk27host::EndWriteInFlight(link_, writes_)) {
    const size_t i = WriteIndex(lost->first);
    tracker_.Writes()[i].reported = true;
    ReportWrite(i, lost->second);
  }
  // Every value stays stale until its next clean read on the line opened again.
  for (rk27host::CyclicVariable& v : tracker_.Variables()) v.stale.assign(v.stale.size(), true);
  report_.LineState(false, error, CyclicValues());
  std::string why, shown;
  while (reopen_.Down()) {
    ExpireWrites();
    // Wakes for whichever comes first. With an attempt due in 5 s and a write deadline in 2 s, it
    // sleeps 2 s, expires the write at the top of the loop and then sleeps the remaining 3 s.
    const Clock::time_point until = std::min(reopen_.DueAt(), writes_.NextDeadline());
    // A stop ends the wait, and the run loop sees it.
    if (!stop_->SleepFor(std::chrono::duration_cast<rk27host::Micros>(until - Clock::now()))) {
      return true;
    }
    // Woken for a write's deadline only; the attempt is not due yet.
    if (Clock::now() < reopen_.DueAt()) continue;
    switch (reopen_.Try(Clock::now(), &why)) {
      case rk27host::LineReopen::Attempt::kOpened:
        report_.LineState(true, transport_.Describe(), {});
        break;
      case rk27host::LineReopen::Attempt::kFailed:
        // Each cause once, not once per attempt.
        if (why != shown) report_.LineEvent(why);
        shown = why;
        break;
      case rk27host::LineReopen::Attempt::kGaveUp:
        report_.Warning(why);
        return false;
    }
  }
  return true;
}

std::vector<ItemValues> PollRun::CyclicValues() const {
  std::vector<ItemValues> items;
  for (size_t i = 0; i < options_.variables.size(); ++i) {
    const rk27host::CyclicVariable& v = tracker_.Variables()[i];
    items.push_back(ValuesOf(options_.variables[i], v.station, {v.read, v.stale, v.uncertain}));
  }
  return items;
}

void PollRun::Finished(const VarInfo& request, int code, rk27host::WorkKind kind) {
  // One cyclic read that ends while a write is unsettled marks the whole pass, and the mark stays
  // until PassEnded clears it.
  if (kind == rk27host::WorkKind::kCyclic) {
    for (const rk27host::TrackedRequest& write : tracker_.Writes()) {
      readDuringWrite_ = readDuringWrite_ || !write.Settled();
    }
  }
  report_.Finished(request, code, kind);
}

void PollRun::PassEnded() {
  const rk27host::PassStats& pass = loop_->LastPass();
  // Keeps the failures of the first failed pass only; 0 means that none has failed so far.
  if (!pass.ok && firstFailedPass_ == 0) {
    firstFailedPass_ = pass.number;
    firstFailures_ = pass.failures;
  }
  // Its values may predate a write that the next pass shows.
  if (!readDuringWrite_) {
    // A pass held back is not counted either: --cycles 5 with one such pass takes six passes.
    report_.Pass(pass, CyclicValues());
    ++printedPasses_;
  }
  readDuringWrite_ = false;
  // No wait after the last requested pass, nor between the extra passes that finish open work.
  if (options_.cycles > 0 && printedPasses_ >= options_.cycles) return;
  // The period runs from the start of the pass; the pass time excludes the late-reply waits.
  const auto spent = pass.busy + pass.lateWait;
  // With a period of 1000 ms, 300 ms busy and 50 ms of late waits, 650 ms are left. A pass longer
  // than the period is followed by the next one at once.
  const auto left = options_.period - spent;
  if (left.count() <= 0) return;
  const Clock::time_point start = Clock::now();
  stop_->SleepFor(left);
  // Measures the time really slept, since a stop can cut the wait short.
  periodWait_ += std::chrono::duration_cast<rk27host::Micros>(Clock::now() - start);
}

ItemValues PollRun::ValuesOf(const PollItem& item, int station, const UnitFlags& units) const {
  ItemValues values;
  // Points at the caller's item instead of copying it, so the item must outlive the result. The
  // callers pass elements of options_.
  values.item = &item;
  values.station = station;
  values.raw = rk27host::DecodeValues(item.ref, link_.Values(item.ref), options_.wordOrder);
  PerValue(item.ref, units.read, true, &values.read);
  PerValue(item.ref, units.stale, false, &values.stale);
  PerValue(item.ref, units.uncertain, false, &values.uncertain);
  return values;
}

void PollRun::ExpireWrites() {
  for (int itemId : writes_.DueBy(std::chrono::steady_clock::now())) {
    const size_t i = WriteIndex(itemId);
    tracker_.Writes()[i].reported = true;
    // Its last exchange was counted a retry, but the write ends here.
    if (writes_.Sent(itemId)) ++withdrawnSent_[tracker_.Writes()[i].station];
    // RideThrough calls this too while the line is down, and the reason for the loss is then
    // handed on with the expiry.
    const std::string line = reopen_.Down() ? "; the line is down: " + lineError_ : std::string();
    ReportWrite(i, writes_.Expire(itemId, options_.writeDeadline, line));
  }
}

size_t PollRun::WriteIndex(int itemId) const {
  // An unknown id would give the size of the list, which callers use as an index, so ids must come
  // from QueueWrite.
  return static_cast<size_t>(std::find(writeIds_.begin(), writeIds_.end(), itemId) -
                             writeIds_.begin());
}

void PollRun::ReportWrite(size_t write, const rk27host::WriteOutcome& outcome) {
  // Kept for ExitStatus, which fails the run if one write did not succeed.
  writeResults_[write] = outcome;
  report_.Write(outcome, options_.writes[write], tracker_.Writes()[write].station);
}

void PollRun::ReportSettled(bool final) {
  std::vector<rk27host::TrackedRequest>& writes = tracker_.Writes();
  for (size_t i = 0; i < writes.size(); ++i) {
    if (writes[i].reported || !(final || writes[i].Settled())) continue;
    writes[i].reported = true;
    ReportWrite(i, writes_.Settle(writeIds_[i], writes[i]));
  }
  std::vector<rk27host::TrackedRequest>& once = tracker_.OnceReads();
  for (size_t i = 0; i < once.size(); ++i) {
    if (once[i].reported || !(final || once[i].Settled())) continue;
    once[i].reported = true;
    // A one-shot read counts as a whole: unless its result is done, all its units are shown as
    // unread, including those of pieces that did arrive.
    const bool done = once[i].Result() == rk27host::Outcome::kDone;
    const std::vector<bool> units(static_cast<size_t>(once[i].ref.Units()), done);
    const std::vector<bool> clear(units.size(), false);
    report_.Once(once[i], ValuesOf(options_.once[i], once[i].station, {units, clear, clear}));
  }
}

bool PollRun::PassesDone() const {
  // With no read requests the passes are done from the start. With cycles at 0 and something to
  // poll they are not done at all, and only a stop or a failure ends the run.
  return loop_->ReadRequests() == 0 || (options_.cycles > 0 && printedPasses_ >= options_.cycles);
}

bool PollRun::Done() const {
  return PassesDone() && tracker_.AllSettled();
}

int PollRun::ExitStatus() const {
  // A lost line outranks the other results and has its own status.
  if (lineFailed_) return kExitSetup;
  const rk27host::LoopStats& stats = loop_->Stats();
  if (stalled_ || stats.failedPasses > 0) return kExitFailed;
  // Polling without one complete pass is a failure even after an interrupt, while too few shown
  // passes are excused by one.
  if (loop_->ReadRequests() > 0 && stats.passes == 0) return kExitFailed;
  if (options_.cycles > 0 && loop_->ReadRequests() > 0 && printedPasses_ < options_.cycles &&
      !interrupted_) {
    return kExitFailed;
  }
  for (const rk27host::WriteOutcome& outcome : writeResults_) {
    if (!rk27host::Succeeded(outcome)) return kExitFailed;
  }
  for (const rk27host::TrackedRequest& r : tracker_.OnceReads()) {
    if (r.Result() != rk27host::Outcome::kDone) return kExitFailed;
  }
  return 0;
}

}  // namespace rk27poll
