// How a host serves the exchange loop between passes, the same for every host: when the driver's
// idle calls mean it has nothing to send, and how long open work may keep passes running.
#ifndef RK27HOST_RUN_POLICY_H
#define RK27HOST_RUN_POLICY_H

#include <algorithm>
#include <chrono>

namespace rk27host {

// One idle call is the driver's turn between bursts of writes and one-shot reads; two in a row
// mean it has nothing it can send for the work still open.
inline constexpr int kIdleCallsBeforeWait = 2;
// Whole passes a write or one-shot read may stay open: by then it has had every chance to be
// sent, so a piece still open was never confirmed, and passes must not run back to back for work
// the driver will never report.
inline constexpr int kPassesForOpenWork = 2;

// A line that keeps failing (a device server that accepts and closes, an unplugged adapter) is
// tried again after waits that double, so that it costs little, and a line that comes back is
// found within the last wait.
inline constexpr std::chrono::milliseconds kFirstReopenWait{100};
inline constexpr int kMostReopenDoublings = 5;  // 3.2 s
// The wait before the next attempt after `failures` failed ones in a row: none after none.
inline std::chrono::milliseconds ReopenWait(int failures) {
  return failures <= 0 ? std::chrono::milliseconds(0)
                       : kFirstReopenWait * (1 << std::min(failures - 1, kMostReopenDoublings));
}

}  // namespace rk27host

#endif
