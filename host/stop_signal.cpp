#include "host/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace rk27host {
namespace {

std::atomic<StopSignal*> signalled{nullptr};

void OnSignal(int) {
  if (StopSignal* stop = signalled.load()) stop->Raise();
}

}  // namespace

StopSignal::StopSignal() {
  if (pipe(pipe_) == 0) {
    for (int fd : pipe_) {
      fcntl(fd, F_SETFL, O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
}

StopSignal::~StopSignal() {
  if (signalled.load() == this) StopOnSignals(nullptr);
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

void StopSignal::Raise() {
  raised_.store(true);
  const char byte = 1;
  // A full pipe is already readable, which is all the waits need.
  if (write(pipe_[1], &byte, 1) < 0) return;
}

bool StopSignal::SleepFor(std::chrono::microseconds duration) const {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!Raised()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    const timespec wait{static_cast<time_t>(left.count() / 1000000),
                        static_cast<long>(left.count() % 1000000 * 1000)};
    pollfd p{pipe_[0], POLLIN, 0};
    ppoll(&p, 1, &wait, nullptr);
  }
  return false;
}

void StopOnSignals(StopSignal* stop) {
  signalled.store(stop);
  struct sigaction action {};
  action.sa_handler = stop != nullptr ? OnSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace rk27host
