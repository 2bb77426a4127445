// How a host serves the exchange loop between passes, the same for every host: when the driver's
// idle calls mean it has nothing to send, and how long open work may keep passes running.
#ifndef RK27HOST_RUN_POLICY_H
#define RK27HOST_RUN_POLICY_H

namespace rk27host {

// One idle call is the driver's turn between bursts of writes and one-shot reads; two in a row
// mean it has nothing it can send for the work still open.
inline constexpr int kIdleCallsBeforeWait = 2;
// Whole passes a write or one-shot read may stay open: by then it has had every chance to be
// sent, so a piece still open was never confirmed, and passes must not run back to back for work
// the driver will never report.
inline constexpr int kPassesForOpenWork = 2;

}  // namespace rk27host

#endif
