// The bridges' thread: sleeps until the broker's client or the line hands it something, or until
// the bridge's next timed duty, and collects what was handed over for the bridge to take in one
// piece. The client's network thread and the line's exchange thread only post here.
#ifndef RK27MQTT_WAKE_LOOP_H
#define RK27MQTT_WAKE_LOOP_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "rk27mqtt/mqtt_client.h"

namespace rk27mqtt {

// A message the client refused (the broker is away) is tried again this long after, or at once
// on a new connection.
inline constexpr std::chrono::milliseconds kRetryAfterRefusal{1000};

// What arrived since the last take.
struct Arrivals {
  std::deque<InboundMessage> messages;
  bool connected = false;  // the broker took the client (again)
  bool lost = false;       // the broker was lost
  bool lineMoved = false;  // the line's state (its health) may have changed
  std::vector<int> tags;   // tags whose reading or write outcome changed, repeats possible
};

class WakeLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Waits until something arrives, `until` passes or a stop is asked for; false on the stop.
  bool WaitUntil(Clock::time_point until);
  void RequestStop();
  Arrivals Take();

  void Connected();
  void Disconnected();
  void Message(const InboundMessage& message);
  // Called by the line, on its own thread; no tags: only its health may have changed.
  void LineChanged(const std::vector<int>& tags);

 private:
  template <typename Change>
  void Post(Change change);

  std::mutex mutex_;
  std::condition_variable wake_;
  Arrivals arrived_;
  bool pending_ = false;
  bool stopRequested_ = false;
};

}  // namespace rk27mqtt

#endif
