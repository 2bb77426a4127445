// rk27poll's command line: bad arguments are named and refused, --help shows the defaults.
#include <gtest/gtest.h>

#include "e2e/poll_process.h"

namespace rk27::e2e {
namespace {

TEST(PollCliTest, BadArgumentsAreNamedAndExitWith2) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"sim", "D8000"}, "'D8000': D runs from D0 to D7999"},
      {{"sim", "D7990:20"}, "'D7990:20'"},
      {{"sim", "X18"}, "'X18': X addresses are octal"},
      {{"sim", "Q5"}, "unknown area 'Q'"},
      {{"sim", "SM100"}, "SM runs from SM8000 to SM8511"},
      {{"sim", "CV256"}, "'CV256'"},
      {{"sim", "D0:0"}, "'D0:0'"},
      {{"sim", "2/D0"}, "'2/D0': a station prefix needs --per-station"},
      {{"sim", "--write", "X0=1"}, "X inputs cannot be written"},
      {{"sim", "--write", "D0=70000"}, "'70000'"},
      {{"sim", "--write", "M0=2"}, "'2'"},
      {{"sim", "--baud", "9601", "D0"}, "--baud (-b): '9601'"},
      {{"sim", "-P", "mark", "D0"}, "--parity (-P): 'mark'"},
      {{"sim", "--stop", "3", "D0"}, "--stop (-s)"},
      {{"sim", "--bogus", "D0"}, "unknown option '--bogus'"},
      {{"sim"}, "nothing to do"},
      {{}, "no device given"},
  };
  for (const auto& c : cases) {
    const PollRun run = RunPoll(c.args);
    EXPECT_EQ(run.exitStatus, 2) << c.named;
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
  }
}

TEST(PollCliTest, HelpShowsEveryDefault) {
  const PollRun run = RunPoll({"--help"});
  ASSERT_EQ(run.exitStatus, 0);
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  for (const char* shown :
       {"-b, --baud RATE", "(default 19200)",   "-P, --parity",   "(default even)",
        "-s, --stop",      "-o, --timeout SEC", "(default 1)",    "-a, --station",
        "-l, --period MS", "(default 1000)",    "-1, --one",      "-v, --trace",
        "--block-size",    "(default 32)",      "--retries",      "(default 2)",
        "--char-timeout",  "at least 50)",      "--sim-delay-ms", "(default 1500)"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

TEST(PollCliTest, ADriverThatDoesNotLoadExitsWith3) {
  const PollRun run = RunPoll({"--driver", "/nonexistent/libZerin_RK27_Series.so", "sim", "D0"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.errors.find("cannot load the driver"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace rk27::e2e
