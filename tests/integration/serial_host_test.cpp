// The example host, built against the installed package, on a pseudo-terminal against the
// simulated PLC: it must show the PLC's values on its screens, land its writes in the PLC and
// get its one-shot read; against a PLC that does not answer it must report each failure.
#include <gtest/gtest.h>
#include <zerin_rk27/records.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "e2e/sim_on_pty.h"

namespace rk27::test {
namespace {

using e2e::SimOnPty;

constexpr int kRunLimitMs = 20000;

struct HostRun {
  int exitStatus = -1;
  std::string output;
};

HostRun RunSerialHost(const std::string& device, const QStringList& options) {
  QProcess host;
  host.setProcessChannelMode(QProcess::MergedChannels);
  host.start(QStringLiteral(RK27_SERIAL_HOST), QStringList(options)
                                                   << QString::fromStdString(device));
  HostRun run;
  if (!host.waitForFinished(kRunLimitMs)) {
    host.kill();
    host.waitForFinished();
    ADD_FAILURE() << "serial_host did not finish in time";
  } else {
    run.exitStatus = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
  }
  run.output = host.readAll().toStdString();
  return run;
}

TEST(SerialHost, ShowsThePlcValuesWritesAndReadsOnce) {
  SimOnPty sim({1});
  const HostRun run = RunSerialHost(sim.Path(), {"--passes", "3", "--period", "20"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  for (const char* line :
       {"pass 3: complete", "screen A: D100..D103 = 100 101 102 103\n",
        "screen B: X0..X7 = 1 0 1 0 0 1 0 1\n", "screen B: CV200 = 100000\n",
        "one-shot D104..D105: acknowledged = 104 105\n", "write D200 = 4321: acknowledged\n",
        "write CV210 = 70000: acknowledged\n", "0 retries, 0 given up\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << "missing '" << line << "' in\n"
                                                        << run.output;
  }
  // The writes reached the PLC itself, not only the driver's mirror.
  EXPECT_EQ(sim.Word(1, kAreaD, 200), 4321);
  EXPECT_EQ(sim.Counter(1, 10), 70000u);
}

TEST(SerialHost, ReportsEveryRequestOfAStationThatDoesNotAnswer) {
  SimOnPty sim({2});  // the host polls station 1
  const HostRun run =
      RunSerialHost(sim.Path(), {"--passes", "1", "--period", "20", "--timeout", "30"});
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  for (const char* line :
       {"pass 1: with failures", "no reply (code 41)", "one-shot D104..D105: failed\n",
        "write D200 = 4321: failed\n", "write CV210 = 70000: failed\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << "missing '" << line << "' in\n"
                                                        << run.output;
  }
  EXPECT_EQ(sim.Word(2, kAreaD, 200), 0);
}

}  // namespace
}  // namespace rk27::test
