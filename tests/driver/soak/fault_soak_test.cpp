// rk27poll against the simulated PLC with every kind of reply fault switched on, then off: the
// exchange loop keeps going, each result code is the one the reply rules give for what the line
// delivered, retries and give-ups follow the retry limit, no write is lost without a report, and
// one clean pass brings the mirror back to the simulator's image.
#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/register_areas.h"
#include "driver/soak/exchange_trace.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::soak {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStation = 1;
constexpr int kRetryLimit = 2;
constexpr int kTimeoutMs = 100;
constexpr int kFaultyPasses = 200;  // some 20 to 30 s at these fault rates
constexpr int kCleanPasses = 3;
constexpr int kWrites = 20;
// No exchange may take longer than a timeout, a late reply and the silence that ends a reply.
constexpr long kLongestExchangeMs = 1000;
constexpr auto kLongestPass = std::chrono::seconds(10);

rk27sim::FaultSettings EveryFault() {
  rk27sim::FaultSettings faults;
  faults.drop = faults.delay = faults.truncate = faults.corrupt = faults.duplicate =
      faults.exception = 0.03;
  faults.delayMs = 2 * kTimeoutMs + 50;  // past the timeout of the first try and of a retry
  faults.seed = 7;
  return faults;
}

std::vector<std::string> Arguments(const std::string& device) {
  std::vector<std::string> rest = {"-v",
                                   "--retries",
                                   std::to_string(kRetryLimit),
                                   "-o",
                                   std::to_string(kTimeoutMs / 1000.0),
                                   "--char-timeout",
                                   "10",
                                   "--cycles",
                                   std::to_string(kFaultyPasses + kCleanPasses),
                                   "D0:8",
                                   "M0:16",
                                   "X0:8",
                                   "SD8000:3",
                                   "CV200:2",
                                   "--once",
                                   "D200:4",
                                   "--once",
                                   "M100:8"};
  for (int i = 0; i < kWrites; ++i) {
    rest.push_back("--write");
    rest.push_back("D" + std::to_string(100 + i) + "=" + std::to_string(1000 + i));
  }
  return e2e::PollArgs(device, rest);
}

// The simulator's units behind one polled variable, in the order rk27poll prints them.
std::vector<long long> ImageOf(const e2e::SimOnPty& sim, const std::string& name) {
  struct Source {
    int areaType;
    int first;
    int count;
  };
  static const std::map<std::string, Source> kSources = {
      {"D0:8", {kAreaD, 0, 8}},      {"M0:16", {kAreaM, 0, 16}},     {"X0:8", {kAreaX, 0, 8}},
      {"SD8000:3", {kAreaSD, 0, 3}}, {"CV200:2", {kAreaCV32, 0, 2}},
  };
  const Source& source = kSources.at(name);
  std::vector<long long> units;
  for (int i = source.first; i < source.first + source.count; ++i) {
    if (IsBitArea(source.areaType))
      units.push_back(sim.Bit(kStation, source.areaType, i));
    else if (source.areaType == kAreaCV32)
      units.push_back(sim.Counter(kStation, i));
    else
      units.push_back(sim.Word(kStation, source.areaType, i));
  }
  return units;
}

struct Tally {
  std::map<Delivery, long> byDelivery;
  std::map<int, long> byCode;
  long retries = 0, givenUp = 0, discardedBytes = 0, otherRequestAccepted = 0;
};

// Replays the driver's retry rule over the trace: every failure of a request counts, a success
// completes it and resets the count, and the failure that takes it past the limit gives the
// request up and resets it too.
void CheckExchanges(const std::vector<TracedExchange>& exchanges, Tally* tally) {
  int failures = 0;
  const TracedExchange* previous = nullptr;
  for (const TracedExchange& exchange : exchanges) {
    if (exchange.code < 0) break;  // the run ended inside this exchange
    const Delivery delivery = Judge(exchange);
    ++tally->byDelivery[delivery];
    ++tally->byCode[exchange.code];
    tally->discardedBytes += static_cast<long>(exchange.discarded);
    if (previous) {
      EXPECT_LE(exchange.sentAtMs - previous->sentAtMs, kLongestExchangeMs) << "stalled";
      if (previous->code == 0) {
        EXPECT_EQ(exchange.sent, previous->sent) << "retry not resent";
      }
    }
    int expected = 1;
    if (delivery != Delivery::kAccepted) {
      const bool givenUp = ++failures > kRetryLimit;
      expected = givenUp ? FinalCode(delivery) : 0;
      if (givenUp) failures = 0;
      ++(givenUp ? tally->givenUp : tally->retries);
    } else {
      failures = 0;
      if (AnswersAnotherRequest(exchange)) ++tally->otherRequestAccepted;
    }
    EXPECT_EQ(exchange.code, expected) << "exchange " << (&exchange - exchanges.data());
    previous = &exchange;
  }
}

TEST(FaultSoakTest, EveryFaultThenACleanPassAgainstTheSimulator) {
  e2e::SimOnPty sim({kStation});
  sim.Serve({kStation}, EveryFault());
  rk27sim::SimCounters faulty{};
  std::vector<std::string> acknowledged, reported;
  auto lastPass = Clock::now();
  auto longestPass = Clock::duration::zero();

  const auto start = Clock::now();
  const e2e::PollRun run = e2e::RunPoll(
      Arguments(sim.Path()),
      [&](const QJsonValue& event) {
        const std::string kind = event["event"].toString().toStdString();
        if (kind == "write") {
          // An acknowledged write is in the image at once; the others must be reported as such.
          reported.push_back(event["name"].toString().toStdString());
          if (event["status"].toString().toStdString() != "done") return;
          acknowledged.push_back(event["name"].toString().toStdString());
          const int index = std::stoi(event["name"].toString().toStdString().substr(1));
          EXPECT_EQ(sim.Word(kStation, kAreaD, index), 1000 + index - 100)
              << event["name"].toString().toStdString();
        } else if (kind == "pass") {
          longestPass = std::max(longestPass, Clock::now() - lastPass);
          lastPass = Clock::now();
          if (event["pass"].toInt() != kFaultyPasses) return;
          faulty = sim.Plc().Counters();
          sim.Serve({kStation});  // the faults end here; the image starts preset again
        }
      },
      std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  ASSERT_NE(run.exitStatus, -1) << "rk27poll had to be killed";
  EXPECT_LE(longestPass, kLongestPass);
  const std::vector<QJsonValue> passes = run.Events("pass");
  ASSERT_EQ(passes.size(), static_cast<size_t>(kFaultyPasses + kCleanPasses)) << run.errors;

  Tally tally;
  CheckExchanges(ParseTrace(run.errors), &tally);

  // Every kind of fault was injected, and every write was reported exactly once.
  for (uint64_t count : {faulty.dropped, faulty.delayed, faulty.truncated, faulty.corrupted,
                         faulty.duplicated, faulty.exceptions})
    EXPECT_GT(count, 0u);
  EXPECT_EQ(reported.size(), static_cast<size_t>(kWrites));
  // A late reply is thrown away, never taken for the reply to the next request.
  EXPECT_EQ(tally.otherRequestAccepted, 0);
  EXPECT_FALSE(acknowledged.empty());

  // The passes after the faults ended (the first may still meet a late reply) succeed, and the
  // last one shows the simulator's image unit for unit.
  EXPECT_TRUE(passes.back()["ok"].toBool());
  for (const char* name : {"D0:8", "M0:16", "X0:8", "SD8000:3", "CV200:2"})
    EXPECT_EQ(e2e::Numbers(e2e::VariableIn(passes.back(), name)["values"]), ImageOf(sim, name))
        << name;

  std::printf("%.1f s, %ld exchanges; faults: %" PRIu64 " dropped, %" PRIu64 " delayed, %" PRIu64
              " truncated, %" PRIu64 " corrupted, %" PRIu64 " duplicated, %" PRIu64
              " exceptions; line: %ld nothing, %ld wrong length, %ld bad CRC, %ld other request; "
              "%ld retries, %ld given up (41: %ld, 71: %ld, 11: %ld); %ld late bytes discarded, "
              "%ld replies to another request accepted; writes: %zu of %d acknowledged\n",
              seconds, static_cast<long>(run.Summary()["exchanges"].toDouble()), faulty.dropped,
              faulty.delayed, faulty.truncated, faulty.corrupted, faulty.duplicated,
              faulty.exceptions, tally.byDelivery[Delivery::kNothing],
              tally.byDelivery[Delivery::kWrongLength], tally.byDelivery[Delivery::kBadCrc],
              tally.byDelivery[Delivery::kOtherRequest], tally.retries, tally.givenUp,
              tally.byCode[41], tally.byCode[71], tally.byCode[11], tally.discardedBytes,
              tally.otherRequestAccepted, acknowledged.size(), kWrites);
}

}  // namespace
}  // namespace rk27::soak
