// The host's side of the driver: hands it the settings and the work, then runs the exchange
// loop (ComCommunication, transmit, collect the reply, DataCom) and follows the passes.
#ifndef RK27POLL_POLL_LOOP_H
#define RK27POLL_POLL_LOOP_H

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "driver/records.h"
#include "tools/driver_binding.h"
#include "tools/options.h"
#include "tools/report.h"
#include "tools/request_tracker.h"
#include "tools/serial_line.h"

namespace rk27poll {

class PollLoop {
 public:
  PollLoop(const DriverApi& api, SerialLine& line, Report& report, const PollOptions& options);
  ~PollLoop();
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  // Set-up in the runtime's order: settings, callback, local registers, the cyclic plan, then
  // the writes and one-shot reads. False when the driver refuses part of the work.
  bool Setup(std::string* error);

  // Exchanges until the requested passes are done and every write and one-shot read has an
  // outcome, or until `stop`. Returns the exit status: 0 when everything succeeded, 1 when
  // something failed, 3 when the line failed.
  int Run(const std::atomic<bool>& stop);

  const PollStats& Stats() const { return stats_; }
  int ReadRequests() const { return readRequests_; }

 private:
  using Clock = std::chrono::steady_clock;

  bool CheckAddresses(std::string* error);
  bool PlanCyclicReads(std::string* error);
  bool QueueWrite(int itemId, const WriteSpec& write, std::string* error);
  bool QueueOnce(int itemId, const VariableSpec& once, std::string* error);
  int StationOf(const VariableSpec& spec) const;

  // One frame out and its reply in; false when the line fails.
  bool Exchange(const FrameInfo& frame, std::string* error);
  void Finished(const VarInfo& request, int code);
  bool PassEnded() const;
  void EndPass(const std::atomic<bool>& stop);
  void ReportSettled(bool final);
  std::vector<uint32_t> ReadValues(int station, int areaType, int index, int count);
  bool Done() const;
  int ExitStatus() const;

  const DriverApi& api_;
  SerialLine& line_;
  Report& report_;
  const PollOptions& options_;
  ComInfo info_{};
  RequestTracker tracker_;
  PollStats stats_;
  QByteArray reply_;
  int readRequests_ = 0;  // entries of the driver's cyclic read list
  int onceQueued_ = 0;    // entries of its one-shot list after set-up
  bool lineFailed_ = false;
  // A reply of the current request came short or not at all, so it may still arrive.
  bool lateReplyPossible_ = false;
  // The last exchange ended its request: the next frame is another request's.
  bool requestEnded_ = true;

  // The pass under way.
  Clock::time_point passStart_;
  int cyclicOutcomes_ = 0;
  bool exchangeFailed_ = false;
  bool readGivenUp_ = false;
};

}  // namespace rk27poll

#endif
