// Serves one line: asks the driver for the next frame, sends it through the transport, hands the
// reply to DataCom and follows what each finished request served. A pass is one turn of the read
// plan: it ends when every planned request has had its turn.
#ifndef RK27HOST_EXCHANGE_LOOP_H
#define RK27HOST_EXCHANGE_LOOP_H

#include <QByteArray>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/request_tracker.h"
#include "host/transport.h"

namespace rk27host {

using Micros = std::chrono::microseconds;

struct PassFailure {
  std::string request;      // in the PLC's numbering, as "D100:4"
  std::vector<int> served;  // the tracker's cyclic variables the request covered
  int station = 0;
  int code = 0;
  std::string exception;  // the exception of the last reply, if it was one
};

struct PassStats {
  int number = 0;
  bool ok = true;
  Micros busy{0};      // from the first frame to the last reply, without the waits below
  Micros lateWait{0};  // waits for late replies inside the pass
  std::vector<PassFailure> failures;
};

struct LoopStats {
  long exchanges = 0;   // frames sent, each answered by one DataCom call
  long broadcasts = 0;  // of those, frames that expect no reply
  long accepted = 0;    // replies (and broadcasts) the driver accepted
  long retries = 0;     // failed exchanges the driver retries
  long givenUp = 0;     // failed exchanges that ended a request
  long bytesOut = 0;
  long bytesIn = 0;
  std::map<int, long> givenUpByCode;
  std::map<std::string, long> exceptions;  // by name, as "exception 2, illegal data address"
  int passes = 0;
  int failedPasses = 0;
  Micros lastPass{0};
  Micros worstPass{0};
  Micros totalPass{0};
  Micros lateWait{0};
  Micros MeanPass() const { return passes > 0 ? totalPass / passes : Micros(0); }
};

// Events on the exchange thread.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  virtual void Discarded(const QByteArray& /*bytes*/) {}
  virtual void FrameSent(const VarInfo& /*request*/, const QByteArray& /*frame*/) {}
  // `exception` names a Modbus exception reply; empty otherwise.
  virtual void ReplyReceived(const VarInfo& /*request*/, const QByteArray& /*reply*/,
                             int /*expected*/, const std::string& /*exception*/) {}
  // Every DataCom verdict: 0 retries, the others end the request.
  virtual void Finished(const VarInfo& /*request*/, int /*code*/, RequestKind /*kind*/) {}
  virtual void PassDone(const PassStats& /*pass*/) {}
  virtual void LineEvent(const std::string& /*text*/) {}
};

enum class StepResult { kExchanged, kPassDone, kIdle, kLineFailed, kStopped };

class ExchangeLoop {
 public:
  // `readRequests` is what the driver planned; the link, transport and tracker outlive the loop.
  ExchangeLoop(DriverLink& link, Transport& transport, RequestTracker& tracker, int readRequests,
               bool relay);

  void SetObserver(ExchangeObserver* observer) { observer_ = observer; }

  // One frame out and its reply in. kIdle when the driver had nothing to send; kLineFailed with
  // *error; kStopped when the transport's stop signal ended a wait.
  StepResult Step(std::string* error);

  const LoopStats& Stats() const { return stats_; }
  // The pass that the last kPassDone ended.
  const PassStats& LastPass() const { return lastPass_; }
  int ReadRequests() const { return readRequests_; }

 private:
  using Clock = std::chrono::steady_clock;

  QByteArray DiscardBefore(bool awaitLate);
  void Settle(const VarInfo& request, int code, const std::string& exception);
  void EndPass();

  DriverLink& link_;
  Transport& transport_;
  RequestTracker& tracker_;
  const int readRequests_;
  const bool relay_;
  ExchangeObserver* observer_ = nullptr;
  LoopStats stats_;
  QByteArray reply_;
  QByteArray frame_;
  std::string lastException_;  // of the request in flight
  // A reply of the current request came short or not at all, so it may still arrive.
  bool lateReplyPossible_ = false;
  // The last exchange ended its request: the next frame is another request's.
  bool requestEnded_ = true;

  // The pass under way.
  int cyclicTurns_ = 0;
  bool passStarted_ = false;
  Clock::time_point passFirstFrame_;
  Clock::time_point passLastReply_;
  PassStats pass_;
  PassStats lastPass_;
};

}  // namespace rk27host

#endif
