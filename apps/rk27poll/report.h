// What rk27poll prints: the values after each pass, the outcome of writes and one-shot reads and
// the summary, as tables or JSON lines (QJsonDocument, each event with its time); and, as an
// observer of the exchange loop, the frame trace in the PLC's numbering.
#ifndef RK27POLL_REPORT_H
#define RK27POLL_REPORT_H

#include <QByteArray>
#include <QJsonObject>
#include <map>
#include <string>
#include <vector>

#include "host/exchange_loop.h"
#include "host/pending_writes.h"
#include "host/plan_follower.h"
#include "host/request_tracker.h"
#include "rk27poll/options.h"
#include "rk27poll/station_stats.h"
#include "simulator/simulated_plc.h"

namespace rk27poll {

// The values of one polled or once-read item; per value whether it was ever read, whether its
// last read failed, and whether that read may have taken another request's reply.
struct ItemValues {
  const PollItem* item = nullptr;
  int station = 0;
  std::vector<double> raw;
  std::vector<bool> read;
  std::vector<bool> stale;
  std::vector<bool> uncertain;
};

struct RunSummary {
  std::string line;                   // the transport's description
  unsigned long long reconnects = 0;  // of a network transport, after lost connections
  const rk27host::LoopStats* stats = nullptr;
  const rk27sim::SimCounters* sim = nullptr;    // with the device sim
  std::vector<rk27host::PassFailure> failures;  // of the first failed pass
  int failedPassNumber = 0;
  rk27host::Micros periodWait{0};
  bool interrupted = false;
  int exitStatus = 0;
};

// What one station did with the probe of --scan.
struct StationProbe {
  int station = 0;
  bool answered = false;  // a sound reply: data or an exception
  double ms = 0;          // from the probe sent to the reply in, or to the timeout
  std::string exception;  // "exception 2, illegal data address"
  std::string fault;      // bytes came but failed a check: which one
};

struct ScanSummary {
  std::string line;
  int probed = 0;
  std::vector<int> answered;
  int framingFaults = 0;  // replies garbled as a line at the wrong settings garbles them
  double seconds = 0;
  bool interrupted = false;
  std::string lineError;  // the line failed: the scan ended there
};

class Report : public rk27host::ExchangeObserver {
 public:
  explicit Report(const PollOptions& options) : options_(options) {}

  // What the plan polled assumes of the stations' turnaround, for the start line and summary.
  void PlanAssumes(const std::string& turnaround) { turnaround_ = turnaround; }
  void Started(const std::string& line, int readRequests);
  // The read plan was made again for the stations' measured turnaround.
  void Replanned(int readRequests, const rk27host::PlanFollower& follower);
  void Pass(const rk27host::PassStats& pass, const std::vector<ItemValues>& items);
  void Once(const rk27host::TrackedRequest& once, const ItemValues& values);
  void Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station);
  void Summary(const RunSummary& summary);
  void Warning(const std::string& text);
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
  std::string Label(const ItemValues& values, int i) const;
  std::string FailureText(const rk27host::PassFailure& failure) const;
  void ValueLines(const ItemValues& values);
  QJsonObject ItemJson(const ItemValues& values) const;
  void Emit(QJsonObject event) const;

  // Why the reply just taken was refused, from its bytes; empty when it was sound.
  std::string FaultOfLastReply(int code) const;

  const PollOptions& options_;
  std::string turnaround_;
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
