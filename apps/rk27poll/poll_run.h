// One rk27poll run on the host layer: hands the driver the work, serves the line pass by pass
// at the period, reports values and outcomes as they settle, and ends on the passes asked for,
// on a stop signal or on a line failure.
#ifndef RK27POLL_POLL_RUN_H
#define RK27POLL_POLL_RUN_H

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/exchange_loop.h"
#include "host/line_reopen.h"
#include "host/pending_writes.h"
#include "host/plan_follower.h"
#include "host/request_tracker.h"
#include "host/stop_signal.h"
#include "host/transport.h"
#include "host/write_gate.h"
#include "rk27poll/options.h"
#include "rk27poll/report.h"

namespace rk27poll {

inline constexpr int kExitFailed = 1;
inline constexpr int kExitSetup = 3;

// A pass is printed only when none of its reads ran while a write was still open, so that each
// write shows in the next pass printed; the passes asked for count the printed ones.
class PollRun : private rk27host::OneShotListener, private rk27host::ExchangeObserver {
 public:
  // A write without a result `options.writeDeadline` after the set-up is given up (or left
  // unconfirmed once its frame went out), and never sent after that.
  PollRun(const rk27host::DriverApi& api, rk27host::Transport& transport, Report& report,
          const PollOptions& options);

  // Set-up in the runtime's order: settings, callback, local registers, the cyclic plan, then
  // the writes and one-shot reads. False when the driver refuses part of the work.
  bool Setup(std::string* error);

  // Exchanges until the passes asked for are done and every write and one-shot read has an
  // outcome, or until `stop`. Returns the exit status.
  int Run(const rk27host::StopSignal& stop);

  const rk27host::LoopStats& Stats() const { return loop_->Stats(); }
  int ReadRequests() const { return loop_->ReadRequests(); }
  bool Interrupted() const { return interrupted_; }
  // Per station: writes withdrawn at their deadline after their frame went out.
  const std::map<int, long>& WithdrawnSent() const { return withdrawnSent_; }
  // Times a lost line was opened again (--reconnect).
  quint64 Reopened() const { return reopen_.Reopened(); }
  const std::vector<rk27host::PassFailure>& FirstFailures() const { return firstFailures_; }
  int FirstFailedPass() const { return firstFailedPass_; }
  // Time spent between passes, waiting for the period.
  rk27host::Micros PeriodWait() const { return periodWait_; }

 private:
  void OneShotDone(int itemId, int status) override { tracker_.Notified(itemId, status); }
  // The loop's events, passed on to the report.
  void Discarded(const QByteArray& bytes) override { report_.Discarded(bytes); }
  void FrameSent(const VarInfo& request, const QByteArray& frame) override {
    report_.FrameSent(request, frame);
  }
  void ReplyReceived(const VarInfo& request, const QByteArray& reply, int expected,
                     const std::string& exception) override {
    report_.ReplyReceived(request, reply, expected, exception);
  }
  void Finished(const VarInfo& request, int code, rk27host::WorkKind kind) override;
  void PassDone(const rk27host::PassStats& pass) override { report_.PassDone(pass); }
  void LineEvent(const std::string& text) override { report_.LineEvent(text); }
  bool QueueWrite(const WriteItem& write, std::string* error);
  bool QueueOnce(const PollItem& once, std::string* error);
  void PassEnded();
  // The line failed: with --reconnect the values turn stale and the line is opened again. False
  // when the run ends here.
  bool RideThrough(const std::string& error);
  std::vector<ItemValues> CyclicValues() const;
  void ExpireWrites();
  size_t WriteIndex(int itemId) const;
  void ReportSettled(bool final);
  void ReportWrite(size_t write, const rk27host::WriteOutcome& outcome);
  // Per unit: read at least once, last read failed, last read perhaps another request's reply.
  struct UnitFlags {
    const std::vector<bool>& read;
    const std::vector<bool>& stale;
    const std::vector<bool>& uncertain;
  };
  ItemValues ValuesOf(const PollItem& item, int station, const UnitFlags& units) const;
  bool PassesDone() const;
  bool Done() const;
  int ExitStatus() const;

  rk27host::Transport& transport_;
  Report& report_;
  const PollOptions& options_;
  rk27host::DriverLink link_;
  rk27host::RequestTracker tracker_;
  std::unique_ptr<rk27host::ExchangeLoop> loop_;
  std::unique_ptr<rk27host::PlanFollower> follower_;
  rk27host::PendingWrites writes_;
  std::unique_ptr<rk27host::WriteGate> gate_;
  rk27host::LineReopen reopen_;
  std::string lineError_;                             // why the line was lost last
  std::vector<int> writeIds_;                         // the item id of each of the options' writes
  std::vector<rk27host::WriteOutcome> writeResults_;  // each write's, once reported
  const rk27host::StopSignal* stop_ = nullptr;
  bool lineFailed_ = false;
  bool interrupted_ = false;
  bool stalled_ = false;
  bool readDuringWrite_ = false;  // a read of the pass under way ran while a write was open
  int printedPasses_ = 0;
  std::map<int, long> withdrawnSent_;
  std::vector<rk27host::PassFailure> firstFailures_;
  int firstFailedPass_ = 0;
  rk27host::Micros periodWait_{0};
};

}  // namespace rk27poll

#endif
