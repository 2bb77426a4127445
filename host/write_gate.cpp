#include "host/write_gate.h"

namespace rk27host {

bool WriteGate::BeforeStep(long bytesOut, bool* mayStep) {
  passing_.reset();
  bytesOut_ = bytesOut;
  *mayStep = true;
  bool withdrew = false;
  for (;;) {
    const FrameInfo* next = link_.NextFrame();
    if (next == nullptr || next->var.kind != rk27::kKindWrite) return withdrew;
    const int itemId = next->var.itemId;
    if (writes_.MaySend(itemId)) {
      passing_ = itemId;
      return withdrew;
    }
    if (!Withdraw(writes_.Holds(itemId)
                      ? "not sent again: the connection it went out on was lost before its reply"
                      : "withdrawn unsent: its result was already given")) {
      *mayStep = false;
      return withdrew;
    }
    withdrew = true;
  }
}

void WriteGate::AfterStep(long bytesOut) {
  if (passing_ && bytesOut > bytesOut_) {
    writes_.MarkSent(*passing_);
    if (transport_.LostAfterSend()) writes_.MarkLost(*passing_);
  }
  passing_.reset();
}

// The driver ends a request when it has failed retryLimit + 1 times; a frame handed back with no
// reply counts as a failure, so that many empty replies end it without anything on the wire. The
// give-up drops the station's other queued work as on the line, and the tracker notes it so.
bool WriteGate::Withdraw(const char* why) {
  QByteArray none;
  const int tries = link_.Settings().retryLimit + 1;
  for (int i = 0; i < tries; ++i) {
    if (i > 0 && link_.NextFrame() == nullptr) return true;
    const VarInfo ended = link_.TakeReply(&none);
    if (ended.result == rk27::kResultRetrying) continue;
    std::vector<int> served;
    tracker_.Finish(ended, ended.result, std::string(), &served);
    if (events_) {
      events_("write " + RequestText(ended, link_.Settings().relayMode) + " (station " +
              std::to_string(ended.station) + ") " + why);
    }
    return true;
  }
  if (events_) events_("the driver keeps a write past its deadline pending; nothing is sent");
  return false;
}

}  // namespace rk27host
