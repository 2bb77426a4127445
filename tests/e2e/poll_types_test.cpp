// rk27poll with typed values and tag files: each type read and written over a simulated PLC, in
// both word orders, and tags in engineering units.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

// A value that is not an array gives an empty list, and an element that is not a number gives 0. A
// variable missing from a pass therefore shows up as a failed comparison, not as a crash.
std::vector<double> Doubles(const QJsonValue& array) {
  std::vector<double> out;
  for (const QJsonValue& v : array.toArray()) out.push_back(v.toDouble());
  return out;
}

// Each type is checked twice: in the station image, which shows how the value was laid out in
// registers, and in the pass, which shows how it was decoded. Reading back alone would not do,
// because the same word swap in both directions would cancel out.
TEST(PollTypesTest, EachTypeIsWrittenAndReadBackInThePlcsWordOrder) {
  SimOnPty sim({1});
  const PollRun run = RunPoll(PollArgs(sim.Path(), {"-1",
                                                    "--write",
                                                    "D10@s16=-5",
                                                    "--write",
                                                    "D20:3@hex=0x1,0xBEEF,0xffff",
                                                    "--write",
                                                    "D30@u32=305419896",
                                                    "--write",
                                                    "D40@s32=-2",
                                                    "--write",
                                                    "D50:2@f32=3.5,-0.25",
                                                    "--write",
                                                    "D60@bin=0b101",
                                                    "--write",
                                                    "CV201@s32=-7",
                                                    "D10@s16",
                                                    "D20:3@hex",
                                                    "D30@u32",
                                                    "D40@s32",
                                                    "D50:2@f32",
                                                    "D60@bin",
                                                    "CV201@s32"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  for (const QJsonValue& w : run.Events("write")) {
    EXPECT_EQ(w["status"].toString().toStdString(), "done") << w["name"].toString().toStdString();
  }
  // Low word first, as the PLC keeps its 32-bit counters: 0x12345678 is 5678 1234.
  EXPECT_EQ(sim.Word(1, kAreaD, 10), 0xFFFB);
  // The values of a list go to consecutive registers, so the second value of D20:3 is in D21.
  EXPECT_EQ(sim.Word(1, kAreaD, 21), 0xBEEF);
  EXPECT_EQ(sim.Word(1, kAreaD, 30), 0x5678);
  EXPECT_EQ(sim.Word(1, kAreaD, 31), 0x1234);
  // As 32 bits, -2 is 0xFFFFFFFE: the low word 0xFFFE goes to D40 and the sign fills D41 with
  // 0xFFFF.
  EXPECT_EQ(sim.Word(1, kAreaD, 40), 0xFFFE);
  EXPECT_EQ(sim.Word(1, kAreaD, 41), 0xFFFF);
  EXPECT_EQ(sim.Word(1, kAreaD, 50), 0x0000);  // 3.5f is 0x40600000
  EXPECT_EQ(sim.Word(1, kAreaD, 51), 0x4060);
  // The count in D50:2 is of floats, not registers. The second float takes D52 and D53, and its
  // high word is in the latter.
  EXPECT_EQ(sim.Word(1, kAreaD, 53), 0xBE80);  // -0.25f is 0xBE800000
  // 32-bit counters are indexed from CV200, so CV201 is index 1. The value is 2^32 - 7, joined
  // from the counter's two registers.
  EXPECT_EQ(sim.Counter(1, 1), 0xFFFFFFF9u);

  // If the run reported no pass, at() throws and the test fails here, before anything is read from
  // a missing element.
  const QJsonValue pass = run.Events("pass").at(0);
  EXPECT_EQ(Numbers(VariableIn(pass, "D10@s16")["values"]), V{-5});
  EXPECT_EQ(Numbers(VariableIn(pass, "D20:3@hex")["values"]), (V{1, 0xBEEF, 0xFFFF}));
  EXPECT_EQ(Numbers(VariableIn(pass, "D30@u32")["values"]), V{305419896});
  EXPECT_EQ(Numbers(VariableIn(pass, "D40@s32")["values"]), V{-2});
  // Both numbers are exact in binary floating point, so they survive the trip through 32 bits and
  // JSON and can be compared for equality.
  EXPECT_EQ(Doubles(VariableIn(pass, "D50:2@f32")["values"]), (std::vector<double>{3.5, -0.25}));
  EXPECT_EQ(Numbers(VariableIn(pass, "D60@bin")["values"]), V{5});
  EXPECT_EQ(Numbers(VariableIn(pass, "CV201@s32")["values"]), V{-7});
}

// Reading and writing use different registers here, each checked against words set or read
// directly in the image, so neither direction can hide a mistake in the other.
TEST(PollTypesTest, HighFirstWordOrderSwapsTheRegisters) {
  SimOnPty sim({1});
  sim.SetWord(1, kAreaD, 300, 0x1234);
  sim.SetWord(1, kAreaD, 301, 0x5678);
  const PollRun run = RunPoll(PollArgs(
      sim.Path(), {"-1", "--word-order", "high-first", "--write", "D310@f32=3.5", "D300@u32"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // Low word first, the same two registers would read as 0x56781234.
  EXPECT_EQ(Numbers(VariableIn(run.Events("pass").at(0), "D300@u32")["values"]), V{0x12345678});
  EXPECT_EQ(sim.Word(1, kAreaD, 310), 0x4060);
  EXPECT_EQ(sim.Word(1, kAreaD, 311), 0x0000);
}

// A tag's value is raw * scale + offset, and a write goes the other way. Only the two tags that
// are written are marked writable.
TEST(PollTypesTest, TagsReadAndWriteInEngineeringUnits) {
  SimOnPty sim({1});
  sim.SetWord(1, kAreaD, 100, 0xFF38);  // -200 raw: -2.00 m
  // The process id keeps test processes that run at the same time from sharing one file.
  const std::string path = ::testing::TempDir() + "tags_" + std::to_string(getpid()) + ".json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before rk27poll is started to read it.
  std::ofstream(path) << R"({"tags": [
      {"name": "Level", "address": "D100@s16", "scale": 0.01, "unit": "m"},
      {"name": "Heater", "address": "D120", "scale": 0.1, "offset": -50, "unit": "%",
       "writable": true},
      {"name": "Pump", "address": "Y2", "writable": true, "station": 1},
      {"name": "Never", "address": "D130"}]})";

  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--tags", path, "-1", "--write", "Heater=12.5", "--write",
                                    "Pump=1", "Level", "Heater", "Pump"}));
  // Removed before the first ASSERT, which would leave the test early and the file behind.
  std::remove(path.c_str());

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(sim.Word(1, kAreaD, 120), 625);  // (12.5 + 50) / 0.1
  EXPECT_TRUE(sim.Bit(1, kAreaY, 2));
  const QJsonValue pass = run.Events("pass").at(0);
  EXPECT_EQ(Doubles(VariableIn(pass, "Level")["values"]), std::vector<double>{-2.0});
  // The raw value is taken after the type and before the scale: 0xFF38 as s16 is -200, where an
  // unsigned reading would give 65336.
  EXPECT_EQ(Numbers(VariableIn(pass, "Level")["raw"]), V{-200});
  EXPECT_EQ(VariableIn(pass, "Level")["unit"].toString().toStdString(), "m");
  // Read back from the register: 625 * 0.1 - 50 = 12.5.
  EXPECT_EQ(Doubles(VariableIn(pass, "Heater")["values"]), std::vector<double>{12.5});
  EXPECT_EQ(Numbers(VariableIn(pass, "Pump")["values"]), V{1});
  EXPECT_FALSE(pass["time"].toString().isEmpty());
}

TEST(PollTypesTest, TablesShowTypedValuesAndTagUnits) {
  SimOnPty sim({1});
  // One word seen three ways below: 0xFFFB is -5 as s16 and 65531 unsigned.
  sim.SetWord(1, kAreaD, 100, 0xFFFB);
  const PollRun run =
      RunPoll({sim.Path(), "-l", "0", "-o", "0.2", "-1", "D100@s16", "D100@hex", "D100"});

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  std::string text;
  // Each line gets its newline back, so that a pattern ending in one also proves that nothing
  // follows the value on its row.
  for (const std::string& line : run.lines) text += line + "\n";
  EXPECT_NE(text.find("D100@s16       -5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("D100@hex       0xFFFB\n"), std::string::npos) << text;
  EXPECT_NE(text.find("D100           65531  0xFFFB\n"), std::string::npos) << text;

  // Station 2 never answers: no value yet, and the failed read marks it stale.
  const PollRun silent = RunPoll({sim.Path(), "-o", "0.05", "--retries", "0", "-a", "2", "-1",
                                  "--tags", RK27_PLANT_TAGS, "Tank1Level", "D100"});
  EXPECT_EQ(silent.exitStatus, 1);
  text.clear();
  for (const std::string& line : silent.lines) text += line + "\n";
  EXPECT_NE(text.find("Tank1Level     -  stale\n"), std::string::npos) << text;
  EXPECT_NE(text.find("D100           -  stale\n"), std::string::npos) << text;
  // Both variables are served by one request, so a single failure line has to name them both.
  EXPECT_NE(text.find("failed: Tank1Level, D100 (request D100) at station 2: no reply (41)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace rk27::e2e
