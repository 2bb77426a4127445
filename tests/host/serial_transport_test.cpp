// The serial line on a pseudo-terminal: one opener at a time, the pty's missing settings noted,
// replies collected by length or by silence, and a stop that ends a wait at once.
#include "host/serial_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zerin_rk27/records.h>

#include <thread>

namespace rk27host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    path_ = ptsname(master_);
  }
  ~PseudoTerminal() { close(master_); }
  const std::string& Path() const { return path_; }
  void Write(const QByteArray& bytes) const {
    ASSERT_EQ(write(master_, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
  }

 private:
  int master_ = -1;
  std::string path_;
};

LineSettings Quick() {
  LineSettings line;
  line.responseTimeout = milliseconds(200);
  line.interCharTimeout = milliseconds(20);
  return line;
}

TEST(SerialTransport, OneOpenerAtATimeAndThePtysLimitsNoted) {
  PseudoTerminal pty;
  SerialTransport first(pty.Path(), Quick());
  std::vector<std::string> notes;
  first.SetEventSink([&](const std::string& note) { notes.push_back(note); });
  std::string error;
  ASSERT_TRUE(first.Open(&error)) << error;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("is a pseudo-terminal; parity even skipped"), std::string::npos)
      << notes[0];

  SerialTransport second(pty.Path(), Quick());
  EXPECT_FALSE(second.Open(&error));
  EXPECT_NE(error.find("is in use by another program"), std::string::npos) << error;
  // Opening afresh, as after a failure of the line, does not lock the opener out.
  EXPECT_TRUE(first.Open(&error)) << error;
}

TEST(SerialTransport, CollectsByLengthOrBySilence) {
  PseudoTerminal pty;
  SerialTransport line(pty.Path(), Quick());
  std::string error;
  ASSERT_TRUE(line.Open(&error)) << error;
  QByteArray reply;

  pty.Write("abcdef");
  EXPECT_EQ(line.Receive(4, &reply), ReceiveStatus::kComplete);
  EXPECT_EQ(reply, "abcd");
  EXPECT_EQ(line.Discard(std::chrono::microseconds(0)),
            "ef");  // the rest does not reach the next reply

  pty.Write("xyz");
  EXPECT_EQ(line.Receive(rk27::kReplyAnyLength, &reply), ReceiveStatus::kComplete);
  EXPECT_EQ(reply, "xyz");

  pty.Write("12");
  EXPECT_EQ(line.Receive(5, &reply), ReceiveStatus::kTimeout);  // cut short
  EXPECT_EQ(reply, "12");
  EXPECT_EQ(line.Receive(3, &reply), ReceiveStatus::kTimeout);  // nothing
  EXPECT_TRUE(reply.isEmpty());
  EXPECT_EQ(line.Receive(rk27::kReplyNone, &reply), ReceiveStatus::kComplete);

  // A Modbus exception reply is whole at its own five bytes, short of the length expected; a
  // relay line (the default) has no such frame, and one whose CRC fails is none either.
  const QByteArray exception = QByteArray::fromHex("018302c0f1");
  const QByteArray damaged = QByteArray::fromHex("018302c0f0");
  pty.Write(exception);
  EXPECT_EQ(line.Receive(13, &reply), ReceiveStatus::kTimeout);
  line.ExpectModbusReplies(true);
  pty.Write(exception);
  EXPECT_EQ(line.Receive(13, &reply), ReceiveStatus::kComplete);
  EXPECT_EQ(reply, exception);
  pty.Write(damaged);
  EXPECT_EQ(line.Receive(13, &reply), ReceiveStatus::kTimeout);
}

TEST(SerialTransport, AStopEndsTheWaitAtOnce) {
  PseudoTerminal pty;
  LineSettings settings = Quick();
  settings.responseTimeout = milliseconds(20000);
  SerialTransport line(pty.Path(), settings);
  StopSignal stop;
  line.SetStopSignal(&stop);
  std::string error;
  ASSERT_TRUE(line.Open(&error)) << error;
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(50));
    stop.Raise();
  });
  const Clock::time_point start = Clock::now();
  QByteArray reply;
  EXPECT_EQ(line.Receive(8, &reply), ReceiveStatus::kStopped);
  EXPECT_LT(Clock::now() - start, milliseconds(10000));
  stopper.join();
}

TEST(SerialTransport, RefusesWhatIsNoSerialLine) {
  std::string error;
  SerialTransport null("/dev/null", Quick());
  EXPECT_FALSE(null.Open(&error));
  EXPECT_EQ(error, "/dev/null is not a serial line");
  std::unique_ptr<Transport> none = CreateTransport("udp://10.0.0.1:502", Quick(), &error);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(error.find("no transport for this scheme"), std::string::npos) << error;
}

}  // namespace
}  // namespace rk27host
