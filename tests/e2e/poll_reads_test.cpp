// rk27poll reading a simulated PLC: cyclic reads of every area, one-shot reads, relay frames
// and one value set per station.
#include <gtest/gtest.h>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

// Puts set bits at distinct offsets in each area, so that a read shifted by one or sent to another
// area gives a different list. All variables go through a single pass, and each is then looked up
// in it by the name it had on the command line.
TEST(PollReadsTest, CyclicReadsOfEveryAreaShowTheImage) {
  SimOnPty sim({1});
  sim.SetBit(1, kAreaX, 15, true);  // X17 (octal); X0-X7 are preset to 0xA5
  sim.SetBit(1, kAreaY, 5, true);
  sim.SetBit(1, kAreaM, 5, true);
  sim.SetBit(1, kAreaM, 2000, true);  // the upper block of M
  sim.SetBit(1, kAreaM, 2002, true);
  // The simulator's SM and SD indexes count from 0 while the command line counts from 8000: index
  // 1 here is read as SM8001, and SD index 2 below as SD8002.
  sim.SetBit(1, kAreaSM, 1, true);
  sim.SetBit(1, kAreaS, 100, true);
  sim.SetBit(1, kAreaT, 7, true);
  sim.SetBit(1, kAreaC, 3, true);
  sim.SetWord(1, kAreaSD, 2, 0xBEEF);
  sim.SetWord(1, kAreaTV, 5, 555);
  sim.SetWord(1, kAreaCV, 10,
              1010);  // D100, D101 and CV200, CV201 are preset: 100, 101, 100000, 0x12345678

  const PollRun run = RunPoll(
      PollArgs(sim.Path(), {"-1", "X10:8", "X0:8", "Y0:8", "M0:8", "M2000:3", "SM8000:2", "S96:8",
                            "T0:8", "C0:4", "D100:2", "SD8002", "TV5", "CV10", "CV200:2"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> passes = run.Events("pass");
  // An assertion rather than an expectation, since passes[0] is indexed right after it.
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_TRUE(passes[0]["ok"].toBool());
  // Bits are listed from the lowest address up. X10:8 starts at octal 10, which is 8, so X17 (15)
  // comes last; 0xA5 read from its lowest bit gives 1, 0, 1, 0, 0, 1, 0, 1; S100 is the fifth of
  // S96:8, as 100 - 96 = 4.
  const struct {
    const char* name;
    V values;
  } cases[] = {
      {"X10:8", V{0, 0, 0, 0, 0, 0, 0, 1}},
      {"X0:8", V{1, 0, 1, 0, 0, 1, 0, 1}},
      {"Y0:8", V{0, 0, 0, 0, 0, 1, 0, 0}},
      {"M0:8", V{0, 0, 0, 0, 0, 1, 0, 0}},
      {"M2000:3", V{1, 0, 1}},
      {"SM8000:2", V{0, 1}},
      {"S96:8", V{0, 0, 0, 0, 1, 0, 0, 0}},
      {"T0:8", V{0, 0, 0, 0, 0, 0, 0, 1}},
      {"C0:4", V{0, 0, 0, 1}},
      {"D100:2", V{100, 101}},
      {"SD8002", V{0xBEEF}},
      {"TV5", V{555}},
      {"CV10", V{1010}},
      {"CV200:2", V{100000, 0x12345678}},
  };
  for (const auto& c : cases) {
    const QJsonValue variable = VariableIn(passes[0], c.name);
    EXPECT_EQ(Numbers(variable["values"]), c.values) << c.name;
    // Expects one stale flag per value, all false, so a list of the wrong length fails too.
    EXPECT_EQ(Flags(variable["stale"]), std::vector<bool>(c.values.size(), false)) << c.name;
  }
  EXPECT_EQ(run.Summary()["errors"].toInt(), 0);
}

// The hook changes the simulator while rk27poll is still running, which works because RunPoll
// calls it as soon as the line of the first pass has been read.
TEST(PollReadsTest, CyclicPassesFollowChangesInThePlc) {
  SimOnPty sim({1});
  int passesSeen = 0;
  // Passes start 300 ms apart, so the change lands between the first and the last.
  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--cycles", "3", "-l", "300", "D100", "M5"}),
              [&](const QJsonValue& event) {
                // The order of the two conditions matters: the counter goes up only for pass
                // events, so a start or summary event cannot use up the first count.
                if (event["event"].toString().toStdString() != "pass" || ++passesSeen != 1) return;
                sim.SetWord(1, kAreaD, 100, 4321);
                sim.SetBit(1, kAreaM, 5, true);
              });

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(Numbers(VariableIn(passes[0], "D100")["values"]), V{100});
  // Only the last pass is held to the new values; the first was printed before the change, and the
  // middle one is left unchecked.
  EXPECT_EQ(Numbers(VariableIn(passes[2], "D100")["values"]), V{4321});
  EXPECT_EQ(Numbers(VariableIn(passes[2], "M5")["values"]), V{1});
  EXPECT_EQ(run.Summary()["passes"].toInt(), 3);
  // The waits for the period are reported apart from the passes' own time.
  EXPECT_GT(run.Summary()["period_wait_ms"].toDouble(), 0);
}

// One-shot reads alone, with no cyclic variable on the command line, so results arrive as "once"
// events and no pass is expected. M3:10 spans M3 to M12, which puts the set bits 3, 9 and 12 at
// offsets 0, 6 and 9.
TEST(PollReadsTest, OneShotReadsAreCutIntoBlocksAndReportedOnce) {
  SimOnPty sim({1});
  for (int m : {3, 9, 12}) sim.SetBit(1, kAreaM, m, true);
  sim.SetWord(1, kAreaSD, 2, 7);

  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--block-size", "2", "--once", "D100:5", "--once", "X0:8",
                                    "--once", "M3:10", "--once", "SD8002"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> once = run.Events("once");
  // Four reads must give exactly four events: blocks of a split read are joined again before they
  // are reported.
  ASSERT_EQ(once.size(), 4u);
  const struct {
    const char* name;
    V values;
  } cases[] = {
      {"D100:5", V{100, 101, 102, 103, 104}},
      {"X0:8", V{1, 0, 1, 0, 0, 1, 0, 1}},
      {"M3:10", V{1, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
      {"SD8002", V{7}},
  };
  for (const auto& c : cases) {
    const QJsonValue event = Named(once, c.name);
    EXPECT_EQ(event["status"].toString().toStdString(), "done") << c.name;
    EXPECT_EQ(event["notified"].toInt(), 1) << c.name;  // the driver's callback: done
    EXPECT_EQ(Numbers(event["values"]), c.values) << c.name;
  }
  // Blocks of 2 words: D100:5 takes three requests, the others one each.
  EXPECT_EQ(run.Summary()["frames_sent"].toInt(), 6);
  EXPECT_TRUE(run.Events("pass").empty());
}

// Mixes cyclic reads, writes and one-shot reads in a single run with --relay, so each kind of
// request has to work in that framing.
TEST(PollReadsTest, RelayFramesReadAndWrite) {
  SimOnPty sim({1}, true);
  sim.SetWord(1, kAreaSD, 2, 0x1234);
  sim.SetBit(1, kAreaM, 1, true);

  const PollRun run = RunPoll(
      PollArgs(sim.Path(), {"--relay", "-1", "D100:3", "M0:8", "CV200:2", "--write", "D10=55",
                            "--write", "Y2=1", "--once", "SD8002", "--once", "CV201"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 1u);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces; a list of one value needs none.
  EXPECT_EQ(Numbers(VariableIn(passes[0], "D100:3")["values"]), (V{100, 101, 102}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "M0:8")["values"]), (V{0, 1, 0, 0, 0, 0, 0, 0}));
  // CV200 and up hold values wider than 16 bits: 100000 exceeds 65535, and the count of 2 means
  // two such values, not two words. The one-shot CV201 below must match the second of them.
  EXPECT_EQ(Numbers(VariableIn(passes[0], "CV200:2")["values"]), (V{100000, 0x12345678}));
  EXPECT_EQ(Numbers(Named(run.Events("once"), "SD8002")["values"]), V{0x1234});
  EXPECT_EQ(Numbers(Named(run.Events("once"), "CV201")["values"]), V{0x12345678});
  for (const char* write : {"D10=55", "Y2=1"}) {
    EXPECT_EQ(Named(run.Events("write"), write)["status"].toString().toStdString(), "done")
        << write;
  }
  // The simulator's own memory is checked as well, since the "done" status is only what rk27poll
  // reports.
  EXPECT_EQ(sim.Word(1, kAreaD, 10), 55);
  EXPECT_TRUE(sim.Bit(1, kAreaY, 2));
}

// Both stations are read at the same addresses but hold different data, so values kept under the
// address alone would show up as a mismatch.
TEST(PollReadsTest, PerStationModeKeepsTheValuesOfEachStation) {
  SimOnPty sim({1, 2});
  sim.SetWord(2, kAreaD, 100, 2000);
  sim.SetBit(2, kAreaM, 0, true);

  const PollRun run = RunPoll(PollArgs(sim.Path(), {"--per-station", "-1", "1/D100:2", "2/D100:2",
                                                    "1/M0:2", "2/M0:2", "--write", "2/D20=9"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(Numbers(VariableIn(passes[0], "1/D100:2")["values"]), (V{100, 101}));
  // Only D100 was changed on station 2; D101 still has the preset 101, the same as on station 1.
  EXPECT_EQ(Numbers(VariableIn(passes[0], "2/D100:2")["values"]), (V{2000, 101}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "1/M0:2")["values"]), (V{0, 0}));
  EXPECT_EQ(Numbers(VariableIn(passes[0], "2/M0:2")["values"]), (V{1, 0}));
  EXPECT_EQ(Named(run.Events("write"), "2/D20=9")["status"].toString().toStdString(), "done");
  EXPECT_EQ(sim.Word(2, kAreaD, 20), 9);
  // Station 1 must keep its 0, which shows that the write prefixed with 2/ reached station 2
  // alone.
  EXPECT_EQ(sim.Word(1, kAreaD, 20), 0);
}

}  // namespace
}  // namespace rk27::e2e
