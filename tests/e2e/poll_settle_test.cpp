// Writes given on rk27poll's command line settle before the pass that reads them back is printed:
// more writes than the driver sends in a row before it turns to a read still show in the first
// pass printed, never the values from before them.
#include <gtest/gtest.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"

namespace rk27::e2e {
namespace {

TEST(PollSettleTest, EveryWriteShowsInTheFirstPassPrinted) {
  // Beyond the driver's burst of writes, so that a read runs between them.
  constexpr int kWrites = 7;
  constexpr long long kWritten = 7;
  std::vector<std::string> args = {"--sim-no-live", "--cycles", "2"};
  for (int i = 0; i < kWrites; ++i) {
    args.insert(args.end(),
                {"--write", "D" + std::to_string(10 + i) + "=" + std::to_string(kWritten)});
  }
  args.push_back("D10:" + std::to_string(kWrites));
  const PollRun run = RunPoll(PollArgs("sim", args));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  size_t writes = 0;
  std::vector<QJsonValue> passes;
  for (const QJsonValue& event : run.events) {
    if (event["event"].toString() == "write") {
      EXPECT_TRUE(passes.empty()) << "a pass was printed before every write settled";
      EXPECT_EQ(event["status"].toString(), "done");
      ++writes;
    }
    if (event["event"].toString() == "pass") passes.push_back(event);
  }
  EXPECT_EQ(writes, static_cast<size_t>(kWrites));
  ASSERT_EQ(passes.size(), 2u);
  for (const QJsonValue& pass : passes) {
    EXPECT_EQ(Numbers(VariableIn(pass, "D10:" + std::to_string(kWrites))["values"]),
              std::vector<long long>(kWrites, kWritten));
  }
}

}  // namespace
}  // namespace rk27::e2e
