// rk27poll: drives the RK27 driver library the way the HMI runtime does, over a serial line or
// a simulated PLC, and prints what the PLC holds.
#include <sys/prctl.h>
#include <unistd.h>
#include <zerin_rk27/version.h>

#include <cstdio>

#include "host/driver_library.h"
#include "host/line_setup.h"
#include "host/stop_signal.h"
#include "host/transport.h"
#include "rk27poll/options.h"
#include "rk27poll/output_line.h"
#include "rk27poll/plan_view.h"
#include "rk27poll/poll_run.h"
#include "rk27poll/report.h"
#include "rk27poll/station_scan.h"
#include "simlink/simulated_backend.h"

namespace {

constexpr int kUsageError = 2;
constexpr unsigned long kTimerSlackNs = 1000;

int Fail(const std::string& message, int status) {
  rk27poll::Warn(message);
  return status;
}

// The line of `options`, opened, its events told to `report`; nullptr with the reason.
std::unique_ptr<rk27host::Transport> OpenedLine(const rk27poll::PollOptions& options, bool relay,
                                                rk27poll::Report& report,
                                                rk27host::StopSignal* stop, std::string* error) {
  std::unique_ptr<rk27host::Transport> transport =
      rk27host::CreateLine(options.device, options.line, relay, error);
  if (!transport || !rk27host::OpenLine(
                        *transport, stop,
                        [&report](const std::string& text) { report.LineEvent(text); }, error)) {
    return nullptr;
  }
  return transport;
}

// --scan: the line alone, without the driver.
int Scan(const rk27poll::PollOptions& options) {
  using namespace rk27poll;
  const auto simCounters = rk27simlink::RegisterSimulatedBackend(options.sim.plc);
  Report report(options);
  std::string error;
  rk27host::StopSignal stop;
  const std::unique_ptr<rk27host::Transport> transport =
      OpenedLine(options, false, report, &stop, &error);
  if (!transport) return Fail(error, kExitSetup);
  rk27host::StopOnSignals(&stop);
  return ScanStations(*transport, options, stop, report);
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

  if (options.watch && isatty(STDOUT_FILENO) == 0) {
    return Fail(
        "--watch draws the table again in place and needs a terminal on stdout; for a "
        "file or a pipe use --csv or --json",
        kUsageError);
  }
  if (!options.scanStations.empty()) return Scan(options);

  rk27host::DriverLibrary driver;
  const std::string driverPath =
      options.driverPath.empty() ? rk27host::DriverLibrary::DefaultPath() : options.driverPath;
  if (!driver.Load(driverPath, &error)) return Fail(error, kExitSetup);
  if (options.plan) return ShowPlan(driver.Api(), options);
  if (options.driverPlan && options.autoBlockSize && !options.variables.empty() &&
      !ChooseBlockSize(driver.Api(), &options, &error)) {
    return Fail(error, kExitSetup);
  }

  const auto simCounters = rk27simlink::RegisterSimulatedBackend(options.sim.plc);
  Report report(options);
  rk27host::StopSignal stop;
  const std::unique_ptr<rk27host::Transport> transport =
      OpenedLine(options, options.driver.relayMode, report, &stop, &error);
  if (!transport) return Fail(error, kExitSetup);

  rk27host::StopOnSignals(&stop);
  // The exchanges run on this thread: its waits for the silent interval wake on time instead of
  // up to the default 50 us late, which a pass of many short exchanges would add up.
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  PollRun run(driver.Api(), *transport, report, options);
  if (!run.Setup(&error)) return Fail(error, kExitSetup);
  report.Started(transport->Describe(), run.ReadRequests());
  RunSummary summary;
  summary.exitStatus = run.Run(stop);
  // A broadcast leaves the line completely before the tool exits.
  transport->Drain();
  const rk27sim::SimCounters counters = simCounters->Counters();
  summary.line = transport->Describe();
  summary.reconnects = transport->Reconnects() + run.Reopened();
  summary.stats = &run.Stats();
  summary.sim = options.useSim ? &counters : nullptr;
  summary.failures = run.FirstFailures();
  summary.failedPassNumber = run.FirstFailedPass();
  summary.interrupted = run.Interrupted();
  summary.withdrawnSent = run.WithdrawnSent();
  summary.periodWait = run.PeriodWait();
  report.Summary(summary);
  return summary.exitStatus;
}
