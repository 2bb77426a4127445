// Stands between the driver's write queue and the line: before each exchange it ends, without
// sending it, every write the driver would send next that the book of pending writes no longer
// holds (given up at its deadline, or abandoned), and after the exchange it notes whether the
// write it let through left for the line, so that a result can tell "not sent" from "may have
// landed". A write whose frame went out on a connection lost before its reply is withdrawn in the
// same way instead of being retried on the connection made anew: it may have landed, and a
// second copy could land after a later write of the same units.
#ifndef RK27HOST_WRITE_GATE_H
#define RK27HOST_WRITE_GATE_H

#include <functional>
#include <optional>
#include <string>

#include "host/driver_link.h"
#include "host/pending_writes.h"
#include "host/request_tracker.h"
#include "host/transport.h"

namespace rk27host {

class WriteGate {
 public:
  using EventSink = std::function<void(const std::string&)>;

  // All outlive the gate; `events` receives a line for each write withdrawn.
  WriteGate(DriverLink& link, const Transport& transport, RequestTracker& tracker,
            PendingWrites& writes, EventSink events)
      : link_(link),
        transport_(transport),
        tracker_(tracker),
        writes_(writes),
        events_(std::move(events)) {}

  // Before an exchange, with the line's count of bytes sent so far. True when a withdrawal
  // happened (the tracker has settled work to report); *mayStep false when the driver would not
  // end a withdrawn write, so that nothing may be sent this turn.
  bool BeforeStep(long bytesOut, bool* mayStep);
  // After the exchange, with the count again.
  void AfterStep(long bytesOut);

 private:
  // `why`: what the event says of the write withdrawn.
  bool Withdraw(const char* why);

  DriverLink& link_;
  const Transport& transport_;
  RequestTracker& tracker_;
  PendingWrites& writes_;
  EventSink events_;
  std::optional<int> passing_;  // the write let through, by item id
  long bytesOut_ = 0;
};

}  // namespace rk27host

#endif
