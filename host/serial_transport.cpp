#include "host/serial_transport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <zerin_rk27/records.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

#include "host/modbus_exception.h"
#include "wire/wire_time.h"

namespace rk27host {
namespace {

// A reply of any length is cut here: the largest Modbus RTU frame is 256 bytes.
constexpr int kMaxReply = 512;
// A line that keeps talking is not drained for longer than this before the next frame.
constexpr std::chrono::milliseconds kMaxDrain(100);
constexpr const char* kPseudoTerminalDir = "/dev/pts/";

struct BaudCode {
  int baud;
  speed_t code;
};
constexpr BaudCode kBaudCodes[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                                   {9600, B9600},     {19200, B19200},   {38400, B38400},
                                   {57600, B57600},   {115200, B115200}, {230400, B230400},
                                   {460800, B460800}, {921600, B921600}};
static_assert(std::size(kBaudCodes) == std::size(rk27wire::kStandardBauds),
              "every standard rate has its termios code");

speed_t BaudConstant(int baud) {
  for (const BaudCode& b : kBaudCodes) {
    if (b.baud == baud) return b.code;
  }
  return B0;
}

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool IsPseudoTerminal(const std::string& device) {
  char resolved[PATH_MAX];
  if (realpath(device.c_str(), resolved) == nullptr) return false;
  return std::strncmp(resolved, kPseudoTerminalDir, std::strlen(kPseudoTerminalDir)) == 0;
}

tcflag_t FramingFlags(const LineSettings& s) {
  tcflag_t flags = CS8 | CLOCAL | CREAD;
  if (s.parity != 'N') flags |= PARENB;
  if (s.parity == 'O') flags |= PARODD;
  if (s.stopBits == 2) flags |= CSTOPB;
  return flags;
}

// The settings the line did not take, as "parity even, 2 stop bits"; empty when all took.
std::string NotTaken(const termios& got, const LineSettings& s) {
  std::string missing;
  auto add = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
  if (cfgetospeed(&got) != BaudConstant(s.baud)) add(std::to_string(s.baud) + " baud");
  const tcflag_t parityBits = PARENB | PARODD;
  if ((got.c_cflag & parityBits) != (FramingFlags(s) & parityBits)) {
    add(std::string("parity ") + rk27wire::ParityName(s.parity));
  }
  if ((got.c_cflag & CSTOPB) != (FramingFlags(s) & CSTOPB)) {
    add(std::to_string(s.stopBits) + " stop bits");
  }
  return missing;
}

}  // namespace

SerialTransport::SerialTransport(std::string device, const LineSettings& settings)
    : device_(std::move(device)),
      settings_(settings),
      silentInterval_(SilentInterval(settings)),
      charTimeout_(EffectiveCharTimeout(settings)),
      character_(rk27wire::CharacterTime(FramingOf(settings))) {}

SerialTransport::~SerialTransport() {
  Close();
}

void SerialTransport::Close() {
  if (fd_ < 0) return;
  // Closing the descriptor also releases the flock.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
}

bool SerialTransport::Open(std::string* error) {
  Close();
  fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    *error = errno == EBUSY ? device_ + " is in use by another program (opened exclusively)"
                            : SystemError("cannot open " + device_);
    return false;
  }
  if (!isatty(fd_)) {
    *error = device_ + " is not a serial line";
    Close();
    return false;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? device_ + " is in use by another program (locked)"
                                  : SystemError("cannot lock " + device_);
    Close();
    return false;
  }
  if (ioctl(fd_, TIOCEXCL) != 0) {
    *error = SystemError("cannot open " + device_ + " exclusively");
    Close();
    return false;
  }
  if (!ApplySettings(error) || (settings_.rs485.enabled && !EnableRs485(error))) {
    Close();
    return false;
  }
  early_.clear();
  silentSinceSend_ = false;
  lastActivity_ = Clock::now();
  return true;
}

bool SerialTransport::ApplySettings(std::string* error) {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) {
    *error = SystemError(device_ + " is not a serial line");
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const termios raw = tio;
  tio.c_cflag |= FramingFlags(settings_);
  const speed_t speed = BaudConstant(settings_.baud);
  const bool set = cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0 &&
                   tcsetattr(fd_, TCSANOW, &tio) == 0;
  termios got{};
  const std::string missing =
      set && tcgetattr(fd_, &got) == 0 ? NotTaken(got, settings_) : "the line settings";
  if (missing.empty()) return true;
  if (!IsPseudoTerminal(device_)) {
    *error = "cannot set " + missing + " on " + device_;
    return false;
  }
  if (!set) tcsetattr(fd_, TCSANOW, &raw);
  Event("note: " + device_ + " is a pseudo-terminal; " + missing + " skipped");
  return true;
}

bool SerialTransport::EnableRs485(std::string* error) {
  serial_rs485 mode{};
  // RTS high while sending, low after: the usual wiring of a transceiver's driver enable.
  mode.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  mode.delay_rts_before_send = static_cast<__u32>(settings_.rs485.rtsBeforeSend.count());
  mode.delay_rts_after_send = static_cast<__u32>(settings_.rs485.rtsAfterSend.count());
  if (ioctl(fd_, TIOCSRS485, &mode) != 0) {
    *error = SystemError(device_ +
                         " refuses RS-485 mode (a port without it, or an adapter "
                         "that switches direction by itself)");
    return false;
  }
  // The driver may round the delays to what its hardware holds.
  serial_rs485 got{};
  if (ioctl(fd_, TIOCGRS485, &got) == 0 &&
      (got.delay_rts_before_send != mode.delay_rts_before_send ||
       got.delay_rts_after_send != mode.delay_rts_after_send)) {
    Event("note: " + device_ + " holds RTS " + std::to_string(got.delay_rts_before_send) +
          " ms before and " + std::to_string(got.delay_rts_after_send) + " ms after sending");
  }
  return true;
}

SerialTransport::Wait SerialTransport::WaitReadable(std::chrono::microseconds timeout) const {
  short events = 0;
  switch (WaitForFd(fd_, POLLIN, Clock::now() + timeout, Stop(), &events)) {
    case FdWait::kStopped:
      return Wait::kStopped;
    case FdWait::kTimeout:
      return Wait::kTimeout;
    case FdWait::kFailed:
      return Wait::kLost;
    case FdWait::kReady:
      break;
  }
  return events & POLLIN ? Wait::kReadable : Wait::kLost;
}

QByteArray SerialTransport::Discard(std::chrono::microseconds firstByteWithin) {
  // Bytes kept from the echo's place are the start of what is thrown away.
  QByteArray dropped = std::exchange(early_, QByteArray());
  if (dropped.isEmpty() && firstByteWithin.count() > 0 &&
      WaitReadable(firstByteWithin) != Wait::kReadable) {
    return dropped;
  }
  char chunk[256];
  const Clock::time_point limit = Clock::now() + kMaxDrain;
  while (true) {
    ssize_t n;
    while ((n = read(fd_, chunk, sizeof chunk)) > 0) {
      dropped.append(chunk, static_cast<int>(n));
      lastActivity_ = Clock::now();
    }
    // Whatever still arrives within the silent interval belongs to the same frame.
    const Clock::time_point quiet = lastActivity_ + silentInterval_;
    const Clock::time_point now = Clock::now();
    if (now >= quiet || now >= limit ||
        WaitReadable(std::chrono::duration_cast<std::chrono::microseconds>(quiet - now)) !=
            Wait::kReadable) {
      break;
    }
  }
  tcflush(fd_, TCIFLUSH);
  return dropped;
}

bool SerialTransport::Send(const QByteArray& frame, std::string* error) {
  // The silent interval since the line was last busy: a few milliseconds at most.
  std::this_thread::sleep_until(lastActivity_ + silentInterval_);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + settings_.responseTimeout;
  timing_ = ReplyTiming();
  int sent = 0;
  while (sent < frame.size()) {
    const ssize_t n =
        write(fd_, frame.constData() + sent, static_cast<size_t>(frame.size() - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      *error = SystemError("cannot write to " + device_);
      return false;
    }
    const FdWait wait = WaitForFd(fd_, POLLOUT, deadline, Stop());
    if (wait == FdWait::kStopped) return true;  // the receive that follows ends at once
    if (wait != FdWait::kReady) {
      *error = device_ + " takes no more bytes (send timeout)";
      return false;
    }
  }
  Drain();
  // A line with timing of its own drains once the last character is out; a pseudo-terminal at
  // once, and then its far end sees the frame take its characters' time.
  timing_.requestEnd = std::max(lastActivity_, start + character_ * frame.size());
  if (settings_.echo) TakeEcho(frame);
  return true;
}

QByteArray SerialTransport::Collect(int count) {
  QByteArray bytes(count, '\0');
  int got = 0;
  while (got < count &&
         WaitReadable(got == 0 ? settings_.responseTimeout : charTimeout_) == Wait::kReadable) {
    const ssize_t n = read(fd_, bytes.data() + got, static_cast<size_t>(count - got));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
    lastActivity_ = Clock::now();
  }
  bytes.resize(got);
  return bytes;
}

// What comes back in place of the frame is no echo: the reply of a device on a line that does not
// echo, or a frame damaged by a collision. It stays for the receive, whose check names it.
void SerialTransport::TakeEcho(const QByteArray& frame) {
  const QByteArray echo = Collect(frame.size());
  silentSinceSend_ = echo.isEmpty();
  if (echo == frame) return;
  early_ = echo;
  if (!echoMissingNoted_ && (echo.isEmpty() || !frame.startsWith(echo))) {
    echoMissingNoted_ = true;
    Event("note: " + device_ + " did not return the request sent; the line does not echo");
  }
}

void SerialTransport::Drain() {
  if (fd_ < 0) return;
  tcdrain(fd_);
  lastActivity_ = Clock::now();
}

ReceiveStatus SerialTransport::Receive(int expected, QByteArray* reply) {
  reply->resize(0);
  // The line has been silent for a response timeout since the frame went out, waiting for its echo.
  const bool silent = std::exchange(silentSinceSend_, false);
  if (expected == rk27::kReplyNone) return ReceiveStatus::kComplete;
  if (silent) return ReceiveStatus::kTimeout;
  int wanted = expected > 0 ? std::min(expected, kMaxReply) : kMaxReply;
  reply->resize(wanted);
  int received = std::min(wanted, early_.size());
  std::copy(early_.constBegin(), early_.constBegin() + received, reply->begin());
  early_.remove(0, received);
  ReceiveStatus status = ReceiveStatus::kTimeout;
  if (received >= kExceptionReplyLength && BeginsWithException(reply->left(received))) {
    wanted = received;  // whole already
  }
  while (received < wanted) {
    const Wait wait = WaitReadable(received == 0 ? settings_.responseTimeout : charTimeout_);
    if (wait == Wait::kStopped) {
      status = ReceiveStatus::kStopped;
      break;
    }
    if (wait == Wait::kLost) {
      status = ReceiveStatus::kLineLost;
      break;
    }
    if (wait == Wait::kTimeout) {
      // Silence after the first bytes ends a reply of any length.
      if (received > 0 && expected == rk27::kReplyAnyLength) status = ReceiveStatus::kComplete;
      break;
    }
    const ssize_t n = read(fd_, reply->data() + received, static_cast<size_t>(wanted - received));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      status = ReceiveStatus::kLineLost;
      break;
    }
    if (received == 0) {
      // Bytes read together came one character apart: the first was in that much earlier.
      timing_.firstByte = Clock::now() - character_ * (n - 1);
      timing_.known = true;
    }
    received += static_cast<int>(n);
    lastActivity_ = Clock::now();
    // An exception reply is whole at its own length, short of the one expected.
    if (received >= kExceptionReplyLength && BeginsWithException(reply->left(received))) {
      status = ReceiveStatus::kComplete;
      break;
    }
  }
  if (received == wanted) status = ReceiveStatus::kComplete;
  reply->resize(received);
  return status;
}

ListenWindows SerialTransport::Windows() const {
  return WindowsFor(settings_);
}

std::string SerialTransport::Describe() const {
  return device_ + " " + FramingText(settings_);
}

}  // namespace rk27host
