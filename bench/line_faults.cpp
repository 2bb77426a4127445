// What faults cost a line: rk27poll polls rk27sim on a pseudo-terminal, paced as a 115200 baud
// line, once clean and once with the fault mix of the soak (about 2 % of replies dropped, delayed
// past the timeout, cut, corrupted or doubled), and the pass rates are printed side by side with
// their ratio. The faulty line should keep at least 70 % of the clean rate.
//
//   line_faults [passes per run, default 300] [runs of each, default 3]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFaultShare = 0.004;  // of each of the five faults: 2 % of replies in all
constexpr const char* kTimeout = "0.1";
constexpr const char* kBaud = "115200";
constexpr const char* kDelayMs = "250";  // past the timeout of the first try and of a retry
constexpr int kDefaultPasses = 300;
constexpr int kDefaultRuns = 3;

std::string Faults() {
  const std::string share = std::to_string(kFaultShare);
  std::string text;
  for (const char* fault : {"drop", "delay", "truncate", "corrupt", "duplicate"}) {
    text += std::string(" --") + fault + " " + share;
  }
  return text + " --delay-ms " + kDelayMs;
}

// rk27sim on a fresh pseudo-terminal, running until the object goes.
class Simulator {
 public:
  Simulator(const std::string& faults, int seed) {
    const std::string command = std::string("exec ") + RK27SIM_PATH + " --pty -b " + kBaud +
                                " --no-live --seed " + std::to_string(seed) + faults;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The first line ends with the path of the pseudo-terminal.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    path_ = line.substr(line.find_last_of(' ') + 1);
  }
  ~Simulator() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// Passes per second of one run; 0 when rk27poll failed to run.
double PassRate(int passes, const std::string& faults, int seed) {
  const Simulator sim(faults, seed);
  if (sim.Path().empty()) return 0;
  const std::string command = std::string(RK27POLL_PATH) + " " + sim.Path() + " -b " + kBaud +
                              " -l 0 -o " + kTimeout + " --char-timeout 10 --cycles " +
                              std::to_string(passes) +
                              " D0:32 D100:32 D200:32 D300:32 M0:64 X0:32 CV200:2 >/dev/null 2>&1";
  const Clock::time_point start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Exit 1 is a run with failed passes, which a faulty line may have.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return 0;
  return passes / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : kDefaultPasses;
  const int runs = argc > 2 ? std::atoi(argv[2]) : kDefaultRuns;
  if (passes <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: line_faults [passes per run] [runs of each]\n");
    return 2;
  }
  double clean = 0, faulty = 0;
  std::printf("%-4s %14s %14s %8s\n", "run", "clean pass/s", "faulty pass/s", "ratio");
  for (int run = 1; run <= runs; ++run) {
    const double c = PassRate(passes, "", run);
    const double f = PassRate(passes, Faults(), run);
    if (c <= 0 || f <= 0) {
      std::fprintf(stderr, "line_faults: rk27poll did not run\n");
      return 1;
    }
    std::printf("%-4d %14.1f %14.1f %7.0f%%\n", run, c, f, 100 * f / c);
    clean += c;
    faulty += f;
  }
  std::printf("mean %14.1f %14.1f %7.0f%%  (at least 70%% wanted)\n", clean / runs, faulty / runs,
              100 * faulty / clean);
  return 0;
}
