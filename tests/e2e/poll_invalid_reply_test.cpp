// rk27poll names the check a refused reply failed, in the trace and in the failure summary, and
// garbled replies point at the line's settings.
#include <gtest/gtest.h>

#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"

namespace rk27::e2e {
namespace {

TEST(PollInvalidReplyTest, TheFailedCheckIsNamed) {
  rk27sim::FaultSettings corrupt;
  corrupt.corrupt = 1;
  rk27sim::FaultSettings truncate;
  truncate.truncate = 1;
  rk27sim::FaultSettings exception;
  exception.exception = 1;
  const struct {
    const char* name;
    rk27sim::FaultSettings faults;
    const char* cause;  // in the trace, the failure and the counts
    bool hint;
  } cases[] = {
      {"a flipped bit", corrupt, "CRC mismatch", true},
      {"a reply cut short", truncate, "too short", true},
      // An exception is the station's answer: named as such, no fault of the line.
      {"an exception", exception, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimOnPty sim({1});
    sim.Serve({1}, c.faults);
    const PollRun run = RunPoll(PollArgs(sim.Path(), {"-v", "--retries", "1", "-1", "D0:4"}));

    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    const QJsonValue summary = run.Summary();
    const std::string failure =
        summary["first_failed_pass"]["failures"][0].toString().toStdString();
    const QJsonObject counts = summary["invalid_replies"].toObject();
    if (*c.cause != '\0') {
      // Both exchanges, the retry as well, name the cause.
      EXPECT_EQ(Occurrences(run.errors, std::string(": ") + c.cause), 2) << run.errors;
      EXPECT_NE(failure.find(c.cause), std::string::npos) << failure;
      EXPECT_EQ(counts[c.cause].toInt(), 2);
    } else {
      EXPECT_NE(failure.find("exception 4"), std::string::npos) << failure;
      EXPECT_TRUE(counts.isEmpty());
    }
    EXPECT_EQ(summary["hint"].toString().contains("baud rate, parity and stop bits"), c.hint);
  }
}

}  // namespace
}  // namespace rk27::e2e
