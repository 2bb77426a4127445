// rk27poll: drives the RK27 driver library the way the HMI runtime does, over a serial line or
// a simulated PLC, and prints what the PLC holds.
#include <zerin_rk27/version.h>

#include <csignal>
#include <cstdio>

#include "tools/driver_binding.h"
#include "tools/options.h"
#include "tools/poll_loop.h"
#include "tools/report.h"
#include "tools/serial_line.h"
#include "tools/simulated_link.h"

namespace {

// Both values match the help text: 2 for a bad command line, 3 when the driver or the line cannot
// be set up. PollLoop::Run also returns 3 when the line fails later, and that status goes out
// through main unchanged.
constexpr int kUsageError = 2;
constexpr int kSetupError = 3;

// Set by the signal handler and read by PollLoop::Run between exchanges and while it waits for the
// next pass, so a stop lets the exchange in progress finish.
std::atomic<bool> stopRequested{false};

void RequestStop(int) {
  stopRequested = true;
}

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "rk27poll: %s\n", message.c_str());
  return status;
}

std::string LineText(const rk27poll::LineSettings& line) {
  return std::to_string(line.baud) + " 8" + line.parity + std::to_string(line.stopBits);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rk27poll;
  PollOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(error, kUsageError);
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("rk27poll " RK27_VERSION_STRING);
    return 0;
  }

  // Declared before the loop so that it is destroyed after it: PollLoop's destructor still calls
  // into the library to unregister its callback.
  DriverBinding driver;
  const std::string driverPath =
      options.driverPath.empty() ? DriverBinding::DefaultPath() : options.driverPath;
  if (!driver.Load(driverPath, &error)) return Fail(error, kSetupError);

  SimulatedLink sim;
  // A copy, because Start gets a pointer to its device. options.line.device keeps the name the
  // user gave, which is what the report prints.
  LineSettings line = options.line;
  if (options.useSim &&
      !sim.Start(options.sim, line, StationsUsed(options), &line.device, &error)) {
    return Fail("cannot start the simulated PLC: " + error, kSetupError);
  }
  SerialLine serial;
  if (!serial.Open(line, &error)) return Fail(error, kSetupError);

  // Until here a signal ends the process at once; from here on it only raises the flag that Run
  // checks.
  InstallStopHandlers();
  Report report(options.json, options.trace, options.perVarStation);
  PollLoop loop(driver.Api(), serial, report, options);
  if (!loop.Setup(&error)) return Fail(error, kSetupError);
  report.Started(options.line.device, LineText(line), loop.ReadRequests());
  const int status = loop.Run(stopRequested);
  const rk27sim::SimCounters counters = options.useSim ? sim.Counters() : rk27sim::SimCounters();
  report.Summary(options.line.device, loop.Stats(), options.useSim ? &counters : nullptr, status);
  return status;
}
