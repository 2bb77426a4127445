// rk27poll --watch on a terminal: each pass's table is drawn again where the last one began, the
// heading stays above it and the outcomes of writes stay below it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/sim_on_pty.h"

extern char** environ;

namespace rk27::e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kLimit{15};

// What rk27poll writes to a terminal `columns` wide (0: of no known width) on its stdout, until
// it exits (or is killed at kLimit).
std::string OnTerminal(const std::vector<std::string>& arguments, int columns, int* status) {
  std::string slave, error;
  const int master = rk27sim::OpenPseudoTerminal(&slave, &error);
  EXPECT_GE(master, 0) << error;
  if (master < 0) return {};
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
  std::vector<char*> argv = {const_cast<char*>(RK27POLL_PATH)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, RK27POLL_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string out;
  const Clock::time_point deadline = Clock::now() + kLimit;
  bool exited = spawned != 0;
  // Read while the program runs, then what is left once it has exited.
  while (!exited && Clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10) > 0) {
      char chunk[4096];
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) out.append(chunk, static_cast<size_t>(n));
    }
    exited = waitpid(pid, status, WNOHANG) == pid;
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
  }
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    char chunk[4096];
    ssize_t n = 0;
    if (poll(&fd, 1, 0) <= 0 || (n = read(master, chunk, sizeof chunk)) <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  close(master);
  return out;
}

TEST(PollWatchTest, EachPassIsDrawnAgainInPlace) {
  SimOnPty sim({1});
  const struct {
    int columns;
    const char* firstUp;  // takes back the write's outcome printed before the first table
    const char* up;       // takes back the head, two rows and the write's outcome below them
  } cases[] = {
      {0, "\x1b[1F\x1b[J", "\x1b[4F\x1b[J"},
      // At 20 columns the head and the rows take two rows each.
      {20, "\x1b[1F\x1b[J", "\x1b[7F\x1b[J"},
  };
  for (const auto& c : cases) {
    int status = -1;
    const std::string out = OnTerminal({sim.Path(), "--watch", "-l", "0", "-o", "2", "-b", "115200",
                                        "--cycles", "3", "--write", "D5=1", "D0:2"},
                                       c.columns, &status);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const size_t heading = out.find("rk27poll on ");
    const size_t first = out.find("pass 1 at ");
    const size_t second = out.find("pass 2 at ");
    const size_t third = out.find("pass 3 at ");
    ASSERT_TRUE(heading < first && first < second && second < third) << out;
    const std::string firstUp = c.firstUp;
    const std::string up = c.up;
    EXPECT_EQ(out.substr(first - firstUp.size(), firstUp.size()), firstUp) << c.columns << out;
    EXPECT_EQ(out.substr(second - up.size(), up.size()), up) << c.columns << out;
    EXPECT_EQ(out.substr(third - up.size(), up.size()), up) << c.columns << out;
    const std::string last = out.substr(third);
    EXPECT_NE(last.find("  D1             0  0x0000"), std::string::npos) << out;
    EXPECT_NE(last.find("write D5=1: done"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace rk27::e2e
