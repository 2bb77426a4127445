// A line that failed (an adapter unplugged, a gateway rebooting), opened afresh by the hosts that
// ride the outage out: after waits that double with the attempts that failed in a row (or with
// the transport's connections in a row that brought nothing, when more), up to the last wait of
// ReopenWait, never sooner than the host's own least wait (its period), and given up after a
// number of attempts in a row or never. The transport adds no wait of its own to an opening.
#ifndef RK27HOST_LINE_REOPEN_H
#define RK27HOST_LINE_REOPEN_H

#include <QtGlobal>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "host/driver_link.h"
#include "host/pending_writes.h"
#include "host/transport.h"

namespace rk27host {

// Attempts in a row without a limit.
inline constexpr int kReopenForever = -1;

class LineReopen {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Attempt { kOpened, kFailed, kGaveUp };

  // `attempts` in a row before the line is given up, or kReopenForever.
  LineReopen(Transport& transport, Clock::duration least, int attempts = kReopenForever)
      : transport_(transport), least_(least), attempts_(attempts) {}

  // The line failed at `now`, or (`neverOpen`) was not there when the host started: the first
  // attempt is due after the first wait.
  void Failed(Clock::time_point now, bool neverOpen = false);
  bool Down() const { return down_; }
  Clock::time_point DueAt() const { return dueAt_; }
  // One attempt to open the line again. kFailed with *error: the next one is due at DueAt();
  // kGaveUp with *error: that was the last attempt allowed in a row.
  Attempt Try(Clock::time_point now, std::string* error);
  // Times a line that had been open was opened again.
  quint64 Reopened() const { return reopened_; }

 private:
  Clock::duration Wait() const;

  Transport& transport_;
  const Clock::duration least_;
  const int attempts_;
  bool down_ = false;
  bool everOpen_ = true;  // the line has been open: its next opening is a reopening
  int failedInARow_ = 0;
  Clock::time_point dueAt_;
  quint64 reopened_ = 0;
};

// The write whose frame was on the line when it failed, ended unconfirmed (it may have landed) and
// taken out of `writes`, so that the write gate withdraws it instead of sending it a second time
// on the line opened again: its item id and result. Nothing when no write that went out is in
// flight; a write whose frame never left stays to be sent within its deadline.
std::optional<std::pair<int, WriteOutcome>> EndWriteInFlight(DriverLink& link,
                                                             PendingWrites& writes);

}  // namespace rk27host

#endif
