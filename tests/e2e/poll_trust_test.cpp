// rk27poll on lines whose replies come late or twice, over a pseudo-terminal and over tcp://:
// RTU replies name no request, so each such reply could pass for the answer to the next frame.
// Whatever the line does, no value that differs from the simulator's image is shown good, and
// most values still are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27::e2e {
namespace {

enum class Line { kPty, kTcp };

struct Case {
  const char* name;
  Line line;
  int baud;
  double timeoutSeconds;
  double delay;  // probability of a reply after delayMs
  int delayMs;
  double duplicate;
  std::vector<std::string> variables;
  int cycles;
};

// Registers that tell one request's reply from another's: D100.. hold 100.., D200.. 0, and the
// two blocks of D1000 and D1032 their own numbers.
constexpr int kNumberedFrom[] = {1000, 1032};
constexpr int kNumbered = 2;

const Case kCases[] = {
    {"LateOnPty", Line::kPty, 19200, 0.3, 0.3, 700, 0, {"D100:4", "D200:4"}, 15},
    {"LateOverTcp", Line::kTcp, 19200, 0.3, 0.3, 700, 0, {"D100:4", "D200:4"}, 15},
    {"LateByLessThanATimeoutMoreOnPty",
     Line::kPty,
     115200,
     0.1,
     0.2,
     150,
     0,
     {"D100:4", "D200:4", "D1000:2", "D1032:2"},
     20},
    {"TwiceOnPty", Line::kPty, 230400, 0.2, 0, 0, 0.2, {"D1000:2", "D1032:2"}, 60},
    {"TwiceOverTcp", Line::kTcp, 230400, 0.2, 0, 0, 0.2, {"D1000:2", "D1032:2"}, 60},
    {"OftenTwiceOnPty", Line::kPty, 115200, 0.1, 0, 0, 0.5, {"D100:4", "D200:4", "D1000:2"}, 40},
    {"LateAndTwiceOverTcp",
     Line::kTcp,
     115200,
     0.1,
     0.1,
     250,
     0.1,
     {"D100:4", "D200:4", "D1000:2", "D1032:2"},
     25},
};

// The simulated PLC, paced as a real line of the case's baud rate, on a pseudo-terminal or as a
// device server on a loopback port.
class PacedSim {
 public:
  explicit PacedSim(const Case& c) {
    rk27sim::SimSettings settings;
    settings.baud = c.baud;
    settings.parity = 'E';
    settings.live = false;
    settings.pace = true;
    settings.faults.delay = c.delay;
    settings.faults.delayMs = c.delayMs;
    settings.faults.duplicate = c.duplicate;
    if (c.line == Line::kPty) {
      std::string error;
      master_ = rk27sim::OpenPseudoTerminal(&path_, &error);
      EXPECT_GE(master_, 0) << error;
      settings.fd = master_;
    } else {
      settings.network = rk27sim::Network::kRtuOverTcp;
    }
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    std::string error;
    EXPECT_TRUE(plc_->Start(&error)) << error;
    for (int first : kNumberedFrom) {
      for (int i = first; i < first + kNumbered; ++i) plc_->SetRegister(1, Address(i), i);
    }
    device_ =
        c.line == Line::kPty ? path_ : "tcp://127.0.0.1:" + std::to_string(plc_->ListeningPort());
  }
  ~PacedSim() {
    plc_.reset();
    if (master_ >= 0) close(master_);
  }
  PacedSim(const PacedSim&) = delete;
  PacedSim& operator=(const PacedSim&) = delete;

  const std::string& Device() const { return device_; }
  uint16_t Word(int index) const { return plc_->Register(1, Address(index)); }

 private:
  static int Address(int index) { return *rk27sim::ModbusAddress(kAreaD, index); }

  int master_ = -1;
  std::string path_;
  std::string device_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

// "D1032:2" -> 1032.
int FirstOf(const std::string& variable) {
  return std::stoi(variable.substr(1, variable.find(':') - 1));
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class PollTrustTest : public ::testing::TestWithParam<Case> {};

TEST_P(PollTrustTest, NoValueOfAnotherRequestIsShownGood) {
  const Case& c = GetParam();
  PacedSim sim(c);
  std::vector<std::string> args = {sim.Device(), "--json",
                                   "-l",         "0",
                                   "-b",         std::to_string(c.baud),
                                   "-o",         std::to_string(c.timeoutSeconds),
                                   "--cycles",   std::to_string(c.cycles)};
  args.insert(args.end(), c.variables.begin(), c.variables.end());
  const PollRun run = RunPoll(args, nullptr, std::chrono::seconds(50));
  ASSERT_NE(run.exitStatus, -1) << "killed after the time limit";

  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), static_cast<size_t>(c.cycles)) << run.errors;
  int good = 0;
  int shown = 0;
  for (const QJsonValue& pass : passes) {
    for (const std::string& name : c.variables) {
      const QJsonValue variable = VariableIn(pass, name);
      const std::vector<long long> values = Numbers(variable["values"]);
      const std::vector<bool> stale = Flags(variable["stale"]);
      const std::vector<bool> uncertain = Flags(variable["uncertain"]);
      ASSERT_EQ(uncertain.size(), values.size()) << name;
      for (size_t i = 0; i < values.size(); ++i) {
        ++shown;
        if (values[i] == kNoValue || stale[i] || uncertain[i]) continue;
        ++good;
        EXPECT_EQ(values[i], sim.Word(FirstOf(name) + static_cast<int>(i)))
            << name << " value " << i << " shown good in pass " << pass["pass"].toInt();
      }
    }
  }
  EXPECT_GT(2 * good, shown) << good << " of " << shown << " values good";
  // A duplicated reply is a frame where no reply was due, and the summary counts it.
  if (c.duplicate > 0) {
    EXPECT_GE(run.Summary()["unexpected_frames"].toInt(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, PollTrustTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace rk27::e2e
