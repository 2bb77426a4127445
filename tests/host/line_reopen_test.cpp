// Opening a failed line again: waits that double from the first to the last, never shorter than
// the host's least wait, counted afresh after each outage, a limit of attempts in a row, and
// reopenings counted only for a line that had been open.
#include "host/line_reopen.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace rk27host {
namespace {

using std::chrono::milliseconds;

// A line that refuses to open a number of times, then opens.
class RefusingLine : public Transport {
 public:
  explicit RefusingLine(int refusals) : refusals_(refusals) {}
  bool Open(std::string* error) override {
    if (refusals_ == 0) return true;
    --refusals_;
    *error = "cannot open the line";
    return false;
  }
  bool Send(const QByteArray&, std::string*) override { return true; }
  ReceiveStatus Receive(int, QByteArray*) override { return ReceiveStatus::kTimeout; }
  QByteArray Discard(std::chrono::microseconds) override { return {}; }
  ListenWindows Windows() const override { return {}; }
  std::string Describe() const override { return "refusing"; }

 private:
  int refusals_;
};

TEST(LineReopen, WaitsDoubleToTheLastAndTheAttemptsEndAtTheLimit) {
  using A = LineReopen::Attempt;
  const struct {
    const char* name;
    int refusals;
    int attempts;
    milliseconds least;
    std::vector<A> results;           // of each attempt
    std::vector<milliseconds> waits;  // before each attempt
  } cases[] = {
      {"back after eight",
       7,
       kReopenForever,
       milliseconds(0),
       {A::kFailed, A::kFailed, A::kFailed, A::kFailed, A::kFailed, A::kFailed, A::kFailed,
        A::kOpened},
       {milliseconds(100), milliseconds(100), milliseconds(200), milliseconds(400),
        milliseconds(800), milliseconds(1600), milliseconds(3200), milliseconds(3200)}},
      {"the period is the least wait",
       3,
       kReopenForever,
       milliseconds(500),
       {A::kFailed, A::kFailed, A::kFailed, A::kOpened},
       {milliseconds(500), milliseconds(500), milliseconds(500), milliseconds(500)}},
      {"three in a row",
       10,
       3,
       milliseconds(0),
       {A::kFailed, A::kFailed, A::kGaveUp},
       {milliseconds(100), milliseconds(100), milliseconds(200)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefusingLine line(c.refusals);
    LineReopen reopen(line, c.least, c.attempts);
    LineReopen::Clock::time_point now{};
    reopen.Failed(now);
    std::string error;
    for (size_t i = 0; i < c.results.size(); ++i) {
      EXPECT_TRUE(reopen.Down());
      EXPECT_EQ(reopen.DueAt() - now, c.waits[i]) << "attempt " << i + 1;
      now = reopen.DueAt();
      EXPECT_EQ(reopen.Try(now, &error), c.results[i]) << "attempt " << i + 1;
    }
    EXPECT_EQ(reopen.Down(), c.results.back() != A::kOpened);
    EXPECT_EQ(reopen.Reopened(), c.results.back() == A::kOpened ? 1u : 0u);
    if (c.results.back() == A::kGaveUp) {
      EXPECT_NE(error.find("3 attempts in a row"), std::string::npos) << error;
    }
  }
}

TEST(LineReopen, EachOutageStartsTheWaitsAfresh) {
  RefusingLine line(2);
  LineReopen reopen(line, milliseconds(0));
  LineReopen::Clock::time_point now{};
  std::string error;
  reopen.Failed(now);
  // Two refusals, doubling the wait, then the line is back.
  for (int attempt = 0; attempt < 3; ++attempt) reopen.Try(reopen.DueAt(), &error);
  ASSERT_FALSE(reopen.Down());
  now = reopen.DueAt();
  reopen.Failed(now);
  EXPECT_EQ(reopen.DueAt() - now, milliseconds(100));
}

// A peer that takes each connection and drops it before any reply: every opening works, yet the
// waits go on doubling with the connections that brought nothing, and stop at the last wait.
class DroppingLine : public RefusingLine {
 public:
  DroppingLine() : RefusingLine(0) {}
  bool Open(std::string* error) override {
    ++failed_;  // the connection is dropped before the line fails again
    return RefusingLine::Open(error);
  }
  int FailedInARow() const override { return failed_; }

 private:
  int failed_ = 0;
};

TEST(LineReopen, ConnectionsThatBringNothingKeepTheWaitsDoublingToTheLast) {
  DroppingLine line;
  LineReopen reopen(line, milliseconds(0));
  LineReopen::Clock::time_point now{};
  std::string error;
  const milliseconds waits[] = {milliseconds(100),  milliseconds(100),  milliseconds(200),
                                milliseconds(400),  milliseconds(800),  milliseconds(1600),
                                milliseconds(3200), milliseconds(3200), milliseconds(3200)};
  for (size_t i = 0; i < std::size(waits); ++i) {
    reopen.Failed(now);
    EXPECT_EQ(reopen.DueAt() - now, waits[i]) << "outage " << i + 1;
    now = reopen.DueAt();
    ASSERT_EQ(reopen.Try(now, &error), LineReopen::Attempt::kOpened);
  }
}

TEST(LineReopen, OnlyALineThatWasOpenIsCountedOpenedAgain) {
  for (const bool neverOpen : {false, true}) {
    SCOPED_TRACE(neverOpen ? "not there at the start" : "failed");
    RefusingLine line(0);
    LineReopen reopen(line, milliseconds(0));
    std::string error;
    reopen.Failed(LineReopen::Clock::time_point{}, neverOpen);
    ASSERT_EQ(reopen.Try(reopen.DueAt(), &error), LineReopen::Attempt::kOpened);
    EXPECT_EQ(reopen.Reopened(), neverOpen ? 0u : 1u);
    // Once open, a failure is a reopening either way.
    reopen.Failed(reopen.DueAt());
    ASSERT_EQ(reopen.Try(reopen.DueAt(), &error), LineReopen::Attempt::kOpened);
    EXPECT_EQ(reopen.Reopened(), neverOpen ? 1u : 2u);
  }
}

}  // namespace
}  // namespace rk27host
