// The serial line: a termios device, 8 data bits, opened for this host alone (TIOCEXCL and a
// flock, so a second poller is refused), with the Modbus RTU silent interval between frames.
// A pseudo-terminal, which has neither baud rate nor parity, keeps what it takes and the rest is
// skipped with a note. RS-485 mode is the kernel's; a device without it is refused. On a line that
// echoes, the copy of each frame sent is taken away before its reply is read.
#ifndef RK27HOST_SERIAL_TRANSPORT_H
#define RK27HOST_SERIAL_TRANSPORT_H

#include <chrono>

#include "host/transport.h"

namespace rk27host {

class SerialTransport : public Transport {
 public:
  SerialTransport(std::string device, const LineSettings& settings);
  ~SerialTransport() override;
  SerialTransport(const SerialTransport&) = delete;
  SerialTransport& operator=(const SerialTransport&) = delete;

  bool Open(std::string* error) override;
  bool Send(const QByteArray& frame, std::string* error) override;
  ReceiveStatus Receive(int expected, QByteArray* reply) override;
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override;
  void Drain() override;
  ListenWindows Windows() const override;
  ReplyTiming LastReplyTiming() const override { return timing_; }
  bool TimesReplies() const override { return true; }
  std::string Describe() const override;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Wait { kReadable, kTimeout, kStopped, kLost };

  bool ApplySettings(std::string* error);
  bool EnableRs485(std::string* error);
  // Up to `count` bytes: the first within the response timeout, the others within the character
  // timeout of the one before.
  QByteArray Collect(int count);
  void TakeEcho(const QByteArray& frame);
  Wait WaitReadable(std::chrono::microseconds timeout) const;
  void Close();

  std::string device_;
  LineSettings settings_;
  int fd_ = -1;
  std::chrono::microseconds silentInterval_;
  std::chrono::microseconds charTimeout_;
  Clock::time_point lastActivity_;
  // Bytes that came in place of the echo: the start of what is received next.
  QByteArray early_;
  bool silentSinceSend_ = false;  // no echo came within the response timeout
  bool echoMissingNoted_ = false;
  std::chrono::nanoseconds character_;
  ReplyTiming timing_;
};

}  // namespace rk27host

#endif
