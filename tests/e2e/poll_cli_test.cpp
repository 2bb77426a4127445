// rk27poll's command line: bad input is named and refused with its exit status, --help shows
// the defaults, the types and the tag file format.
#include <gtest/gtest.h>

#include "e2e/poll_process.h"
#include "e2e/temp_tag_file.h"

namespace rk27::e2e {
namespace {

// Table-driven: each row starts rk27poll once with its own arguments and checks two things, the
// exit status and a piece of the error text. Status 2 goes with arguments or tag files that are
// refused for what they say, status 3 with a driver library or a device that cannot be loaded or
// opened.
TEST(PollCliTest, BadInputIsNamedWithItsExitStatus) {
  // The three tags serve different rows. Level has no "writable", so Level=1 is refused whatever
  // the value. Valve is a single bit, so 2 is out of range and 0.5 lies between 0 and 1. U16 names
  // no type in its address and is judged as u16, so 1.5 is refused with 1 and 2 as its neighbours.
  const TagFile good(R"({"tags": [{"name": "Level", "address": "D100@s16", "scale": 0.5},
                                   {"name": "Valve", "address": "Y1", "writable": true},
                                   {"name": "U16", "address": "D10", "writable": true}]})");
  const TagFile noAddress(R"({"tags": [{"name": "Level"}]})");
  // The address is valid, so the misspelt key is the one thing to refuse: an unknown field is an
  // error, not skipped.
  const TagFile typo(R"({"tags": [{"name": "Level", "address": "D0", "scle": 2}]})");
  const TagFile badAddress(R"({"tags": [{"name": "Level", "address": "D0@f64"}]})");
  // The addresses differ, so it is the repeated name alone that clashes.
  const TagFile twice(
      R"({"tags": [{"name": "A", "address": "D0"}, {"name": "A", "address": "D1"}]})");
  // Cut off inside the array, so parsing fails before there is a tag to name; the message is
  // expected to give the file's path instead.
  const TagFile notJson("{\"tags\": [");
  // Several rows sit just past a limit. D7990:20 would end at D8009, beyond D7999; D7999@f32 would
  // need D8000 as its second register; X18 has a digit that octal lacks.
  const struct {
    // Handed to RunPoll as they stand, without the common arguments of PollArgs, so the empty list
    // really tests a call with no device.
    std::vector<std::string> args;
    int status;
    // A part of the message, not all of it. It is a std::string because the row for the broken
    // JSON file builds it from a path known only at run time.
    std::string named;
  } cases[] = {
      {{"sim", "D8000"}, 2, "'D8000': D runs from D0 to D7999"},
      {{"sim", "D7990:20"}, 2, "'D7990:20': runs past the end"},
      {{"sim", "X18"}, 2, "'X18': X addresses are octal"},
      {{"sim", "Q5"}, 2, "unknown area 'Q'"},
      {{"sim", "SM100"}, 2, "SM runs from SM8000 to SM8511"},
      {{"sim", "CV256"}, 2, "'CV256'"},
      {{"sim", "D0:0"}, 2, "'D0:0'"},
      {{"sim", "2/D0"}, 2, "'2/D0': a station prefix needs --per-station"},
      {{"sim", "D0@f64"}, 2, "'D0@f64': unknown type 'f64'"},
      {{"sim", "D7999@f32"}, 2, "'D7999@f32': the 32-bit values need 2 registers"},
      {{"sim", "M0@s16"}, 2, "bit areas hold 0/1"},
      {{"sim", "--write", "X0=1"}, 2, "X inputs cannot be written"},
      {{"sim", "--write", "D0=70000"}, 2, "'70000' is out of range for u16: 0 to 65535"},
      {{"sim", "--write", "D0@s16=-40000"}, 2, "out of range for s16: -32768 to 32767"},
      {{"sim", "--write", "D0@u32=-1"}, 2, "out of range for u32: 0 to 4294967295"},
      {{"sim", "--write", "D0@f32=abc"}, 2, "'abc' is not a number"},
      {{"sim", "--write", "D0:3@hex=1,2"}, 2, "'D0:3@hex=1,2': 3 values named, 2 given"},
      {{"sim", "--write", "M0=2"}, 2, "'2' is out of range for bit: 0 to 1"},
      {{"sim", "--write", "D0"}, 2, "expected VARIABLE=VALUE"},
      {{"sim", "--baud", "9601", "D0"}, 2, "--baud (-b): '9601'"},
      {{"sim", "-b", "1000000", "D0"}, 2, "'1000000' is not a standard rate (1200 2400"},
      {{"sim", "-o", "0.0005", "D0"}, 2, "--timeout (-o): '0.0005' is not a number from 0.001"},
      {{"sim", "-a", "248", "D0"}, 2, "--station (-a): '248' is not a number from 0 to 247"},
      {{"sim", "-a", "0", "D0"},
       2,
       "station 0 is the broadcast address and cannot be read; use -a with 1 to 247"},
      {{"sim", "--sim-seed", "-1", "D0"}, 2, "--sim-seed: '-1' is not a number from 0"},
      {{"sim", "-P", "mark", "D0"}, 2, "--parity (-P): 'mark'"},
      {{"sim", "--stop", "3", "D0"}, 2, "--stop (-s)"},
      {{"sim", "--word-order", "middle", "D0"}, 2, "'middle' is not low-first or high-first"},
      {{"sim", "--bogus", "D0"}, 2, "unknown option '--bogus'"},
      {{"sim"}, 2, "nothing to do"},
      {{}, 2, "no device given"},
      {{"--tags", "/nonexistent/plant.json", "sim", "D0"},
       2,
       "/nonexistent/plant.json: cannot read"},
      {{"--tags", notJson.Path(), "sim", "D0"}, 2, notJson.Path() + ": not JSON"},
      {{"--tags", noAddress.Path(), "sim", "D0"}, 2, "tag 'Level', field 'address': is missing"},
      {{"--tags", typo.Path(), "sim", "D0"}, 2, "field 'scle': unknown field"},
      {{"--tags", badAddress.Path(), "sim", "D0"}, 2, "tag 'Level', field 'address': 'D0@f64'"},
      {{"--tags", twice.Path(), "sim", "D0"}, 2, "used by an earlier tag"},
      {{"--tags", good.Path(), "sim", "--write", "Level=1"}, 2, "tag 'Level' is not writable"},
      {{"--tags", good.Path(), "sim", "--write", "Valve=2"}, 2, "'Valve=2': '2' is out of range"},
      {{"--tags", good.Path(), "sim", "--write", "U16=1.5"},
       2,
       "'U16=1.5': '1.5' cannot be held exactly by u16; the nearest are 1 and 2"},
      {{"--tags", good.Path(), "sim", "--write", "Valve=0.5"}, 2, "the nearest are 0 and 1"},
      {{"--tags", good.Path(), "sim", "Lvl"}, 2, "'Lvl': unknown area 'LVL'"},
      {{"sim", "--block-size", "1", "CV200"}, 2, "'CV200': 32-bit counters are read with a block"},
      {{"--driver", "/nonexistent/libZerin_RK27_Series.so", "sim", "D0"},
       3,
       "cannot load the driver"},
      {{"/nonexistent/ttyUSB9", "D0"}, 3, "cannot open /nonexistent/ttyUSB9"},
      {{"/dev/null", "D0"}, 3, "/dev/null is not a serial line"},
  };
  for (const auto& c : cases) {
    const PollRun run = RunPoll(c.args);
    // Both checks are EXPECT, so a failing row does not keep the later ones from running; the
    // expected text printed here tells which row it was.
    EXPECT_EQ(run.exitStatus, c.status) << c.named;
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
  }
}

TEST(PollCliTest, HelpShowsEveryDefault) {
  const PollRun run = RunPoll({"--help"});
  ASSERT_EQ(run.exitStatus, 0);
  std::string text;
  // The line breaks are put back so that the end of one line and the start of the next cannot
  // together pass for a text sought below.
  for (const std::string& line : run.lines) text += line + "\n";
  // Each text is sought on its own, anywhere in the help, so order does not matter. The closing
  // bracket does: "(default 1)" is not satisfied by "(default 1000)". A changed default or range
  // has to be changed here too.
  for (const char* shown : {"-b, --baud RATE",
                            "(default 19200)",
                            "-P, --parity",
                            "(default even)",
                            "-s, --stop",
                            "-o, --timeout SEC",
                            "(default 1)",
                            "-a, --station",
                            "-l, --period MS",
                            "(default 1000)",
                            "-1, --one",
                            "-v, --trace",
                            "--block-size",
                            "(default 32)",
                            "--retries",
                            "(default 2)",
                            "--char-timeout",
                            "0.001 to 60",
                            "0 (broadcast) to 247",
                            "1 to 123",
                            "0 to 100",
                            "(default 50, or the",
                            "--sim-delay-ms",
                            "(default 1500)",
                            "--word-order",
                            "--tags FILE",
                            "u16 (default)  s16  hex  bin  u32  s32  f32",
                            "Tag files",
                            "\"scale\": 0.1",
                            "rk27poll --tags examples/plant.json"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace rk27::e2e
