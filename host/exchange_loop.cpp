#include "host/exchange_loop.h"

#include <algorithm>

#include "host/modbus_exception.h"
#include "host/result_meaning.h"

namespace rk27host {
namespace {

constexpr int kReplyReserve = 512;
// Replies in a row at the line's pace before a faster one is taken for a copy on its way.
constexpr int kPacedRepliesToTrust = 8;

Micros Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start);
}

Micros Until(std::chrono::steady_clock::time_point deadline) {
  return std::max(Micros(0),
                  std::chrono::duration_cast<Micros>(deadline - std::chrono::steady_clock::now()));
}

}  // namespace

ExchangeLoop::ExchangeLoop(DriverLink& link, Transport& transport, RequestTracker& tracker,
                           int readRequests, bool relay)
    : link_(link),
      transport_(transport),
      tracker_(tracker),
      readRequests_(readRequests),
      relay_(relay),
      windows_(transport.Windows()) {
  reply_.reserve(kReplyReserve);
  pass_.number = 1;
  transport_.ExpectModbusReplies(!relay);
}

StepResult ExchangeLoop::Step(std::string* error) {
  const FrameInfo* frame = link_.NextFrame();
  if (frame == nullptr) return StepResult::kIdle;
  ClearLine();
  const int expected = frame->replyLength;
  const StepResult exchanged = Exchange(*frame, error);
  // A pass's time leaves an outage out: its clock starts again with the next frame.
  if (exchanged == StepResult::kLineFailed) passStarted_ = false;
  if (exchanged != StepResult::kExchanged) return exchanged;
  return TakeVerdict(expected, WatchLine(expected));
}

void ExchangeLoop::ClearLine() {
  // After a timeout nothing goes out (a retry neither) until the reply that missed it has come or
  // its time is up, so the device never holds two requests and no late reply is taken for
  // another frame's.
  if (owed_ > 0) {
    const Clock::time_point start = Clock::now();
    if (AwaitOwed() && answered_) Doubt(lastAnswered_);
    const Micros waited = Since(start);
    stats_.lateWait += waited;
    if (passStarted_) pass_.lateWait += waited;
  }
  // Whatever came since (between passes, say) answered nothing that is still waiting.
  if (Stray(transport_.Discard(Micros(0))) && answered_) Doubt(lastAnswered_);
}

StepResult ExchangeLoop::Exchange(const FrameInfo& frame, std::string* error) {
  const int length = std::max(0, std::min(frame.sendLength, frame.bytes.size()));
  frame_ = frame.bytes.left(length);
  StartPassClock();
  observer_->FrameSent(frame.var, frame_);
  const Clock::time_point sent = Clock::now();
  if (!transport_.Send(frame_, error)) return StepResult::kLineFailed;
  stats_.bytesOut += length;
  ReceiveStatus status = transport_.Receive(frame.replyLength, &reply_);
  timing_ = transport_.LastReplyTiming();
  // A copy of the last reply that was on its way is no answer; the real one may follow.
  while (status != ReceiveStatus::kStopped && status != ReceiveStatus::kLineLost && TooSoon(sent)) {
    stats_.bytesIn += reply_.size();
    if (Stray(reply_) && answered_) Doubt(lastAnswered_);
    status = transport_.Receive(frame.replyLength, &reply_);
    timing_ = ReplyTiming();  // the copy's time is not the station's
    // Nothing followed: that was the reply after all, and the line is faster than its pace.
    if (reply_.isEmpty()) pace_ = Pace::kFaster;
  }
  firstReplyPaced_ = pace_ == Pace::kUnknown && status == ReceiveStatus::kComplete &&
                     !reply_.isEmpty() && windows_.character.count() > 0 &&
                     Clock::now() - sent >= Shortest();
  if (status == ReceiveStatus::kStopped) return StepResult::kStopped;
  if (status == ReceiveStatus::kLineLost) {
    *error = "lost the line " + transport_.Describe();
    return StepResult::kLineFailed;
  }
  passLastReply_ = Clock::now();
  stats_.bytesIn += reply_.size();
  const std::string exception = relay_ ? std::string() : ExceptionText(reply_);
  if (!exception.empty()) {
    ++stats_.exceptions[exception];
    lastException_ = exception;
  }
  observer_->ReplyReceived(frame.var, reply_, frame.replyLength, exception);
  return StepResult::kExchanged;
}

bool ExchangeLoop::WatchLine(int expected) {
  if (expected == rk27::kReplyNone || transport_.TellsRepliesApart()) return false;
  const Clock::time_point now = Clock::now();
  if (reply_.isEmpty()) {
    ++owed_;
    owedUntil_ = now + windows_.late;
    return false;
  }
  // A copy of the reply, or this frame's own reply when an earlier one was taken for it, would
  // begin at once.
  return Listen(now + EchoWait(false));
}

Micros ExchangeLoop::EchoWait(bool passEnds) const {
  return pace_ == Pace::kLine && !passEnds ? Micros(0) : windows_.echo;
}

std::chrono::nanoseconds ExchangeLoop::Shortest() const {
  return windows_.character * (frame_.size() + reply_.size()) + windows_.silent;
}

bool ExchangeLoop::TooSoon(Clock::time_point sent) const {
  return pace_ == Pace::kLine && !reply_.isEmpty() && Clock::now() - sent < Shortest();
}

bool ExchangeLoop::AwaitOwed() {
  const bool seen = Listen(owedUntil_);
  owed_ = 0;  // the rest are lost
  return seen;
}

bool ExchangeLoop::Listen(Clock::time_point until) {
  bool surplus = false;
  while (Stray(transport_.Discard(Until(until)))) {
    // The reply a timed-out frame owed is late, not surplus: it casts no doubt on the reply
    // before it. Any other frame is one too many.
    surplus = surplus || owed_ == 0;
    owed_ = std::max(0, owed_ - 1);
    // Once the line owes nothing, it shows it is done after a copy's time.
    until = owed_ > 0 ? until : Clock::now() + windows_.echo;
  }
  return surplus;
}

bool ExchangeLoop::Stray(const QByteArray& bytes) {
  if (bytes.isEmpty()) return false;
  observer_->Discarded(bytes);
  if (transport_.TellsRepliesApart()) return false;
  ++stats_.unexpectedFrames;
  ++pass_.unexpectedFrames;
  return true;
}

void ExchangeLoop::Doubt(const VarInfo& request) {
  tracker_.MarkUncertain(request);
  ++stats_.uncertainReplies;
}

StepResult ExchangeLoop::TakeVerdict(int expected, bool doubtful) {
  // The frame is gone once DataCom has taken its reply.
  const VarInfo result = link_.TakeReply(&reply_);
  const int code = result.result;
  ++stats_.exchanges;
  if (expected == rk27::kReplyNone) ++stats_.broadcasts;
  if (IsAccepted(code)) ++stats_.accepted;
  requestEnded_ = code != rk27::kResultRetrying;
  if (!requestEnded_) {
    ++stats_.retries;
    if (doubtful && answered_) Doubt(lastAnswered_);
    observer_->Finished(result, code, WorkKind::kUnknown);
    return StepResult::kExchanged;
  }
  // The first replies the driver takes tell whether the line keeps its pace; one that is faster
  // (a simulator that answers at once) settles it.
  if (pace_ == Pace::kUnknown && IsAccepted(code) && expected != rk27::kReplyNone) {
    if (!firstReplyPaced_) {
      pace_ = Pace::kFaster;
    } else if (++pacedReplies_ >= kPacedRepliesToTrust) {
      pace_ = Pace::kLine;
    }
  }
  if (IsAccepted(code) && expected != rk27::kReplyNone && timing_.known && !doubtful) {
    turnarounds_.Add(result.station, MeasuredTurnaround(timing_, windows_));
  }
  Settle(result, code, lastException_, doubtful);
  lastException_.clear();
  if (readRequests_ > 0 && cyclicTurns_ >= readRequests_) {
    // The values of the pass are shown next: a copy of its last reply is waited for first.
    if (EchoWait(true) > EchoWait(false) && Listen(Clock::now() + EchoWait(true)) && answered_) {
      Doubt(lastAnswered_);
    }
    EndPass();
    return StepResult::kPassDone;
  }
  return StepResult::kExchanged;
}

void ExchangeLoop::Settle(const VarInfo& request, int code, const std::string& exception,
                          bool doubtful) {
  std::vector<int> served;
  const WorkKind kind = tracker_.Finish(request, code, exception, &served);
  if (IsAccepted(code)) {
    lastAnswered_ = request;
    answered_ = true;
  }
  if (doubtful && answered_) Doubt(lastAnswered_);
  if (IsGivenUp(code)) {
    ++stats_.givenUp;
    if (exception.empty()) {
      ++stats_.givenUpByCode[code];
    } else {
      ++stats_.givenUpByException[exception];
    }
  }
  if (kind == WorkKind::kCyclic) {
    ++cyclicTurns_;
    if (IsGivenUp(code)) {
      pass_.ok = false;
      pass_.failures.push_back(
          {RequestText(request, relay_), served, request.station, code, exception});
    }
  }
  observer_->Finished(request, code, kind);
}

void ExchangeLoop::StartPassClock() {
  if (passStarted_) return;
  passStarted_ = true;
  passFirstFrame_ = Clock::now();
}

void ExchangeLoop::EndPass() {
  pass_.busy =
      std::max(Micros(0), std::chrono::duration_cast<Micros>(passLastReply_ - passFirstFrame_) -
                              pass_.lateWait);
  ++stats_.passes;
  if (!pass_.ok) ++stats_.failedPasses;
  stats_.lastPass = pass_.busy;
  stats_.worstPass = std::max(stats_.worstPass, pass_.busy);
  stats_.totalPass += pass_.busy;
  lastPass_ = pass_;
  observer_->PassDone(pass_);
  pass_ = PassStats();
  pass_.number = stats_.passes + 1;
  cyclicTurns_ = 0;
  passStarted_ = false;
}

}  // namespace rk27host
