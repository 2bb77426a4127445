// A session asked to start with its line down: a line that does not open fails Start only
// without that, and with it the session runs, says the line is down with the reason, turns every
// tag bad with it and tells its change listener so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "host/session.h"

namespace rk27host {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPatience{5000};

// A loopback port that nothing listens on: bound once by the test, then closed.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(fd);
  return ntohs(address.sin_port);
}

SessionSettings RefusedLine(bool startLineDown) {
  SessionSettings settings;
  settings.device = "tcp://127.0.0.1:" + std::to_string(ClosedPort());
  settings.driverPath = RK27_DRIVER_PATH;
  std::string error;
  EXPECT_TRUE(ParseTags(R"({"tags": [{"name": "Level", "address": "D100", "writable": true}]})",
                        "test", &settings.tags, &error))
      << error;
  settings.startLineDown = startLineDown;
  return settings;
}

TEST(SessionStartDown, ALineThatDoesNotOpenFailsStartUnlessAskedToStartDown) {
  Session refused(RefusedLine(false));
  std::string error;
  EXPECT_FALSE(refused.Start(&error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;

  Session session(RefusedLine(true));
  std::mutex mutex;
  std::condition_variable told;
  std::vector<int> changed;
  session.SetChangeListener([&](const std::vector<int>& tags) {
    std::lock_guard<std::mutex> lock(mutex);
    changed.insert(changed.end(), tags.begin(), tags.end());
    told.notify_all();
  });
  ASSERT_TRUE(session.Start(&error)) << error;
  const SessionStats stats = session.Stats();
  EXPECT_TRUE(stats.lineDown);
  EXPECT_NE(stats.lineError.find("refused"), std::string::npos) << stats.lineError;
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, kPatience, [&] { return !changed.empty(); }));
    EXPECT_EQ(changed.front(), 0);
  }
  const TagReading reading = session.Read(0);
  EXPECT_NE(reading.quality, Quality::kGood);
  EXPECT_NE(reading.cause.find("refused"), std::string::npos) << reading.cause;
  std::string why;
  EXPECT_FALSE(session.Write(0, 1, &why));
  EXPECT_NE(why.find("line is down"), std::string::npos) << why;
}

}  // namespace
}  // namespace rk27host
