// A stop that ends every wait of the exchange loop at once, raised by Ctrl-C, SIGTERM, SIGHUP or a
// host's own Stop: a flag for the loop and a pipe that the line's poll() watches.
#ifndef RK27HOST_STOP_SIGNAL_H
#define RK27HOST_STOP_SIGNAL_H

#include <atomic>
#include <chrono>

namespace rk27host {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Safe from a signal handler and from any thread.
  void Raise();
  bool Raised() const { return raised_.load(); }
  // Readable once raised; for poll() beside the line's descriptor.
  int WaitFd() const { return pipe_[0]; }
  // Sleeps for `duration` unless raised first; false when raised.
  bool SleepFor(std::chrono::microseconds duration) const;

 private:
  int pipe_[2] = {-1, -1};
  std::atomic<bool> raised_{false};
};

// Waits until `fd` shows one of `events`, `deadline` passes or `stop` (may be null) is raised; the
// one wait that every line and sleep of the host layer goes through. A negative `fd` only sleeps.
enum class FdWait { kReady, kTimeout, kStopped, kFailed };
FdWait WaitForFd(int fd, short events, std::chrono::steady_clock::time_point deadline,
                 const StopSignal* stop, short* revents = nullptr);

// Routes SIGINT, SIGTERM and SIGHUP (the terminal closed) to `stop` (one per process; nullptr
// restores the defaults).
void StopOnSignals(StopSignal* stop);

}  // namespace rk27host

#endif
