// One driver per loaded library: a host that serves two lines loads two copies of the library
// under different file names, and each copy keeps its own lists, counters and mirror. Here two
// exchange threads poll two simulated PLCs at once, one copy each; loading a file a second time
// only hands back the copy already loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/sim_on_pty.h"
#include "support/loaded_driver.h"

namespace rk27::test {
namespace {

using e2e::SimOnPty;

constexpr int kReplyTimeoutMs = 1000;
constexpr auto kPollLimit = std::chrono::seconds(10);

// One raw pseudo-terminal end, opened by path as a host opens its serial device.
class RawLine {
 public:
  explicit RawLine(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
  }
  ~RawLine() {
    if (fd_ >= 0) close(fd_);
  }
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;
  bool IsOpen() const { return fd_ >= 0; }

  // Sends the frame and collects the `expected` bytes of its reply, or what came in time.
  QByteArray Exchange(const FrameInfo& frame) {
    if (write(fd_, frame.bytes.constData(), static_cast<size_t>(frame.sendLength)) !=
        frame.sendLength)
      return {};
    QByteArray reply(frame.replyLength > 0 ? frame.replyLength : 0, '\0');
    int received = 0;
    pollfd p{fd_, POLLIN, 0};
    while (received < reply.size() && poll(&p, 1, kReplyTimeoutMs) > 0) {
      const ssize_t n =
          read(fd_, reply.data() + received, static_cast<size_t>(reply.size() - received));
      if (n <= 0) break;
      received += static_cast<int>(n);
    }
    reply.resize(received);
    return reply;
  }

 private:
  int fd_;
};

// The exchange loop of one line, on its own thread: plans D100 and D101 and polls until one
// full pass is done. Returns the two values as the screens then read them, low byte first.
QByteArray PollOnePass(const DriverExports& d, const std::string& device) {
  RawLine line(device);
  if (!line.IsOpen()) return "cannot open the line";
  ComInfo info{};
  info.blockSize = 32;
  info.defaultStation = 1;
  info.retryLimit = 2;
  info.linkId = 1;
  d.SetComInfo(&info);
  ReadVarDef d100{};
  d100.areaType = kAreaD;
  d100.areaName = QStringLiteral("D");
  d100.addrText = QStringLiteral("100");
  d100.count = 2;
  QList<ReadVarDef*> variables{&d100};
  if (d.ReCreatReadVarList(&variables) != 1) return "no read planned";
  const auto deadline = std::chrono::steady_clock::now() + kPollLimit;
  while (info.cycleDone == 0 && std::chrono::steady_clock::now() < deadline) {
    const FrameInfo* frame = d.ComCommunication();
    if (frame == nullptr) continue;
    QByteArray reply = line.Exchange(*frame);
    d.DataCom(&reply, reply.size());
  }
  QString name = QStringLiteral("D");
  QString text = QStringLiteral("100");
  QByteArray values;
  d.GetRegisterData(&name, kAreaD, &text, 1, &values, 2);
  return values;
}

TEST(TwoLines, TwoCopiesOfTheLibraryPollTwoPlcsAtOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString first = folder.filePath(QStringLiteral("libZerin_RK27_Series_line1.so"));
  const QString second = folder.filePath(QStringLiteral("libZerin_RK27_Series_line2.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(RK27_LIBRARY), first));
  ASSERT_TRUE(QFile::copy(QStringLiteral(RK27_LIBRARY), second));

  LoadedDriver line1, line2, again;
  ASSERT_TRUE(line1.Load(first.toStdString()));
  ASSERT_TRUE(line2.Load(second.toStdString()));
  ASSERT_NE(line1.Handle(), line2.Handle());
  // The same file loaded again, also through a link of another name, is the same copy with the
  // same one driver.
  const QString link = folder.filePath(QStringLiteral("libZerin_RK27_Series_link.so"));
  ASSERT_TRUE(QFile::link(first, link));
  for (const QString& path : {first, link}) {
    ASSERT_TRUE(again.Load(path.toStdString()));
    EXPECT_EQ(again.Handle(), line1.Handle()) << path.toStdString();
    again.Unload();
  }

  SimOnPty plc1({1});
  SimOnPty plc2({1});
  plc1.SetWord(1, kAreaD, 100, 0x1111);
  plc1.SetWord(1, kAreaD, 101, 0x0101);
  plc2.SetWord(1, kAreaD, 100, 0x2222);
  plc2.SetWord(1, kAreaD, 101, 0x0202);

  QByteArray seen1, seen2;
  std::thread exchange1([&] { seen1 = PollOnePass(line1.exports, plc1.Path()); });
  std::thread exchange2([&] { seen2 = PollOnePass(line2.exports, plc2.Path()); });
  exchange1.join();
  exchange2.join();
  EXPECT_EQ(seen1, QByteArray::fromHex("11110101"));
  EXPECT_EQ(seen2, QByteArray::fromHex("22220202"));
}

}  // namespace
}  // namespace rk27::test
