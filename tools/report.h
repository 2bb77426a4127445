// What rk27poll prints: the values after each pass, the outcome of writes and one-shot reads,
// the summary and loss statistics, as tables or JSON lines; and the frame trace.
#ifndef RK27POLL_REPORT_H
#define RK27POLL_REPORT_H

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/records.h"
#include "sim/simulated_plc.h"
#include "tools/request_tracker.h"

namespace rk27poll {

struct PollStats {
  int passes = 0;
  int failedPasses = 0;  // passes in which a cyclic read was given up
  long exchanges = 0;    // frames sent, each answered by one DataCom call
  long accepted = 0;     // replies the driver accepted
  long retries = 0;      // failed exchanges that the driver retries
  long givenUp = 0;      // failed exchanges that ended a request
  long bytesOut = 0;
  long bytesIn = 0;
  double passMs = 0;  // time spent in passes, without the pauses between them
};

// The meaning of a result code, as "no reply" or "accepted on another link".
std::string ResultMeaning(int code);

class Report {
 public:
  Report(bool json, bool trace, bool perVarStation)
      : json_(json), trace_(trace), perVarStation_(perVarStation) {}

  void Started(const std::string& device, const std::string& lineText, int readRequests);
  void Pass(int number, bool ok, double ms, const std::vector<CyclicVariable>& variables);
  void Once(const TrackedRequest& once, const std::vector<uint32_t>& values);
  void Write(const TrackedRequest& write);
  void Summary(const std::string& device, const PollStats& stats, const rk27sim::SimCounters* sim,
               int exitStatus);
  void Warning(const std::string& text);

  bool Tracing() const { return trace_; }
  void TraceDiscarded(const QByteArray& bytes);
  void TraceOut(const VarInfo& request, const char* bytes, int length);
  void TraceIn(const QByteArray& reply, int expected);
  void TraceResult(int code);

 private:
  std::string UnitLabel(int station, int areaType, int index) const;
  void ValueLines(int station, int areaType, int index, const std::vector<uint32_t>& values,
                  const std::vector<bool>* stale);

  bool json_;
  bool trace_;
  bool perVarStation_;
};

}  // namespace rk27poll

#endif
