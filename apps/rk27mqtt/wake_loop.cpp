/*
 * Hands events from posting threads to one waiting thread. Posts gather in a single Arrivals under
 * the mutex, and Take swaps it for an empty one, so nothing is lost or seen twice.
 */
#include "rk27mqtt/wake_loop.h"

namespace rk27mqtt {

bool WakeLoop::WaitUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The flags make a post that came before the wait count. Only Take clears pending_, so waiting
  // again without it returns at once.
  wake_.wait_until(lock, until, [this] { return stopRequested_ || pending_; });
  // A stop is final: nothing resets it.
  return !stopRequested_;
}

void WakeLoop::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

Arrivals WakeLoop::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  Arrivals taken;
  std::swap(taken, arrived_);
  pending_ = false;
  return taken;
}

template <typename Change>
void WakeLoop::Post(Change change) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    change(arrived_);
    pending_ = true;
  }
  wake_.notify_one();
}

void WakeLoop::Connected() {
  Post([](Arrivals& a) { a.connected = true; });
}

void WakeLoop::Disconnected() {
  Post([](Arrivals& a) { a.lost = true; });
}

void WakeLoop::Message(const InboundMessage& message) {
  Post([&message](Arrivals& a) { a.messages.push_back(message); });
}

void WakeLoop::LineChanged(const std::vector<int>& tags) {
  Post([&tags](Arrivals& a) {
    a.lineMoved = true;
    a.tags.insert(a.tags.end(), tags.begin(), tags.end());
  });
}

}  // namespace rk27mqtt
