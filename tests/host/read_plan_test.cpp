// The read plan as the built driver makes it, with made-up replies and no line.
#include "host/read_plan.h"

#include <gtest/gtest.h>

#include "host/driver_library.h"

namespace rk27host {
namespace {

std::vector<VariableRef> Refs(const std::vector<std::string>& texts) {
  std::vector<VariableRef> refs;
  for (const std::string& text : texts) {
    VariableRef ref;
    std::string error;
    EXPECT_TRUE(ParseVariableRef(text, false, &ref, &error)) << error;
    refs.push_back(ref);
  }
  return refs;
}

class ReadPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library_.Load(RK27_DRIVER_PATH, &error)) << error;
  }

  ReadPlan Plan(const std::vector<std::string>& texts, int blockSize) {
    ReadPlanner planner(library_.Api());
    PlanSettings settings;
    settings.blockSize = blockSize;
    settings.framing = {9600, 'E', 1};
    ReadPlan plan;
    std::string error;
    EXPECT_TRUE(planner.Plan(Refs(texts), settings, &plan, &error)) << error;
    return plan;
  }

  DriverLibrary library_;
};

TEST_F(ReadPlanTest, MergesWithinTheBlockSizeAndCountsWhatIsReadAlong) {
  struct Expected {
    int index, units, along;
    std::vector<int> served;
  };
  const std::vector<std::string> words = {"D0:2", "D2", "D40:4"};
  const std::vector<std::string> bits = {"M3", "M10:4", "M40"};
  const std::tuple<std::vector<std::string>, int, std::vector<Expected>> cases[] = {
      {words, 32, {{0, 3, 0, {0, 1}}, {40, 4, 0, {2}}}},
      {words, 64, {{0, 44, 37, {0, 1, 2}}}},
      {bits, 4, {{0, 16, 11, {0, 1}}, {40, 8, 7, {2}}}},
  };
  for (const auto& [texts, blockSize, expected] : cases) {
    SCOPED_TRACE(texts[0] + " at " + std::to_string(blockSize));
    const ReadPlan plan = Plan(texts, blockSize);
    ASSERT_EQ(plan.requests.size(), expected.size());
    long long in = 0;
    rk27wire::Nanoseconds wire{0};
    for (size_t i = 0; i < expected.size(); ++i) {
      const PlannedRequest& request = plan.requests[i];
      EXPECT_EQ(request.index, expected[i].index);
      EXPECT_EQ(request.units, expected[i].units);
      EXPECT_EQ(request.unitsAlong, expected[i].along);
      EXPECT_EQ(request.served, expected[i].served);
      EXPECT_EQ(request.frame.size(), 8);
      in += request.replyBytes;
      wire += rk27wire::ExchangeTime({9600, 'E', 1}, 8, request.replyBytes);
    }
    EXPECT_EQ(plan.bytesOut, 8 * static_cast<long long>(expected.size()));
    EXPECT_EQ(plan.bytesIn, in);
    EXPECT_EQ(plan.wireTime, wire);
    EXPECT_TRUE(plan.fitsFrames);
  }
  // The frame is the driver's own: a read of three holding registers from D0.
  EXPECT_EQ(Plan(words, 32).requests[0].frame.toHex().toStdString(),
            "010343380003"
            "9182");
}

TEST_F(ReadPlanTest, BestBlockSizeWeighsTheBytesReadAlongAgainstTheFramesSaved) {
  ReadPlanner planner(library_.Api());
  PlanSettings settings;
  std::string error;
  ReadPlan best;
  for (int baud : {9600, 115200}) {
    settings.framing = {baud, 'E', 1};
    // Far apart: merging reads 196 words along, which costs more than a second frame at any rate.
    ASSERT_TRUE(planner.Best(Refs({"D0", "D198:2"}), settings, &best, &error)) << error;
    EXPECT_EQ(best.requests.size(), 2u) << baud;
    EXPECT_EQ(best.blockSize, 2) << baud;  // D198:2 in one piece
    // Near: one frame for both, from the first size that spans them.
    ASSERT_TRUE(planner.Best(Refs({"D0", "D6:2"}), settings, &best, &error)) << error;
    EXPECT_EQ(best.requests.size(), 1u) << baud;
    EXPECT_EQ(best.blockSize, 8) << baud;
  }
  // No blockSize lets a read of more than 125 registers through.
  ASSERT_TRUE(planner.Best(Refs({"D0:300"}), settings, &best, &error)) << error;
  EXPECT_TRUE(best.fitsFrames);
  EXPECT_EQ(best.requests.size(), 3u);
}

}  // namespace
}  // namespace rk27host
