// A session asked to start on a line that is not there: it fails at once, or with startLineDown
// runs with the line down, says why and refuses writes; nothing is read meanwhile. (The panel's
// tests have the line come later.)
#include <gtest/gtest.h>

#include "host/session.h"

namespace rk27host {
namespace {

constexpr const char* kNoLine = "/dev/rk27-no-such-line";

SessionSettings NoLine(bool startLineDown) {
  SessionSettings settings;
  settings.device = kNoLine;
  settings.driverPath = RK27_DRIVER_PATH;
  settings.period = std::chrono::milliseconds(10);
  settings.startLineDown = startLineDown;
  std::string error;
  EXPECT_TRUE(ParseTags(R"({"tags": [{"name": "Level", "address": "D100", "writable": true}]})",
                        "test", &settings.tags, &error))
      << error;
  return settings;
}

TEST(SessionStartDown, WithoutItTheStartFails) {
  Session session(NoLine(false));
  std::string error;
  EXPECT_FALSE(session.Start(&error));
  EXPECT_NE(error.find(kNoLine), std::string::npos) << error;
}

TEST(SessionStartDown, RunsWithTheLineDownAndKeepsTrying) {
  Session session(NoLine(true));
  std::string error;
  ASSERT_TRUE(session.Start(&error)) << error;
  const SessionStats stats = session.Stats();
  EXPECT_TRUE(stats.running);
  EXPECT_TRUE(stats.lineDown);
  EXPECT_NE(stats.lineError.find(kNoLine), std::string::npos) << stats.lineError;
  EXPECT_EQ(session.Read(0).quality, Quality::kNoValue);
  std::string why;
  EXPECT_FALSE(session.Write(0, 1, &why));
  EXPECT_NE(why.find("the line is down"), std::string::npos) << why;
  EXPECT_EQ(session.Stats().reconnects, 0u);
  session.Stop();
}

}  // namespace
}  // namespace rk27host
