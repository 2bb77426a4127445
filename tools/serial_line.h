// The serial link behind the exchange loop: a termios device, 8 data bits, with the Modbus RTU
// silent interval between frames and the response and inter-character timeouts of the master.
#ifndef RK27POLL_SERIAL_LINE_H
#define RK27POLL_SERIAL_LINE_H

#include <QByteArray>
#include <chrono>
#include <string>

namespace rk27poll {

struct LineSettings {
  std::string device;
  int baud = 19200;
  char parity = 'E';  // 'N', 'E' or 'O'
  int stopBits = 1;
  int responseTimeoutMs = 1000;  // for the first byte of a reply
  int charTimeoutMs = 50;        // silence that ends a reply once it has begun
};

// Bits on the line per character: start, 8 data, parity, stop.
int CharacterBits(const LineSettings& settings);

// The silent interval between frames: 3.5 character times, 1.75 ms above 19200 baud.
std::chrono::microseconds SilentInterval(const LineSettings& settings);

bool IsSupportedBaud(int baud);

class SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  bool Open(const LineSettings& settings, std::string* error);

  // Empties the input, so that a late or repeated reply is not taken for the next one: reads
  // until the line has been quiet for the silent interval, then flushes the kernel's queue.
  // Returns what was read and thrown away.
  QByteArray Discard();

  // Gives a reply that missed its timeout one more response timeout to arrive, then empties the
  // input as Discard does.
  QByteArray DiscardLate();

  // Waits out the silent interval since the line was last busy, sends, and waits until sent.
  bool Transmit(const char* bytes, int length, std::string* error);

  // Collects a reply into *reply: `expected` bytes (fewer if the line falls silent first), any
  // number until silence for -1, nothing for 0. The buffer's storage is reused between calls.
  void Receive(int expected, QByteArray* reply);

 private:
  // Waits up to `timeout` for input; false when none came.
  bool WaitReadable(std::chrono::microseconds timeout);

  int fd_ = -1;
  LineSettings settings_;
  std::chrono::microseconds silentInterval_{0};
  std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace rk27poll

#endif
