// The robust example host, built against the installed header and loading the installed
// library with dlopen, on a pseudo-terminal against two simulated stations: a station that stops
// answering must turn stale with its cause while the other stays good, be probed with growing
// pauses and come back good; replies followed by a second frame must leave their values
// uncertain.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <regex>
#include <string>

#include "e2e/sim_on_pty.h"

namespace rk27::test {
namespace {

using e2e::SimOnPty;

constexpr auto kWaitLimit = std::chrono::seconds(20);
constexpr int kReadSliceMs = 100;

// robust_host running on `device`, its output collected as it comes.
class RunningHost {
 public:
  RunningHost(const std::string& device, QStringList options) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    options << QStringLiteral("--library") << QStringLiteral(RK27_INSTALLED_LIBRARY)
            << QStringLiteral("--timeout") << QStringLiteral("30") << QStringLiteral("--period")
            << QStringLiteral("20") << QString::fromStdString(device);
    process_.start(QStringLiteral(RK27_ROBUST_HOST), options);
  }
  ~RunningHost() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;

  // Where `text` first appears at or after `from`, once it has been printed; npos when the host
  // ended or the time ran out before.
  size_t WaitFor(const std::string& text, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (true) {
      output_ += process_.readAll().toStdString();
      const size_t at = output_.find(text, from);
      if (at != std::string::npos || std::chrono::steady_clock::now() >= deadline ||
          process_.state() == QProcess::NotRunning)
        return at;
      process_.waitForReadyRead(kReadSliceMs);
    }
  }

  // Asks the host to stop as a service manager does; its exit status, -1 when it crashed or hung.
  int Stop() {
    process_.terminate();
    return Finish();
  }
  int Finish() {
    if (!process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWaitLimit).count())))
      return -1;
    output_ += process_.readAll().toStdString();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

  const std::string& Output() const { return output_; }

 private:
  QProcess process_;
  std::string output_;
};

constexpr size_t kMissing = std::string::npos;

TEST(RobustHost, BacksOffFromAStationThatStopsAnsweringAndTakesItBackGood) {
  SimOnPty sim({1, 2});
  RunningHost host(sim.Path(), {});
  ASSERT_NE(host.WaitFor("pass 2: station 2 D100..D101 = 100 101 good\n"), kMissing)
      << host.Output();

  sim.Serve({1});  // station 2 stops answering
  const size_t down = host.WaitFor("station 2 down: no reply (code 41)");
  ASSERT_NE(down, kMissing) << host.Output();
  // Its probe fails too, and the next one waits twice as long.
  const size_t stillDown = host.WaitFor("station 2 still down; next probe after 200 ms\n", down);
  ASSERT_NE(stillDown, kMissing) << host.Output();
  const std::string whileDown = host.Output().substr(down, stillDown - down);
  EXPECT_NE(whileDown.find("station 2 D100..D101 = 100 101 stale: no reply (code 41)\n"), kMissing)
      << whileDown;
  EXPECT_NE(whileDown.find("station 1 D100..D101 = 100 101 good\n"), kMissing) << whileDown;

  sim.Serve({1, 2});
  const size_t back = host.WaitFor("station 2 back\n", stillDown);
  ASSERT_NE(back, kMissing) << host.Output();
  EXPECT_NE(host.WaitFor("station 2 D100..D101 = 100 101 good\n", back), kMissing) << host.Output();

  EXPECT_EQ(host.Stop(), 0) << host.Output();
  EXPECT_EQ(host.Output().find("station 1 down"), kMissing) << host.Output();
  EXPECT_EQ(host.Output().find("station 1 D100..D101 = 100 101 stale"), kMissing) << host.Output();
  // Every missing reply was followed by a silent line before the next frame.
  EXPECT_TRUE(std::regex_search(host.Output(), std::regex("[1-9][0-9]* silences after a timeout")))
      << host.Output();
}

TEST(RobustHost, HoldsAReadUncertainWhenAFrameFollowsItsReply) {
  SimOnPty sim({1, 2});
  rk27sim::FaultSettings echoing;
  echoing.duplicate = 1;  // every reply comes twice
  sim.Serve({1, 2}, echoing);
  RunningHost host(sim.Path(), {QStringLiteral("--passes"), QStringLiteral("3")});
  EXPECT_EQ(host.Finish(), 0) << host.Output();
  EXPECT_NE(host.Output().find("pass 3: station 1 D100..D101 = 100 101 uncertain: a frame came "
                               "where no reply was due\n"),
            kMissing)
      << host.Output();
  EXPECT_EQ(host.Output().find(" good\n"), kMissing) << host.Output();
  EXPECT_TRUE(std::regex_search(host.Output(), std::regex("[1-9][0-9]* stray frames")))
      << host.Output();
}

}  // namespace
}  // namespace rk27::test
