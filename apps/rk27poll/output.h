// What rk27poll tells, apart from how: the values of each pass, the outcomes of writes and
// one-shot reads, the summary and the stations a scan found. Tables, JSON lines and CSV rows
// each implement it.
#ifndef RK27POLL_OUTPUT_H
#define RK27POLL_OUTPUT_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/exchange_loop.h"
#include "host/pending_writes.h"
#include "host/request_tracker.h"
#include "rk27poll/options.h"
#include "rk27poll/station_stats.h"
#include "simulator/simulated_plc.h"

namespace rk27poll {

// Garbled replies seen this often point at the line's settings rather than one bad frame.
inline constexpr int kRepeatedFraming = 2;
inline constexpr const char* kFramingHint =
    "replies keep failing their CRC or framing: check the baud rate, parity and stop bits "
    "(-b, -P, -s)";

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
  // Per station: writes withdrawn at their deadline after their frame went out, whose last
  // exchange the loop counted a retry; the summary counts it given up.
  std::map<int, long> withdrawnSent;
  int exitStatus = 0;
};

// The read plan polled: its name (PlanName), its requests and what it assumes of the stations'
// turnaround.
struct PlanInUse {
  std::string name;
  int readRequests = 0;
  std::string turnaround;            // PlanFollower::TurnaroundText
  std::map<int, double> measuredMs;  // by station, once measured
};

// What the exchanges showed beyond the loop's counts, for the summary.
struct Diagnosis {
  PlanInUse plan;
  const std::map<std::string, long>* invalid;  // refused replies by cause
  bool framingHint = false;                    // kFramingHint applies
  const StationStats* stations = nullptr;
  std::vector<std::string> firstFailures;  // of the first failed pass, as texts
  // Every request sent is answered, retried, given up or cut off by a stop or a lost line.
  long requests = 0;
  long cutOff = 0;
  long errors = 0;  // exchanges without an accepted reply
  double lossPercent = 0;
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

class Output {
 public:
  virtual ~Output() = default;
  virtual void Started(const std::string& line, const PlanInUse& plan) = 0;
  // The read plan was made again for the stations' measured turnaround.
  virtual void Replanned(const PlanInUse& plan) = 0;
  // `failures` names what failed in the pass, one text each.
  virtual void Pass(const rk27host::PassStats& pass, const std::vector<std::string>& failures,
                    const std::vector<ItemValues>& items) = 0;
  virtual void Once(const rk27host::TrackedRequest& once, const ItemValues& values) = 0;
  virtual void Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) = 0;
  virtual void Summary(const RunSummary& summary, const Diagnosis& diagnosis) = 0;
  // The line was lost, with the reason and the values as they stand (stale), or is open again
  // (`text` names it, and `items` is empty).
  virtual void LineState(bool up, const std::string& text,
                         const std::vector<ItemValues>& items) = 0;
  virtual void StationProbed(const StationProbe& probe) = 0;
  virtual void ScanDone(const ScanSummary& summary) = 0;
};

// The output --json, --csv or --watch asks for, tables by default.
std::unique_ptr<Output> MakeOutput(const PollOptions& options);

}  // namespace rk27poll

#endif
