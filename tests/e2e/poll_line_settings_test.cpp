// rk27poll's line options against a simulated PLC on a pseudo-terminal: a line that echoes each
// request, a master at the wrong settings, RS-485 mode on a device without it, and the rates and
// parity letters a line takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "simulator/simulated_plc.h"

namespace rk27::e2e {
namespace {

constexpr int kLineFailure = 3;

// One simulated station on a pseudo-terminal, with the echo and the faults of a case.
class EchoingSim {
 public:
  EchoingSim(bool echo, double wrongFraming) {
    std::string error;
    master_ = rk27sim::OpenPseudoTerminal(&path_, &error);
    EXPECT_GE(master_, 0) << error;
    rk27sim::SimSettings settings;
    settings.fd = master_;
    settings.live = false;
    settings.echo = echo;
    settings.faults.wrongFraming = wrongFraming;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    EXPECT_TRUE(plc_->Start(&error)) << error;
  }
  ~EchoingSim() {
    plc_.reset();
    if (master_ >= 0) close(master_);
  }
  EchoingSim(const EchoingSim&) = delete;
  EchoingSim& operator=(const EchoingSim&) = delete;

  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

TEST(PollLineSettingsTest, EachCaseShowsTheValuesOrNamesWhatFailed) {
  const struct {
    const char* name;
    bool echo;            // the line returns each request
    double wrongFraming;  // share of replies garbled as at another rate
    std::vector<std::string> args;
    int exit;
    const char* said;  // in stderr or the summary's first failure and hint; empty: values good
  } cases[] = {
      {"echo taken away", true, 0, {"--echo"}, 0, ""},
      {"echo unlooked for", true, 0, {}, 1, "the request came back"},
      {"no echo where one is awaited", false, 0, {"--echo"}, 0, "did not return the request"},
      {"master at the wrong settings", false, 1, {}, 1, "check the baud rate, parity and stop"},
      {"RS-485 on a pseudo-terminal", false, 0, {"--rs485"}, kLineFailure, "refuses RS-485 mode"},
      {"RTS delays ask for RS-485",
       false,
       0,
       {"--rts-delay", "2,1"},
       kLineFailure,
       "refuses RS-485 mode"},
      {"parity letter", false, 0, {"-P", "o"}, 0, ""},
      {"parity letter in capitals", false, 0, {"-P", "N"}, 0, ""},
      {"highest rate", false, 0, {"-b", "921600"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EchoingSim sim(c.echo, c.wrongFraming);
    std::vector<std::string> rest = c.args;
    rest.insert(rest.end(), {"--retries", "1", "-1", "D100:2"});
    const PollRun run = RunPoll(PollArgs(sim.Path(), rest));

    EXPECT_EQ(run.exitStatus, c.exit) << run.errors;
    const QJsonValue summary = run.Summary();
    const std::string told = run.errors +
                             summary["first_failed_pass"]["failures"][0].toString().toStdString() +
                             summary["hint"].toString().toStdString();
    EXPECT_NE(told.find(c.said), std::string::npos) << told;
    if (c.exit == 0) {
      const QJsonValue variable = VariableIn(run.Events("pass").at(0), "D100:2");
      EXPECT_EQ(Numbers(variable["values"]), (std::vector<long long>{100, 101}));
      EXPECT_EQ(Flags(variable["stale"]), (std::vector<bool>{false, false}));
    }
  }
}

// A device server or gateway keeps its own serial side: the serial options are refused before
// anything is sent, rather than taken and left undone.
TEST(PollLineSettingsTest, SerialOptionsAreRefusedOnANetworkDevice) {
  const struct {
    const char* device;
    const char* option;
  } cases[] = {{"tcp://127.0.0.1:9", "--echo"},
               {"mbap://127.0.0.1", "--rs485"},
               {"mbap://127.0.0.1:9", "--echo"}};
  for (const auto& c : cases) {
    const PollRun run = RunPoll(PollArgs(c.device, {c.option, "-1", "D100"}));
    EXPECT_EQ(run.exitStatus, kLineFailure) << c.device << " " << c.option;
    EXPECT_NE(run.errors.find("RS-485 mode and the echo are set on a serial line"),
              std::string::npos)
        << run.errors;
  }
}

}  // namespace
}  // namespace rk27::e2e
