#include "tools/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace rk27poll {
namespace {

using Clock = std::chrono::steady_clock;

// A reply of unknown length is cut here: the largest Modbus RTU frame is 256 bytes.
constexpr int kMaxReply = 512;

// A line that keeps talking is not drained for longer than this before the next frame.
constexpr std::chrono::milliseconds kMaxDrain(100);

struct BaudCode {
  int baud;
  speed_t code;
};

constexpr BaudCode kBauds[] = {{1200, B1200},   {2400, B2400},     {4800, B4800},
                               {9600, B9600},   {19200, B19200},   {38400, B38400},
                               {57600, B57600}, {115200, B115200}, {230400, B230400}};

speed_t BaudConstant(int baud) {
  for (const BaudCode& b : kBauds) {
    if (b.baud == baud) return b.code;
  }
  return B0;
}

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

bool IsSupportedBaud(int baud) {
  return BaudConstant(baud) != B0;
}

int CharacterBits(const LineSettings& settings) {
  return 1 + 8 + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
}

std::chrono::microseconds SilentInterval(const LineSettings& settings) {
  if (settings.baud > 19200) return std::chrono::microseconds(1750);
  return std::chrono::microseconds(3500000LL * CharacterBits(settings) / settings.baud);
}

SerialLine::~SerialLine() {
  if (fd_ >= 0) close(fd_);
}

bool SerialLine::Open(const LineSettings& settings, std::string* error) {
  fd_ = open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    *error = SystemError("cannot open " + settings.device);
    return false;
  }
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) {
    *error = SystemError(settings.device + " is not a serial line");
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  if (settings.parity != 'N') tio.c_cflag |= PARENB;
  if (settings.parity == 'O') tio.c_cflag |= PARODD;
  if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = BaudConstant(settings.baud);
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 ||
      tcsetattr(fd_, TCSANOW, &tio) != 0) {
    *error = SystemError("cannot set up " + settings.device);
    return false;
  }
  settings_ = settings;
  silentInterval_ = SilentInterval(settings);
  lastActivity_ = Clock::now();
  return true;
}

bool SerialLine::WaitReadable(std::chrono::microseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    const auto left =
        std::max(std::chrono::microseconds(0),
                 std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
    const timespec wait{static_cast<time_t>(left.count() / 1000000),
                        static_cast<long>(left.count() % 1000000 * 1000)};
    pollfd p{fd_, POLLIN, 0};
    const int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready > 0) return (p.revents & POLLIN) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

QByteArray SerialLine::Discard() {
  QByteArray dropped;
  char chunk[256];
  const Clock::time_point limit = Clock::now() + kMaxDrain;
  while (true) {
    ssize_t n;
    while ((n = read(fd_, chunk, sizeof chunk)) > 0) {
      dropped.append(chunk, static_cast<int>(n));
      lastActivity_ = Clock::now();
    }
    // Whatever still arrives within the silent interval belongs to the old frame as well.
    const Clock::time_point quiet = lastActivity_ + silentInterval_;
    const Clock::time_point now = Clock::now();
    if (now >= quiet || now >= limit ||
        !WaitReadable(std::chrono::duration_cast<std::chrono::microseconds>(quiet - now))) {
      break;
    }
  }
  tcflush(fd_, TCIFLUSH);
  return dropped;
}

QByteArray SerialLine::DiscardLate() {
  WaitReadable(std::chrono::milliseconds(settings_.responseTimeoutMs));
  return Discard();
}

bool SerialLine::Transmit(const char* bytes, int length, std::string* error) {
  std::this_thread::sleep_until(lastActivity_ + silentInterval_);
  int sent = 0;
  while (sent < length) {
    const ssize_t n = write(fd_, bytes + sent, static_cast<size_t>(length - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      *error = SystemError("cannot write to " + settings_.device);
      return false;
    }
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, settings_.responseTimeoutMs);
  }
  tcdrain(fd_);
  lastActivity_ = Clock::now();
  return true;
}

void SerialLine::Receive(int expected, QByteArray* reply) {
  reply->resize(0);
  if (expected == 0) return;
  const int wanted = expected > 0 ? expected : kMaxReply;
  reply->resize(wanted);
  int received = 0;
  const std::chrono::microseconds first = std::chrono::milliseconds(settings_.responseTimeoutMs);
  const std::chrono::microseconds next = std::chrono::milliseconds(settings_.charTimeoutMs);
  while (received < wanted && WaitReadable(received == 0 ? first : next)) {
    const ssize_t n = read(fd_, reply->data() + received, static_cast<size_t>(wanted - received));
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    received += static_cast<int>(n);
    lastActivity_ = Clock::now();
  }
  reply->resize(received);
}

}  // namespace rk27poll
