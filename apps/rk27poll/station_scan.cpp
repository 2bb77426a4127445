#include "rk27poll/station_scan.h"

#include <chrono>

#include "host/modbus_exception.h"
#include "host/reply_check.h"
#include "host/station_probe.h"
#include "rk27poll/poll_run.h"

namespace rk27poll {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMicrosPerMilli = 1000.0;

}  // namespace

int ScanStations(rk27host::Transport& transport, const PollOptions& options,
                 const rk27host::StopSignal& stop, Report& report) {
  transport.ExpectModbusReplies(true);
  const rk27host::ListenWindows windows = transport.Windows();
  ScanSummary summary;
  summary.line = transport.Describe();
  const Clock::time_point start = Clock::now();
  for (const int station : options.scanStations) {
    if (stop.Raised()) {
      summary.interrupted = true;
      break;
    }
    // A late reply of the station before would be taken for this one's: let it go first.
    transport.Discard(windows.echo);
    StationProbe probe;
    probe.station = station;
    const QByteArray frame = rk27host::ProbeFrame(station);
    std::string error;
    // Timed as the poll's per-station response times are: from the request on its way.
    report.ProbeSent(station, frame);
    const Clock::time_point sent = Clock::now();
    if (!transport.Send(frame, &error)) {
      summary.lineError = error;
      break;
    }
    QByteArray reply;
    const rk27host::ReceiveStatus status = transport.Receive(rk27host::kProbeReplyLength, &reply);
    probe.ms =
        std::chrono::duration<double, std::micro>(Clock::now() - sent).count() / kMicrosPerMilli;
    if (status == rk27host::ReceiveStatus::kStopped) {
      summary.interrupted = true;
      break;
    }
    if (status == rk27host::ReceiveStatus::kLineLost) {
      summary.lineError = "the line was lost";
      break;
    }
    ++summary.probed;
    if (!reply.isEmpty()) {
      probe.fault = rk27host::ReplyFault(frame, reply);
      if (probe.fault.empty()) probe.exception = rk27host::ExceptionText(reply);
      // A gateway answering for a station behind it says the station is not there.
      probe.answered =
          probe.fault.empty() && !rk27host::IsGatewayException(rk27host::ExceptionCode(reply));
    }
    report.ProbeReply(reply, probe.fault);
    if (probe.answered) summary.answered.push_back(station);
    if (rk27host::IsFramingFault(probe.fault)) ++summary.framingFaults;
    report.StationProbed(probe);
  }
  summary.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report.ScanDone(summary);
  if (!summary.lineError.empty()) return kExitSetup;
  return summary.answered.empty() ? kExitFailed : 0;
}

}  // namespace rk27poll
