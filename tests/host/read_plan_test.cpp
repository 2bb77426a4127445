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
    DriverSettings settings;
    settings.blockSize = blockSize;
    ReadPlan plan;
    std::string error;
    EXPECT_TRUE(PlanReads(library_.Api(), Refs(texts), settings, {kLine}, &plan, &error)) << error;
    return plan;
  }

  static constexpr rk27wire::LineFraming kLine{9600, 'E', 1};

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
    for (size_t i = 0; i < expected.size(); ++i) {
      const PlannedRequest& request = plan.requests[i];
      EXPECT_EQ(request.request.address, expected[i].index);
      EXPECT_EQ(request.units, expected[i].units);
      EXPECT_EQ(request.unitsAlong, expected[i].along);
      EXPECT_EQ(request.served, expected[i].served);
      EXPECT_EQ(request.frame.size(), 8);
      in += request.replyBytes;
    }
    EXPECT_EQ(plan.bytesOut, 8 * static_cast<long long>(expected.size()));
    EXPECT_EQ(plan.bytesIn, in);
    const auto frames = static_cast<long long>(2 * expected.size());
    EXPECT_EQ(plan.wireTime, rk27wire::FrameTime(kLine, plan.bytesOut + in) +
                                 frames * rk27wire::SilentInterval(kLine));
    EXPECT_TRUE(plan.fitsFrames);
  }
  // The frame is the driver's own: a read of three holding registers from D0.
  EXPECT_EQ(Plan(words, 32).requests[0].frame.toHex().toStdString(),
            "010343380003"
            "9182");
}

TEST_F(ReadPlanTest, BestBlockSizeWeighsTheBytesReadAlongAgainstTheFramesSaved) {
  const DriverSettings settings;  // blockSize 32
  struct Case {
    std::vector<std::string> variables;
    size_t requests;
    int blockSize;
  };
  const Case cases[] = {
      // 32 merges them and reads 29 words along, which costs more than a second frame: every
      // size below 31 keeps them apart, and the smallest is taken.
      {{"D0", "D30"}, 2, 1},
      // One word along is worth a frame saved: the first size that spans both.
      {{"D0:30", "D31:30"}, 1, 61},
      // Whatever the size, two requests of one word each: the given size stays.
      {{"D0", "D1000"}, 2, 32},
      // No size lets a read of more than 125 registers through.
      {{"D0:300"}, 3, 100},
  };
  for (int baud : {9600, 115200}) {
    const rk27wire::LineFraming line{baud, 'E', 1};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.variables[0] + " at " + std::to_string(baud));
      ReadPlan best;
      std::string error;
      ASSERT_TRUE(BestReadPlan(library_.Api(), Refs(c.variables), settings, {line}, &best, &error))
          << error;
      EXPECT_EQ(best.requests.size(), c.requests);
      EXPECT_EQ(best.blockSize, c.blockSize);
      EXPECT_TRUE(best.fitsFrames);
    }
  }
}

// The least-time plan as the driver frames it: one frame each, every variable served, and never
// more time per pass than the driver's best merged plan, on one station or several.
TEST_F(ReadPlanTest, TheLeastTimePlanServesEveryVariableInNoMoreTimeThanTheBestMergedPlan) {
  const std::vector<std::vector<std::string>> sets = {
      {"D0:2", "D2", "D40:4", "D70", "M3", "M10:4", "CV200:2"},
      {"X1:20", "Y377", "M7990:10", "D124:2@f32", "D0:124", "TV5"},
      {"1/D0", "1/D5", "2/D0", "2/D5", "2/M9", "3/CV201:3"},
  };
  for (int baud : {9600, 115200}) {
    for (const std::vector<std::string>& texts : sets) {
      SCOPED_TRACE(texts[0] + " at " + std::to_string(baud));
      DriverSettings settings;
      settings.perVarStation = texts[0].find('/') != std::string::npos;
      const LinePace pace{{baud, 'E', 1}, std::chrono::milliseconds(2)};
      const std::vector<VariableRef> refs = Refs(texts);
      ReadPlan least, best;
      std::string error;
      ASSERT_TRUE(PlanLeastTime(library_.Api(), refs, settings, pace, &least, &error)) << error;
      ASSERT_TRUE(BestReadPlan(library_.Api(), refs, settings, pace, &best, &error)) << error;
      EXPECT_TRUE(least.leastTime);
      EXPECT_TRUE(least.fitsFrames);
      EXPECT_LE(least.wireTime, best.wireTime);
      std::vector<bool> served(refs.size(), false);
      for (const PlannedRequest& request : least.requests) {
        for (int i : request.served) served[static_cast<size_t>(i)] = true;
      }
      EXPECT_EQ(served, std::vector<bool>(refs.size(), true));
      // The turnaround is in the time of every request.
      const auto exchanges = static_cast<long long>(least.requests.size());
      EXPECT_EQ(least.wireTime,
                rk27wire::TrafficTime(pace.framing, least.bytesOut + least.bytesIn, 2 * exchanges) +
                    exchanges * pace.turnaround);
    }
  }
}

}  // namespace
}  // namespace rk27host
