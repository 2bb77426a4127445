// A long-running line for panels and bridges: owns the driver, the transport and the exchange
// thread, polls every tag once per period, and takes writes and one-shot reads of tags. Every
// public call returns at once (none waits on the line) and is safe from any thread; the driver
// is one instance per process, so one session runs at a time.
#ifndef RK27HOST_SESSION_H
#define RK27HOST_SESSION_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/exchange_loop.h"
#include "host/line_settings.h"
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
  // costs in the plans.
  std::chrono::milliseconds turnaround{0};
  std::chrono::milliseconds period = kDefaultPeriod;
  WordOrder wordOrder = WordOrder::kLowFirst;
  std::vector<Tag> tags;
};

// Whether the settings poll with the least-time plan.
bool PlansLeastTime(const SessionSettings& settings);

enum class Quality {
  kNoValue,  // never read yet
  kGood,     // the last read succeeded
  kStale,    // a value was read, but the last read failed
  kGivenUp   // the reads failed and no value was ever read
};
const char* QualityName(Quality quality);

using WallClock = std::chrono::system_clock;

struct TagReading {
  Quality quality = Quality::kNoValue;
  std::vector<double> raw;          // one per value of the tag's address
  std::vector<double> engineering;  // raw x scale + offset
  int code = 0;                     // the last result code of its read
  std::string exception;            // the exception the last failed read named
  WallClock::time_point lastGood;   // epoch when never read
};

enum class WriteState { kNone, kPending, kDone, kGivenUp, kRefused };
const char* WriteStateName(WriteState state);

struct WriteOutcome {
  WriteState state = WriteState::kNone;
  int code = 0;        // the result code of a write given up
  std::string reason;  // why it was refused or given up
};

struct SessionStats {
  LoopStats loop;
  quint64 reconnects = 0;  // the transport's own, and each time a failed line was opened again
  bool running = false;
  int blockSize = 0;      // the one the reads are planned at, once started
  std::string plan;       // PlanName of the plan polled, once started
  std::string lineError;  // the last failure of the line, empty while it works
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
  // Queues a device write of `engineering` (raw = (engineering - offset) / scale, checked
  // against the type's range); false with the reason when refused at once.
  bool Write(int tag, double engineering, std::string* why);
  WriteOutcome LastWrite(int tag) const;
  // Queues a one-shot read of the tag outside the period.
  bool ReadOnce(int tag, std::string* why);
  SessionStats Stats() const;

  // Events on the exchange thread; set before Start.
  void SetObserver(ExchangeObserver* observer);

 private:
  struct Impl;
  SessionSettings settings_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rk27host

#endif
