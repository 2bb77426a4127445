// A long-running line for panels and bridges: owns the driver, the transport and the exchange
// thread, polls every tag once per period, and takes writes and one-shot reads of tags. Every
// public call returns at once (none waits on the line) and is safe from any thread; the driver
// is one instance per process, so one session runs at a time. Readings change after every
// exchange: a tag is good only while its last read succeeded and nothing since casts doubt on it,
// and turns bad, with the cause, as soon as a request serving it is given up or the line fails.
// Every write Write takes ends with one result by its deadline.
#ifndef RK27HOST_SESSION_H
#define RK27HOST_SESSION_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/exchange_loop.h"
#include "host/line_settings.h"
#include "host/pending_writes.h"
#include "host/tag_file.h"
#include "host/value_codec.h"

namespace rk27host {

inline constexpr std::chrono::milliseconds kDefaultPeriod{1000};

struct SessionSettings {
  std::string device;      // "/dev/ttyUSB0", "sim", "tcp://host:port", ...
  std::string driverPath;  // empty: the library beside the executable
  LineSettings line;
  DriverSettings driver;  // perVarStation is set when a tag names its station
  // The cyclic reads follow the least-time plan (LeastTimePlan) unless driverPlan keeps the
  // driver's merged plan at driver.blockSize; relay frames always keep the driver's.
  bool driverPlan = false;
  // With driverPlan, Start replaces driver.blockSize with the size of the driver's plan that
  // takes the least time per pass for the tags at the line's pace (ChooseBlockSize); without tags
  // it keeps it.
  bool autoBlockSize = false;
  // The time the stations take to start an answer after the silent interval, which every request
  // costs in the plans. Unless it was given, the least-time plan starts from it and follows each
  // station's measured turnaround (PlanFollower).
  std::chrono::milliseconds turnaround{0};
  bool turnaroundGiven = false;
  std::chrono::milliseconds period = kDefaultPeriod;
  WordOrder wordOrder = WordOrder::kLowFirst;
  std::vector<Tag> tags;
  // A write without a result this long after Write took it is given up (or left unconfirmed
  // when its frame went out), and its frame never goes out after that.
  std::chrono::milliseconds writeDeadline = kDefaultWriteDeadline;
  // A line that does not open at Start: false fails Start; true starts the session with the line
  // down (its reason in the stats) and opens it as a line that failed, until it comes.
  bool startLineDown = false;
  // Reworks every tag's reading after every exchange, not only those the exchange or a write
  // touched: the reference that bench/session_readings_cpu measures the targeted rework against.
  bool reworkEveryTag = false;
};

// Whether the settings poll with the least-time plan.
bool PlansLeastTime(const SessionSettings& settings);

enum class Quality {
  kNoValue,   // never read yet
  kGood,      // the last read succeeded
  kStale,     // a value was read, but the last read failed or the line failed since
  kGivenUp,   // the reads failed and no value was ever read
  kUncertain  // read, but a frame came where no reply was due: it may be another request's
};
const char* QualityName(Quality quality);

using WallClock = std::chrono::system_clock;

struct TagReading {
  Quality quality = Quality::kNoValue;
  // One per value of the tag's address, as the PLC last reported them: a write, even a done one,
  // shows here only once a read brings it back.
  std::vector<double> raw;
  std::vector<double> engineering;  // raw x scale + offset
  int code = 0;                     // the last result code of its read
  std::string exception;            // the exception the last failed read named
  std::string cause;                // why the quality is not good; empty when it is
  WallClock::time_point lastGood;   // of the tag's own last good read; epoch when never read
  // A write of the tag is open: `writing` is its value in engineering units, beside the PLC's.
  bool writePending = false;
  double writing = 0;
};

struct SessionStats {
  LoopStats loop;
  quint64 reconnects = 0;  // the transport's own, and each time a failed line was opened again
  bool running = false;
  int blockSize = 0;       // the one the reads are planned at, once started
  std::string plan;        // PlanName of the plan polled, once started
  std::string turnaround;  // what the plan polled assumes (PlanFollower::TurnaroundText)
  int readRequests = 0;    // in the plan polled
  int replans = 0;         // plans made again for a measured turnaround
  std::string lineError;   // the last failure of the line, empty while it works
  bool lineDown = false;   // the line failed and is not open again yet
};

class Session {
 public:
  explicit Session(SessionSettings settings);
  ~Session();  // stops
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads the driver, opens the line, plans the reads and starts the exchange thread; false with
  // the reason. The line is opened here; no exchange happens before this returns.
  bool Start(std::string* error);
  // Ends the current wait at once and joins the exchange thread.
  void Stop();

  const std::vector<Tag>& Tags() const { return settings_.tags; }
  // The index of the tag called `name`, or -1.
  int TagIndex(const std::string& name) const;

  TagReading Read(int tag) const;
  // Queues a device write of `engineering` (raw = (engineering - offset) / scale, a value the
  // type holds exactly and within its range); false with the reason when refused at once: the
  // value, the tag, a session not running, or a line that is down. `id` is the caller's name for
  // it, carried in its outcome.
  bool Write(int tag, double engineering, std::string* why);
  bool Write(int tag, double engineering, const std::string& id, std::string* why);
  // The outcome of the tag's latest write that Write took.
  WriteOutcome LastWrite(int tag) const;
  // Receives, on the exchange thread, the one result of every write that Write took (done, sent,
  // given up, unconfirmed, or refused by the driver), the session's stop included; set before
  // Start.
  void SetWriteListener(std::function<void(const WriteOutcome&)> listener);
  // Queues a one-shot read of the tag outside the period.
  bool ReadOnce(int tag, std::string* why);
  SessionStats Stats() const;

  // Events on the exchange thread; set before Start.
  void SetObserver(ExchangeObserver* observer);
  // Receives, on the exchange thread, the tags whose reading or latest write outcome changed,
  // once Read and LastWrite show the change; set before Start. A change Write makes itself is
  // the caller's to know.
  void SetChangeListener(std::function<void(const std::vector<int>& tags)> listener);

 private:
  struct Impl;
  SessionSettings settings_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rk27host

#endif
