// rk27poll's line options against rk27sim on a pseudo-terminal: a line that echoes each request,
// a master at the wrong settings, RS-485 mode on a device without it, and the rates and parity
// letters a line takes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"

namespace rk27::e2e {
namespace {

constexpr int kLineFailure = 3;
constexpr int kBadCommandLine = 2;

// The rk27sim program on a pseudo-terminal with `options`, until the test ends.
class SimProgram {
 public:
  explicit SimProgram(std::vector<std::string> options) {
    options.insert(options.begin(), {RK27SIM_PATH, "--pty", "--no-live"});
    std::vector<char*> argv;
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    EXPECT_EQ(posix_spawn(&pid_, RK27SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The first line ends with the pseudo-terminal to open; the wait ends with it.
    FILE* output = fdopen(out[0], "r");
    char line[512] = {};
    if (output != nullptr && fgets(line, sizeof line, output) != nullptr) {
      const std::string first(line, strcspn(line, "\n"));
      path_ = first.substr(first.rfind(' ') + 1);
    }
    if (output != nullptr) fclose(output);
    EXPECT_FALSE(path_.empty());
  }
  ~SimProgram() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = 0;
  std::string path_;
};

TEST(PollLineSettingsTest, EachCaseShowsTheValuesOrNamesWhatFailed) {
  const struct {
    const char* name;
    std::vector<std::string> sim;  // rk27sim's options
    std::vector<std::string> args;
    int exit;
    const char* said;  // in stderr or the summary's first failure and hint; empty: values good
  } cases[] = {
      {"echo taken away", {"--echo"}, {"--echo"}, 0, ""},
      {"echo unlooked for", {"--echo"}, {}, 1, "the request came back"},
      {"no echo where one is awaited", {}, {"--echo"}, 0, "did not return the request"},
      {"master at the wrong settings",
       {"--wrong-framing", "1"},
       {},
       1,
       "check the baud rate, parity and stop"},
      {"RS-485 on a pseudo-terminal", {}, {"--rs485"}, kLineFailure, "refuses RS-485 mode"},
      {"RTS delays ask for RS-485",
       {},
       {"--rts-delay", "2,1"},
       kLineFailure,
       "refuses RS-485 mode"},
      {"parity letter", {"-P", "o"}, {"-P", "o"}, 0, ""},
      {"parity letter in capitals", {"-P", "N"}, {"-P", "N"}, 0, ""},
      {"highest rate", {"-b", "921600"}, {"-b", "921600"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram sim(c.sim);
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

// A device server or gateway keeps its own serial side: the serial options are a slip of the
// command line, refused before any line is opened, rather than taken and left undone.
TEST(PollLineSettingsTest, SerialOptionsAreRefusedOnANetworkDevice) {
  const struct {
    const char* device;
    std::vector<std::string> options;
    const char* said;
  } cases[] = {{"tcp://127.0.0.1:9", {"--echo"}, "--echo set up a serial port"},
               {"mbap://127.0.0.1", {"--rs485"}, "--rs485 set up a serial port"},
               {"tcp://127.0.0.1:9", {"--rs485", "--rts-delay", "1,1", "--echo"}, "--rs485 and"},
               {"mbap://127.0.0.1:9", {"--echo"}, "'mbap://127.0.0.1:9' is a network device"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-1", "D100"});
    const PollRun run = RunPoll(PollArgs(c.device, args));
    EXPECT_EQ(run.exitStatus, kBadCommandLine) << c.device << " " << c.options.front();
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
  }
}

}  // namespace
}  // namespace rk27::e2e
