// Byte-level access to one end of a pseudo-terminal for the end-to-end tests: what a test writes
// arrives whole at the other end, and what comes back is collected for a time window.
#ifndef RK27_TESTS_E2E_RAW_LINE_H
#define RK27_TESTS_E2E_RAW_LINE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace rk27::e2e {

using Bytes = std::vector<uint8_t>;

// Bounds a wait for bytes that are on their way. Such a wait ends as soon as they are in, so the
// bound matters only when they never come, and a busy machine never comes near it.
inline constexpr std::chrono::milliseconds kArrivalLimit{10000};

class RawLine {
 public:
  explicit RawLine(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
  // Locked as a host locks its serial line, so that a host elsewhere on the machine that opens
  // this path by mistake (its own pseudo-terminal gone and the number given to this one) finds
  // it in use instead of trading frames with the simulator here.
  static RawLine Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ADD_FAILURE() << path << " is in use by another program";
    }
    return RawLine(fd, true);
  }
  RawLine(RawLine&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;
  ~RawLine() {
    if (owned_ && fd_ >= 0) close(fd_);
  }

  bool IsOpen() const { return fd_ >= 0; }

  bool Write(const Bytes& bytes) const {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Everything that arrives within `window`, or until `limit` bytes are in.
  Bytes Collect(std::chrono::milliseconds window, size_t limit = 4096) const {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + window;
    while (bytes.size() < limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
      uint8_t chunk[512];
      const ssize_t got = read(fd_, chunk, std::min(sizeof chunk, limit - bytes.size()));
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

 private:
  int fd_;
  bool owned_;
};

}  // namespace rk27::e2e

#endif
