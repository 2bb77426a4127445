/*
 * Moves bytes over one descriptor, which Open or Attach puts in fd_. Reads and writes poll it
 * first, so each wait on a silent or stalled peer is bounded. The three reading methods differ in
 * what ends them: silence, a length told by the bytes themselves, or a fixed count. Open comes
 * before Attach, since it resets the line and sets the character time.
 */
#include "simulator/serial_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "wire/wire_time.h"

namespace rk27sim {
namespace {

constexpr std::chrono::milliseconds kWriteWait(100);

// Rounds up to poll's milliseconds: 1 us becomes 1 ms, where plain division would give 0 and no
// wait at all; 0 stays 0.
int PollTimeoutMs(SerialLine::Duration timeout) {
  return static_cast<int>((timeout.count() + 999) / 1000);
}

}  // namespace

bool SerialLine::Open(const SimSettings& settings, std::string* error) {
  Close();
  characterTime_ = std::chrono::duration_cast<Duration>(
      rk27wire::CharacterTime({settings.baud, settings.parity, settings.stopBits}));
  if (settings.network != Network::kNone) return true;  // clients are attached as they come
  if (settings.fd >= 0) {
    fd_ = settings.fd;
    return true;
  }
  device_ =
      modbus_new_rtu(settings.device.c_str(), settings.baud, settings.parity, 8, settings.stopBits);
  // The message is built before Close, whose calls may change errno.
  if (!device_ || modbus_connect(device_) != 0) {
    *error = "cannot open " + settings.device + ": " + modbus_strerror(errno);
    Close();
    return false;
  }
  fd_ = modbus_get_socket(device_);
  return true;
}

// Only a device opened here is closed; a descriptor from the settings or Attach is merely
// forgotten, as it belongs to the caller.
void SerialLine::Close() {
  if (device_) {
    modbus_close(device_);
    modbus_free(device_);
    device_ = nullptr;
  }
  fd_ = -1;
  socket_ = false;
}

void SerialLine::Attach(int client) {
  fd_ = client;
  socket_ = true;
}

bool SerialLine::WaitFor(short events, Duration timeout) {
  pollfd entry{fd_, events, 0};
  int rc;
  do {
    rc = poll(&entry, 1, PollTimeoutMs(timeout));
  } while (rc < 0 && errno == EINTR);
  return rc > 0 && (entry.revents & events);
}

SerialLine::Input SerialLine::Wait(Duration timeout) {
  pollfd entry{fd_, POLLIN, 0};
  const int rc = poll(&entry, 1, PollTimeoutMs(timeout));
  if (rc <= 0) return Input::kIdle;
  // Input left behind by a client that has gone is not worth an answer nobody reads.
  if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return Input::kHungUp;
  return Input::kData;
}

std::vector<uint8_t> SerialLine::ReadBurst(Duration gap, size_t limit) {
  std::vector<uint8_t> burst(limit);
  size_t filled = 0;
  // The gap applies only once a byte has come; with nothing waiting, the result is empty at once.
  while (filled < limit && WaitFor(POLLIN, filled ? gap : Duration(0))) {
    const ssize_t got = read(fd_, burst.data() + filled, limit - filled);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  burst.resize(filled);
  return burst;
}

std::vector<uint8_t> SerialLine::ReadFrame(Duration gap, size_t limit, FrameLength lengthOf) {
  std::vector<uint8_t> frame(limit);
  size_t filled = 0;
  size_t wanted = limit;
  while (filled < wanted && WaitFor(POLLIN, filled ? gap : Duration(0))) {
    const ssize_t got = read(fd_, frame.data() + filled, wanted - filled);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
    // Asked again after each read, since a length may need more bytes: RtuRequestLength measures a
    // write of two registers only once byte 6 is in, as 9 + 4 = 13.
    const size_t length = lengthOf(frame.data(), filled);
    if (length != 0) wanted = std::min(length, limit);
  }
  frame.resize(filled);
  return frame;
}

bool SerialLine::ReadExact(uint8_t* out, size_t count, Duration timeout) {
  size_t filled = 0;
  // Each wait starts the timeout anew, so it limits the silence between reads, not the whole call.
  while (filled < count && WaitFor(POLLIN, timeout)) {
    const ssize_t got = read(fd_, out + filled, count - filled);
    if (got <= 0) return false;
    filled += static_cast<size_t>(got);
  }
  return filled == count;
}

void SerialLine::Write(const std::vector<uint8_t>& bytes) {
  // A client that stops reading must not hold up the simulator: what it does not take within
  // the wait is dropped, and the master sees a timeout.
  size_t sent = 0;
  while (sent < bytes.size() && WaitFor(POLLOUT, kWriteWait)) {
    const size_t rest = bytes.size() - sent;
    const ssize_t put = socket_ ? send(fd_, bytes.data() + sent, rest, MSG_NOSIGNAL)
                                : write(fd_, bytes.data() + sent, rest);
    if (put > 0) {
      // A partial write is normal: the loop waits again and sends the rest from here.
      sent += static_cast<size_t>(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
  }
}

}  // namespace rk27sim
