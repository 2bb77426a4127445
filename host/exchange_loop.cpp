#include "host/exchange_loop.h"

#include <algorithm>

#include "host/modbus_exception.h"
#include "host/result_meaning.h"

namespace rk27host {
namespace {

constexpr int kReplyReserve = 512;

}  // namespace

ExchangeLoop::ExchangeLoop(DriverLink& link, Transport& transport, RequestTracker& tracker,
                           int readRequests, bool relay)
    : link_(link),
      transport_(transport),
      tracker_(tracker),
      readRequests_(readRequests),
      relay_(relay) {
  reply_.reserve(kReplyReserve);
  pass_.number = 1;
}

QByteArray ExchangeLoop::DiscardBefore(bool awaitLate) {
  const Clock::time_point start = Clock::now();
  QByteArray dropped = transport_.Discard(awaitLate);
  if (awaitLate) {
    const Micros waited = std::chrono::duration_cast<Micros>(Clock::now() - start);
    stats_.lateWait += waited;
    if (passStarted_) pass_.lateWait += waited;
  }
  return dropped;
}

StepResult ExchangeLoop::Step(std::string* error) {
  const FrameInfo* frame = link_.NextFrame();
  if (frame == nullptr) return StepResult::kIdle;
  // A reply that missed its timeout may still come, and once its request has ended it would be
  // taken for the reply to the next one: the line gets one more timeout to deliver it first.
  const bool awaitLate = lateReplyPossible_ && requestEnded_;
  const QByteArray dropped = DiscardBefore(awaitLate);
  if (requestEnded_) lateReplyPossible_ = false;
  if (observer_ != nullptr && !dropped.isEmpty()) observer_->Discarded(dropped);

  const VarInfo request = frame->var;
  const int length = std::max(0, std::min(frame->sendLength, frame->bytes.size()));
  frame_ = frame->bytes.left(length);
  const int expected = frame->replyLength;
  if (!passStarted_) {
    passStarted_ = true;
    passFirstFrame_ = Clock::now();
  }
  if (observer_ != nullptr) observer_->FrameSent(request, frame_);
  if (!transport_.Send(frame_, error)) return StepResult::kLineFailed;
  stats_.bytesOut += length;
  const ReceiveStatus status = transport_.Receive(expected, &reply_);
  if (status == ReceiveStatus::kStopped) return StepResult::kStopped;
  if (status == ReceiveStatus::kLineLost) {
    *error = "lost the line " + transport_.Describe();
    return StepResult::kLineFailed;
  }
  passLastReply_ = Clock::now();
  stats_.bytesIn += reply_.size();
  if (expected > 0 && reply_.size() < expected) lateReplyPossible_ = true;
  const std::string exception = relay_ ? std::string() : ExceptionText(reply_);
  if (!exception.empty()) {
    ++stats_.exceptions[exception];
    lastException_ = exception;
  }
  if (observer_ != nullptr) observer_->ReplyReceived(request, reply_, expected, exception);

  // The frame is gone once DataCom has taken its reply.
  const VarInfo& result = link_.TakeReply(&reply_);
  const int code = result.result;
  ++stats_.exchanges;
  if (expected == rk27::kReplyNone) ++stats_.broadcasts;
  if (IsAccepted(code)) ++stats_.accepted;
  requestEnded_ = code != rk27::kResultRetrying;
  if (!requestEnded_) {
    ++stats_.retries;
    if (observer_ != nullptr) observer_->Finished(result, code, RequestKind::kUnknown);
    return StepResult::kExchanged;
  }
  const VarInfo finished = result;
  Settle(finished, code, lastException_);
  lastException_.clear();
  if (readRequests_ > 0 && cyclicTurns_ >= readRequests_) {
    EndPass();
    return StepResult::kPassDone;
  }
  return StepResult::kExchanged;
}

void ExchangeLoop::Settle(const VarInfo& request, int code, const std::string& exception) {
  std::vector<int> served;
  const RequestKind kind = tracker_.Finish(request, code, exception, &served);
  if (IsGivenUp(code)) {
    ++stats_.givenUp;
    ++stats_.givenUpByCode[code];
  }
  if (kind == RequestKind::kCyclic) {
    ++cyclicTurns_;
    if (IsGivenUp(code)) {
      pass_.ok = false;
      pass_.failures.push_back(
          {RequestText(request, relay_), served, request.station, code, exception});
    }
  }
  if (observer_ != nullptr) observer_->Finished(request, code, kind);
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
  if (observer_ != nullptr) observer_->PassDone(pass_);
  pass_ = PassStats();
  pass_.number = stats_.passes + 1;
  cyclicTurns_ = 0;
  passStarted_ = false;
}

}  // namespace rk27host
