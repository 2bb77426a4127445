// Serves one line: asks the driver for the next frame, sends it through the transport, hands the
// reply to DataCom and follows what each finished request served. A pass is one turn of the read
// plan: it ends when every planned request has had its turn.
//
// An RTU reply names no request, so a reply that comes late or twice would be taken for the
// answer to the next frame. After a timeout the next frame (a retry as well) goes out only once
// the reply that missed it has come or the line has stayed silent for the late window, so the
// device never holds two requests; once the owed reply has come the line shows it is done and
// the wait ends there. After every reply the loop listens for as long as a copy of it could
// begin. A frame that comes where no reply was due makes the read answered just before it
// uncertain (in the tracker) until it is read again cleanly.
//
// Listening that long after every reply would cost each exchange two silent intervals. On a line
// that keeps the pace of its baud rate (told by the first reply) a reply cannot come before its
// request and itself have crossed the line, so a frame that comes sooner was on its way before
// the request (a copy of the last reply) and is thrown away while the wait for the real reply
// goes on; then the loop listens the full window only after the last reply of a pass. The first
// replies tell: a line counts as paced once eight in a row were, and a single faster one (a
// simulator that answers at once) makes it a faster line for good.
//
// Each reply the driver accepts that came as its frame's answer alone, and that the transport
// timed, measures its station's turnaround (Turnarounds), which the least-time plan follows.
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
#include "host/turnaround_meter.h"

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
  int unexpectedFrames = 0;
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
  std::map<int, long> givenUpByCode;  // those that did not end at an exception reply
  std::map<std::string, long> givenUpByException;
  std::map<std::string, long> exceptions;  // by name, as "exception 2, illegal data address"
  // Frames that came where no reply was due (late or repeated replies), and the replies taken
  // that they made uncertain.
  long unexpectedFrames = 0;
  long uncertainReplies = 0;
  int passes = 0;
  int failedPasses = 0;
  Micros lastPass{0};
  Micros worstPass{0};
  Micros totalPass{0};
  Micros lateWait{0};
  Micros MeanPass() const { return passes > 0 ? totalPass / passes : Micros(0); }
};

// Events on the exchange thread; each does nothing unless overridden.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // Bytes that came where no reply was due, thrown away.
  virtual void Discarded(const QByteArray& /*bytes*/) {}
  virtual void FrameSent(const VarInfo& /*request*/, const QByteArray& /*frame*/) {}
  // `exception` names a Modbus exception reply; empty otherwise.
  virtual void ReplyReceived(const VarInfo& /*request*/, const QByteArray& /*reply*/,
                             int /*expected*/, const std::string& /*exception*/) {}
  // Every DataCom verdict: 0 retries, the others end the request.
  virtual void Finished(const VarInfo& /*request*/, int /*code*/, WorkKind /*kind*/) {}
  virtual void PassDone(const PassStats& /*pass*/) {}
  virtual void LineEvent(const std::string& /*text*/) {}
};

enum class StepResult { kExchanged, kPassDone, kIdle, kLineFailed, kStopped };

class ExchangeLoop {
 public:
  // `readRequests` is what the driver planned; the link, transport and tracker outlive the loop.
  ExchangeLoop(DriverLink& link, Transport& transport, RequestTracker& tracker, int readRequests,
               bool relay);

  void SetObserver(ExchangeObserver* observer) { observer_ = observer ? observer : &silent_; }

  // One frame out and its reply in. kIdle when the driver had nothing to send; kLineFailed with
  // *error; kStopped when the transport's stop signal ended a wait.
  StepResult Step(std::string* error);

  const LoopStats& Stats() const { return stats_; }
  // The pass that the last kPassDone ended.
  const PassStats& LastPass() const { return lastPass_; }
  int ReadRequests() const { return readRequests_; }
  // Each station's turnaround, measured on the replies the driver accepted that the transport
  // timed.
  const TurnaroundMeter& Turnarounds() const { return turnarounds_; }
  // The driver holds a new read plan of `readRequests`; between passes only.
  void Replanned(int readRequests) { readRequests_ = readRequests; }

 private:
  using Clock = std::chrono::steady_clock;

  // Before a frame: what came since the last one, and an owed reply's time after a give-up.
  void ClearLine();
  // Sends the frame and takes in what answers it.
  StepResult Exchange(const FrameInfo& frame, std::string* error);
  // After a reply: listens for stray frames; true when one came, which casts doubt on a reply.
  bool WatchLine(int expected);
  // Hands the reply to DataCom and follows its verdict.
  StepResult TakeVerdict(int expected, bool doubtful);
  // Takes in stray frames until `until`, or a copy's time after the last owed one; true when a
  // frame came that no timed-out frame owed.
  bool Listen(Clock::time_point until);
  // Listens until the owed replies have come or their time is up.
  bool AwaitOwed();
  bool Stray(const QByteArray& bytes);
  // The least time the frame and the reply in reply_ take on the line, with the device's silent
  // interval between them.
  std::chrono::nanoseconds Shortest() const;
  // The reply came sooner than the line could bring it after the frame went out.
  bool TooSoon(Clock::time_point sent) const;
  // How long to listen for a copy after a reply.
  Micros EchoWait(bool passEnds) const;
  void Doubt(const VarInfo& request);
  void Settle(const VarInfo& request, int code, const std::string& exception, bool doubtful);
  void StartPassClock();
  void EndPass();

  DriverLink& link_;
  Transport& transport_;
  RequestTracker& tracker_;
  int readRequests_;
  const bool relay_;
  const ListenWindows windows_;
  ExchangeObserver silent_;
  ExchangeObserver* observer_ = &silent_;
  LoopStats stats_;
  QByteArray reply_;
  QByteArray frame_;
  std::string lastException_;  // of the request in flight
  // The last exchange ended its request: the next frame is another request's.
  bool requestEnded_ = true;
  // Replies the line may still deliver for frames that timed out: awaited until the line has been
  // silent for the late window.
  int owed_ = 0;
  Clock::time_point owedUntil_;
  // The request whose reply the driver accepted last, which a stray frame casts doubt on.
  VarInfo lastAnswered_{};
  bool answered_ = false;
  // Whether replies keep the line's pace, told by the first replies taken.
  enum class Pace { kUnknown, kLine, kFaster };
  Pace pace_ = Pace::kUnknown;
  bool firstReplyPaced_ = false;  // the reply just taken came no sooner than the line allows
  int pacedReplies_ = 0;
  // The reply just taken came as the answer to its frame alone, timed by the transport.
  ReplyTiming timing_;
  TurnaroundMeter turnarounds_;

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
