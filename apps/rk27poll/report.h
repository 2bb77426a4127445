// What rk27poll reports: the values after each pass, the outcome of writes and one-shot reads and
// the summary, handed to the output the command line asks for (tables, JSON lines or CSV rows);
// and, as an observer of the exchange loop, the frame trace in the PLC's numbering and the
// checks refused replies failed, per station.
#ifndef RK27POLL_REPORT_H
#define RK27POLL_REPORT_H

#include <QByteArray>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/plan_follower.h"
#include "rk27poll/output.h"

namespace rk27poll {

class Report : public rk27host::ExchangeObserver {
 public:
  explicit Report(const PollOptions& options);

  // What the plan polled assumes of the stations' turnaround, for the start line and summary.
  void PlanAssumes(const std::string& turnaround) { plan_.turnaround = turnaround; }
  void Started(const std::string& line, int readRequests);
  // The read plan was made again for the stations' measured turnaround.
  void Replanned(int readRequests, const rk27host::PlanFollower& follower);
  void Pass(const rk27host::PassStats& pass, const std::vector<ItemValues>& items);
  void Once(const rk27host::TrackedRequest& once, const ItemValues& values);
  void Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station);
  void Summary(const RunSummary& summary);
  void Warning(const std::string& text);
  // The line was lost, with the reason and the values as they stand (stale), or is open again
  // (`text` names it, and `items` is empty).
  void LineState(bool up, const std::string& text, const std::vector<ItemValues>& items);
  // The trace of a probe (-v): its frame, then what came back and any check it failed.
  void ProbeSent(int station, const QByteArray& frame) const;
  void ProbeReply(const QByteArray& reply, const std::string& fault) const;
  void StationProbed(const StationProbe& probe);
  void ScanDone(const ScanSummary& summary);

  void Discarded(const QByteArray& bytes) override;
  void FrameSent(const VarInfo& request, const QByteArray& frame) override;
  void ReplyReceived(const VarInfo& request, const QByteArray& reply, int expected,
                     const std::string& exception) override;
  void Finished(const VarInfo& request, int code, rk27host::WorkKind kind) override;
  void LineEvent(const std::string& text) override;

 private:
  // PlanName of the plan polled.
  std::string PlanText() const;
  std::string FailureText(const rk27host::PassFailure& failure) const;
  std::vector<std::string> FailureTexts(const std::vector<rk27host::PassFailure>& failures) const;

  // Why the reply just taken was refused, from its bytes; empty when it was sound.
  std::string FaultOfLastReply(int code) const;

  const PollOptions& options_;
  std::unique_ptr<Output> output_;
  PlanInUse plan_;
  // The exchange under way, for naming the check a refused reply failed.
  QByteArray lastFrame_;
  QByteArray lastReply_;
  // The last refused reply's cause per station and request ("3 D100:4"), for the failures.
  std::map<std::string, std::string> lastFault_;
  std::map<std::string, long> faults_;  // refused replies by cause
  long framingFaults_ = 0;
  StationStats stations_;
};

}  // namespace rk27poll

#endif
