/*
 * Turns a stop request into something a poll can wait on. Raise sets a flag and writes a byte to a
 * pipe, and WaitForFd watches that pipe beside the caller's descriptor, so a wait already under
 * way ends too. StopOnSignals connects the process signals to one StopSignal through a global
 * pointer.
 */
#include "host/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace rk27host {
namespace {

constexpr long long kMicrosPerSecond = 1000000;
constexpr long kNanosPerMicro = 1000;

std::atomic<StopSignal*> signalled{nullptr};

void OnSignal(int) {
  if (StopSignal* stop = signalled.load()) stop->Raise();
}

}  // namespace

StopSignal::StopSignal() {
  if (pipe(pipe_) == 0) {
    for (int fd : pipe_) {
      // Raise may run in a signal handler, where blocking on a full pipe would hang the process.
      fcntl(fd, F_SETFL, O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
}

StopSignal::~StopSignal() {
  // Unhooked before the pipe closes, so that a later signal does not reach a destroyed object.
  if (signalled.load() == this) StopOnSignals(nullptr);
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

void StopSignal::Raise() {
  // The byte is not read back, so the pipe stays readable and later waits end at once as well.
  raised_.store(true);
  const char byte = 1;
  // A full pipe is already readable, which is all the waits need.
  if (write(pipe_[1], &byte, 1) < 0) return;
}

bool StopSignal::SleepFor(std::chrono::microseconds duration) const {
  return WaitForFd(-1, 0, std::chrono::steady_clock::now() + duration, this) != FdWait::kStopped;
}

FdWait WaitForFd(int fd, short events, std::chrono::steady_clock::time_point deadline,
                 const StopSignal* stop, short* revents) {
  const int stopFd = stop != nullptr ? stop->WaitFd() : -1;
  while (true) {
    if (stop != nullptr && stop->Raised()) return FdWait::kStopped;
    // Worked out anew on each pass, so an interrupted wait does not run past the deadline; ppoll
    // rejects a negative time.
    const auto left = std::max(std::chrono::microseconds(0),
                               std::chrono::duration_cast<std::chrono::microseconds>(
                                   deadline - std::chrono::steady_clock::now()));
    // 1500000 microseconds become 1 s and 500000000 ns.
    const timespec wait{static_cast<time_t>(left.count() / kMicrosPerSecond),
                        static_cast<long>(left.count() % kMicrosPerSecond * kNanosPerMicro)};
    // poll() skips an entry with a negative descriptor.
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int ready = ppoll(fds, 2, &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return FdWait::kFailed;
    // Looked at before the caller's descriptor: a stop wins over data that is ready at the same
    // moment.
    if (fds[1].revents != 0) return FdWait::kStopped;
    if (revents != nullptr) *revents = fds[0].revents;
    if (fds[0].revents != 0) return FdWait::kReady;
    if (ready == 0) return FdWait::kTimeout;
  }
}

void StopOnSignals(StopSignal* stop) {
  signalled.store(stop);
  struct sigaction action {};
  action.sa_handler = stop != nullptr ? OnSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace rk27host
