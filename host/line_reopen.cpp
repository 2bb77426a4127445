/*
 * Schedules the reopening of a failed line and closes the write the failure caught. Failed marks
 * the line down and sets the first due time; the host calls Try once that time has come, and Try
 * opens the line or sets the next due time.
 */
#include "host/line_reopen.h"

#include <algorithm>

#include "host/run_policy.h"

namespace rk27host {

void LineReopen::Failed(Clock::time_point now, bool neverOpen) {
  down_ = true;
  everOpen_ = everOpen_ && !neverOpen;
  // Wait counts this zero as one failure, which gives the first wait.
  failedInARow_ = 0;
  dueAt_ = now + Wait();
}

LineReopen::Clock::duration LineReopen::Wait() const {
  // Connections the transport made that brought nothing count as attempts that failed.
  const int failed = std::max({1, failedInARow_, transport_.FailedInARow()});
  return std::max<Clock::duration>(least_, ReopenWait(failed));
}

LineReopen::Attempt LineReopen::Try(Clock::time_point now, std::string* error) {
  if (transport_.Open(error)) {
    down_ = false;
    failedInARow_ = 0;
    if (everOpen_) ++reopened_;
    everOpen_ = true;
    return Attempt::kOpened;
  }
  ++failedInARow_;
  dueAt_ = now + Wait();
  // With attempts_ at 3, the third failure in a row gives up.
  if (attempts_ != kReopenForever && failedInARow_ >= attempts_) {
    *error += " (" + std::to_string(failedInARow_) + " attempts in a row to open it again)";
    return Attempt::kGaveUp;
  }
  return Attempt::kFailed;
}

std::optional<std::pair<int, WriteOutcome>> EndWriteInFlight(DriverLink& link,
                                                             PendingWrites& writes) {
  const FrameInfo* frame = link.NextFrame();
  if (frame == nullptr || frame->var.kind != rk27::kKindWrite) return std::nullopt;
  const int itemId = frame->var.itemId;
  // A write not yet sent stays pending.
  if (!writes.Holds(itemId) || !writes.Sent(itemId)) return std::nullopt;
  return std::make_pair(itemId,
                        writes.Close(itemId, "the line was lost before a reply confirmed it"));
}

}  // namespace rk27host
