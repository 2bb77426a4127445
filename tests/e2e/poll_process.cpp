/*
 * Runs the program at RK27POLL_PATH as a child process and turns its output into a PollRun that
 * tests can query. RunPoll spawns the child on two pipes and waits on both in one poll loop, so
 * neither stream can fill up and stall it. Stdout is cut into lines by SplitLines, and those that
 * parse as JSON objects become events and go to the hook; stderr is gathered as text. The child is
 * reaped at the end, and Events and Summary then filter what was collected.
 */
#include "e2e/poll_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>

extern char** environ;

namespace rk27::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Hands every complete line of `pending` to `take` and keeps the unfinished rest.
template <typename Take>
void SplitLines(std::string* pending, Take take) {
  size_t end;
  while ((end = pending->find('\n')) != std::string::npos) {
    take(pending->substr(0, end));
    pending->erase(0, end + 1);
  }
}

}  // namespace

std::vector<QJsonValue> PollRun::Events(const std::string& kind) const {
  std::vector<QJsonValue> out;
  for (const QJsonValue& e : events) {
    if (e["event"].toString().toStdString() == kind) out.push_back(e);
  }
  return out;
}

// Without a summary event this is a null value, whose fields read as 0 through toInt().
QJsonValue PollRun::Summary() const {
  const std::vector<QJsonValue> summaries = Events("summary");
  return summaries.empty() ? QJsonValue() : summaries.back();
}

PollRun RunPoll(const std::vector<std::string>& arguments, const EventHook& hook,
                std::chrono::milliseconds limit, pid_t* child) {
  PollRun run;
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child; the copies dup2 makes below lack the flag
  // and survive.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  std::vector<char*> argv = {const_cast<char*>(RK27POLL_PATH)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, RK27POLL_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or read() would never report end of file.
  close(out[1]);
  close(err[1]);
  if (child != nullptr) *child = pid;
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return run;
  }

  const Clock::time_point deadline = Clock::now() + limit;
  std::string pending;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  bool timedOut = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // A timeout or an interrupted wait goes back to the deadline check above.
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n <= 0) {
        close(fds[i].fd);
        // poll() skips negative descriptors, and the loop ends once both are -1.
        fds[i].fd = -1;
      } else if (i == 1) {
        run.errors.append(chunk, static_cast<size_t>(n));
      } else {
        pending.append(chunk, static_cast<size_t>(n));
        SplitLines(&pending, [&](const std::string& line) {
          run.lines.push_back(line);
          const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
          if (!document.isObject()) return;
          const QJsonValue event(document.object());
          run.events.push_back(event);
          // The hook runs on this thread, so output is not read until it returns.
          if (hook) hook(event);
        });
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  // Killing comes before waitpid, which would otherwise block on a child still running.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  // Advancing by one counts overlaps: "aa" occurs twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace rk27::e2e
