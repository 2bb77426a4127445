// robust_host: a host of the RK27 driver that shows a value as good only while it is sure of it,
// on one serial line with two stations. It loads the driver with dlopen (no link-time
// dependency), keeps the line silent after a timeout, backs off from a station that stopped
// answering and gives every variable a quality. docs/integration.md, "A robust host", explains
// each part.
//
//   robust_host [--library PATH] [--timeout MS] [--period MS] [--passes N] DEVICE
//
// It polls D100..D101 of stations 1 and 2 at 19200 8E1 and prints, after every pass, each
// variable with its quality, and the stations going down and coming back. It runs for N passes
// (0, the default: until SIGINT or SIGTERM), then prints a summary; exit status 0.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <zerin_rk27/records.h>
#include <zerin_rk27/version.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kLinkId = 1;
constexpr int kBlockSize = 32;
constexpr int kRetryLimit = 2;      // while a station answers
constexpr int kDownRetryLimit = 0;  // while it does not: one timeout per request, not three
// Requests the driver plans carry ownerId 0 and itemId -1; the probes of a station that is down
// carry their own owner and the station as itemId.
constexpr int kPlannedOwner = 0;
constexpr int kPlannedItem = -1;
constexpr int kProbeOwner = 1;
// A station that is down is probed after this, then after twice as long each time it still does
// not answer, up to the cap.
constexpr milliseconds kFirstProbeDelay(100);
constexpr milliseconds kMaxProbeDelay(3200);
constexpr milliseconds kFrameGap(
    5);  // quiet that ends a frame (a pseudo-terminal's; RTU: 3.5 chars)
constexpr milliseconds kMaxSilenceWait(2000);  // a line that keeps talking is given up on then
constexpr milliseconds kIdleWait(5);
constexpr int kMaxReply = 256;  // the largest Modbus RTU frame

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) {
  stopRequested = 1;
}

// ---------------------------------------------------------------------------------------------
// The driver, loaded at run time. The prototypes come from the header, the functions from the
// library: nothing is linked, so a host can load the line's library from a path of its choice.

class Driver {
 public:
  ~Driver() {
    if (handle_ != nullptr) dlclose(handle_);
  }

  bool Load(const std::string& path, std::string* error) {
    // RTLD_LOCAL: a second line loads a copy of the file under another name, with its own driver.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      *error = dlerror();
      return false;
    }
    return Resolve("SetComInfo", SetComInfo, error) &&
           Resolve("RegistCallBackFuncIntf", RegistCallBackFuncIntf, error) &&
           Resolve("ComCommunication", ComCommunication, error) &&
           Resolve("DataCom", DataCom, error) &&
           Resolve("AddListOnceReadVar", AddListOnceReadVar, error) &&
           Resolve("ReCreatReadVarList", ReCreatReadVarList, error) &&
           Resolve("GetRegisterData", GetRegisterData, error) &&
           Resolve("PLCAddressChangeIntef", PLCAddressChangeIntef, error);
  }

  decltype(&::SetComInfo) SetComInfo = nullptr;
  decltype(&::RegistCallBackFuncIntf) RegistCallBackFuncIntf = nullptr;
  decltype(&::ComCommunication) ComCommunication = nullptr;
  decltype(&::DataCom) DataCom = nullptr;
  decltype(&::AddListOnceReadVar) AddListOnceReadVar = nullptr;
  decltype(&::ReCreatReadVarList) ReCreatReadVarList = nullptr;
  decltype(&::GetRegisterData) GetRegisterData = nullptr;
  decltype(&::PLCAddressChangeIntef) PLCAddressChangeIntef = nullptr;

 private:
  template <typename Function>
  bool Resolve(const char* name, Function& function, std::string* error) {
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    if (function == nullptr) *error = std::string(name) + ": " + dlerror();
    return function != nullptr;
  }

  void* handle_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The line. RTU has no transaction id: a reply that comes after its timeout is indistinguishable
// from the reply to the next request of the same form, so the line must be silent before a
// frame goes out.

class SerialLine {
 public:
  ~SerialLine() {
    if (fd_ >= 0) close(fd_);
  }

  bool Open(const std::string& device, milliseconds timeout) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;  // 8E1
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    timeout_ = timeout;
    return cfsetispeed(&tio, B19200) == 0 && cfsetospeed(&tio, B19200) == 0 &&
           tcsetattr(fd_, TCSANOW, &tio) == 0;
  }

  bool Send(const FrameInfo& frame) {
    const char* bytes = frame.bytes.constData();
    int sent = 0;
    while (sent < frame.sendLength) {
      const ssize_t n = write(fd_, bytes + sent, static_cast<size_t>(frame.sendLength - sent));
      if (n > 0) {
        sent += static_cast<int>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else if (!Wait(POLLOUT, timeout_)) {
        return false;
      }
    }
    return tcdrain(fd_) == 0;
  }

  // Up to `expected` bytes (kReplyAnyLength: until a gap); nothing when the first byte misses the
  // timeout.
  QByteArray Receive(int expected) {
    QByteArray reply;
    if (expected == rk27::kReplyNone) return reply;
    const int wanted = expected > 0 ? std::min(expected, kMaxReply) : kMaxReply;
    reply.resize(wanted);
    int received = 0;
    while (received < wanted && Wait(POLLIN, received == 0 ? timeout_ : kFrameGap)) {
      const ssize_t n = read(fd_, reply.data() + received, static_cast<size_t>(wanted - received));
      if (n <= 0) break;
      received += static_cast<int>(n);
    }
    reply.resize(received);
    return reply;
  }

  // Drops whatever comes until the line has been quiet for `quiet` (0: what is there now).
  // Returns the number of bytes dropped.
  int Drop(milliseconds quiet) {
    const Clock::time_point limit = Clock::now() + kMaxSilenceWait;
    int dropped = 0;
    char scrap[kMaxReply];
    while (Clock::now() < limit && Wait(POLLIN, quiet)) {
      const ssize_t n = read(fd_, scrap, sizeof scrap);
      if (n <= 0) break;
      dropped += static_cast<int>(n);
    }
    tcflush(fd_, TCIFLUSH);
    return dropped;
  }

  milliseconds Timeout() const { return timeout_; }

 private:
  bool Wait(short events, milliseconds timeout) {
    pollfd p{fd_, events, 0};
    return poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & events) != 0;
  }

  int fd_ = -1;
  milliseconds timeout_{0};
};

// ---------------------------------------------------------------------------------------------
// Variables and their quality, from the ResultInfo of each request that ended.

enum class Quality {
  kNoValue,   // never read
  kGood,      // the last read of every unit succeeded
  kStale,     // read before, but the last read failed: the value shown is old
  kUncertain  // read, but a frame came where no reply was due after it: it may be another's
};

const char* QualityName(Quality quality) {
  switch (quality) {
    case Quality::kNoValue:
      return "no value";
    case Quality::kGood:
      return "good";
    case Quality::kStale:
      return "stale";
    case Quality::kUncertain:
      return "uncertain";
  }
  return "?";
}

std::string FailureName(int code) {
  const int family = code % rk27::kResultOtherLink;
  const char* name = family >= rk27::kResultWrongLength ? "reply of the wrong length"
                     : family >= rk27::kResultNoReply   ? "no reply"
                                                        : "invalid reply";
  return std::string(name) + " (code " + std::to_string(code) + ")";
}

struct Variable {
  int station;
  const char* address;  // D register, in the PLC's numbering
  int count;
  int index = 0;  // of the first unit, from the driver
  Quality quality = Quality::kNoValue;
  std::string cause{};  // why the quality is not good
};

bool Covers(const VarInfo& request, const Variable& v) {
  return request.station == v.station && request.areaType == rk27::kAreaD &&
         request.address < v.index + v.count && v.index < request.address + request.count;
}

// A request ended: accepted (its values are the PLC's now) or given up (they are not).
void TakeResult(const VarInfo& request, std::vector<Variable>& variables) {
  const bool accepted = request.result == rk27::kResultAccepted;
  for (Variable& v : variables) {
    if (!Covers(request, v)) continue;
    if (accepted) {
      v.quality = Quality::kGood;
      v.cause.clear();
    } else {
      v.quality = v.quality == Quality::kNoValue ? Quality::kNoValue : Quality::kStale;
      v.cause = FailureName(request.result);
    }
  }
}

// A frame came after the reply that `request` took: that reply may have been a late one.
void Doubt(const VarInfo& request, std::vector<Variable>& variables) {
  for (Variable& v : variables) {
    if (!Covers(request, v) || v.quality != Quality::kGood) continue;
    v.quality = Quality::kUncertain;
    v.cause = "a frame came where no reply was due";
  }
}

// ---------------------------------------------------------------------------------------------
// Stations: up, or down and probed with growing pauses.

struct Station {
  int number;
  bool down = false;
  milliseconds probeDelay{0};
  Clock::time_point nextProbe{};
  bool probing = false;  // a probe is queued or on the line
  int probeStatus = 0;   // from the callback: kCallbackDone or kCallbackFailed
};

std::vector<Station> stations = {{1}, {2}};

Station* StationOf(int number) {
  for (Station& s : stations)
    if (s.number == number) return &s;
  return nullptr;
}

// Runs on the exchange thread inside DataCom, with the driver's list lock held: it only notes
// the outcome. Calling back into the driver from here would deadlock.
void OnOneShot(int /*notifyTag*/, int ownerId, int itemId, int status) {
  if (ownerId != kProbeOwner) return;
  if (Station* s = StationOf(itemId)) s->probeStatus = status;
}

struct Options {
  std::string library = "libZerin_RK27_Series.so." + std::to_string(RK27_VERSION_MAJOR);
  std::string device;
  milliseconds timeout{100};
  milliseconds period{100};
  int passes = 0;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--library" && hasValue) {
      options->library = argv[++i];
    } else if (arg == "--timeout" && hasValue) {
      options->timeout = milliseconds(std::atoi(argv[++i]));
    } else if (arg == "--period" && hasValue) {
      options->period = milliseconds(std::atoi(argv[++i]));
    } else if (arg == "--passes" && hasValue) {
      options->passes = std::atoi(argv[++i]);
    } else if (arg.rfind("--", 0) != 0 && options->device.empty()) {
      options->device = arg;
    } else {
      return false;
    }
  }
  return !options->device.empty() && options->timeout.count() > 0 && options->passes >= 0;
}

class Host {
 public:
  Host(Driver& driver, SerialLine& line, const Options& options)
      : d_(driver), line_(line), options_(options) {
    variables_ = {{1, "100", 2}, {2, "100", 2}};
    for (Variable& v : variables_) {
      QString text = QString::fromLatin1(v.address);
      v.index = d_.PLCAddressChangeIntef(rk27::kAreaD, &text);
    }
  }

  void SetUp() {
    info_.blockSize = kBlockSize;
    info_.retryLimit = kRetryLimit;
    info_.perVarStation = 1;  // each variable at its own station, values kept per station
    info_.linkId = kLinkId;
    d_.SetComInfo(&info_);
    d_.RegistCallBackFuncIntf(&OnOneShot, 0);
    Plan();
  }

  void Run() {
    for (int pass = 1; stopRequested == 0 && (options_.passes == 0 || pass <= options_.passes);
         ++pass) {
      const Clock::time_point start = Clock::now();
      QueueDueProbes();
      RunPass();
      if (stopRequested != 0) break;
      Print(pass);
      TakeProbeOutcomes();
      ++passes_;
      while (stopRequested == 0 && Clock::now() < start + options_.period)
        std::this_thread::sleep_for(kIdleWait);
    }
    std::printf(
        "summary: %d passes, %d exchanges, %d given up, %d silences after a timeout "
        "(%d late bytes dropped), %d stray frames\n",
        passes_, exchanges_, givenUp_, stats_.silences, stats_.lateBytes, stats_.strayFrames);
  }

 private:
  // The planned reads: the variables of the stations that answer. A station that is down costs
  // no line time except its probes.
  void Plan() {
    std::vector<ReadVarDef> defs;
    for (const Variable& v : variables_) {
      if (StationOf(v.station)->down) continue;
      ReadVarDef def;  // zeroed by its initialisers
      def.areaType = rk27::kAreaD;
      def.station = static_cast<uint8_t>(v.station);
      def.addrText = QString::fromLatin1(v.address);
      def.areaName = QStringLiteral("D");
      def.count = v.count;
      defs.push_back(def);
    }
    QList<ReadVarDef*> list;
    for (ReadVarDef& def : defs) list.append(&def);
    planned_ = d_.ReCreatReadVarList(&list);  // an empty list clears the plan
  }

  // One pass: until each planned read has ended once (cycleDone does not say that) and the
  // probes are done.
  void RunPass() {
    int plannedEnded = 0;
    while (stopRequested == 0) {
      const FrameInfo* frame = d_.ComCommunication();
      if (frame == nullptr) return;  // nothing planned and no probe left
      // A station that is down gets no retries: each of its requests costs one timeout.
      const Station* station = StationOf(frame->var.station);
      info_.retryLimit = station != nullptr && station->down ? kDownRetryLimit : kRetryLimit;
      // Bytes waiting now came where no reply was due (during the pause between passes).
      if (line_.Drop(milliseconds(0)) > 0) Stray();
      if (!line_.Send(*frame)) {
        std::printf("cannot write to the line\n");
        stopRequested = 1;
        return;
      }
      const int expected = frame->replyLength;
      QByteArray reply = line_.Receive(expected);
      if (stopRequested != 0) return;  // cut short by the signal, not by the station
      const VarInfo& result = *d_.DataCom(&reply, reply.size());  // `frame` is gone now
      ++exchanges_;
      const bool ended = result.result != rk27::kResultRetrying;  // else the frame goes again
      if (ended) TakeResult(result, variables_);
      haveLastRead_ = result.result == rk27::kResultAccepted;
      if (haveLastRead_) lastRead_ = result;  // copied: the next DataCom overwrites ResultInfo
      KeepSilence(expected > 0 && reply.size() < expected);
      if (!ended) continue;
      if (result.result != rk27::kResultAccepted) {
        ++givenUp_;
        StationFailed(result);
      }
      if (result.ownerId == kPlannedOwner && result.itemId == kPlannedItem &&
          ++plannedEnded >= planned_)
        return;
    }
  }

  // After a short or missing reply the old frame's reply may still come: it is dropped, and
  // nothing goes out until the line has been silent for a whole timeout, the longest such a reply
  // can take to begin. After a complete reply, anything that follows within a frame gap came
  // where no reply was due.
  void KeepSilence(bool replyCameShort) {
    if (replyCameShort) {
      ++stats_.silences;
      stats_.lateBytes += line_.Drop(line_.Timeout());
    } else if (line_.Drop(kFrameGap) > 0) {
      Stray();
    }
  }

  // The reply the last read took may have been another request's late one: its values are not
  // sure until they are read again cleanly.
  void Stray() {
    ++stats_.strayFrames;
    if (haveLastRead_) Doubt(lastRead_, variables_);
    haveLastRead_ = false;
  }

  void StationFailed(const VarInfo& result) {
    Station* s = StationOf(result.station);
    if (s == nullptr || s->down) return;
    s->down = true;
    s->probeDelay = kFirstProbeDelay;
    s->nextProbe = Clock::now() + s->probeDelay;
    std::printf("station %d down: %s; probing it after %lld ms\n", s->number,
                FailureName(result.result).c_str(), static_cast<long long>(s->probeDelay.count()));
    replan_ = true;
  }

  void QueueDueProbes() {
    if (replan_) {
      Plan();
      replan_ = false;
    }
    for (Station& s : stations) {
      if (!s.down || s.probing || Clock::now() < s.nextProbe) continue;
      const Variable& v = *std::find_if(variables_.begin(), variables_.end(),
                                        [&](const Variable& x) { return x.station == s.number; });
      VarInfo probe;
      probe.ownerId = kProbeOwner;
      probe.itemId = s.number;
      probe.kind = rk27::kKindRead;
      probe.linkId = kLinkId;
      probe.areaName = QStringLiteral("D");
      probe.addrText = QString::fromLatin1(v.address);
      probe.areaType = rk27::kAreaD;
      probe.station = s.number;
      probe.count = v.count;
      s.probing = d_.AddListOnceReadVar(&probe, 0) > 0;
      s.probeStatus = 0;
    }
  }

  void TakeProbeOutcomes() {
    for (Station& s : stations) {
      if (!s.probing || s.probeStatus == 0) continue;
      s.probing = false;
      if (s.probeStatus == rk27::kCallbackDone) {
        s.down = false;
        std::printf("station %d back\n", s.number);
        replan_ = true;
        continue;
      }
      s.probeDelay = std::min(s.probeDelay * 2, kMaxProbeDelay);
      s.nextProbe = Clock::now() + s.probeDelay;
      std::printf("station %d still down; next probe after %lld ms\n", s.number,
                  static_cast<long long>(s.probeDelay.count()));
    }
  }

  void Print(int pass) {
    for (const Variable& v : variables_) {
      QString name = QStringLiteral("D");
      QString text = QString::fromLatin1(v.address);
      QByteArray out;
      std::string values;
      // A variable never read has no value to show: the mirror's zeros are not the PLC's.
      if (v.quality != Quality::kNoValue &&
          d_.GetRegisterData(&name, rk27::kAreaD, &text, v.station, &out, v.count) == 1) {
        for (int i = 0; i < v.count; ++i) {
          const unsigned value = static_cast<uint8_t>(out.at(2 * i)) |
                                 static_cast<unsigned>(static_cast<uint8_t>(out.at(2 * i + 1)))
                                     << 8;
          values += " " + std::to_string(value);
        }
      }
      const int first = v.index + rk27::kAreas[rk27::kAreaD].firstNumber;
      std::printf("pass %d: station %d D%d..D%d = %s %s%s%s\n", pass, v.station, first,
                  first + v.count - 1, values.empty() ? "-" : values.c_str() + 1,
                  QualityName(v.quality), v.cause.empty() ? "" : ": ", v.cause.c_str());
    }
    std::fflush(stdout);
  }

  Driver& d_;
  SerialLine& line_;
  const Options& options_;
  ComInfo info_{};  // the driver keeps a pointer to it: it lives as long as the host
  std::vector<Variable> variables_;
  int planned_ = 0;
  bool replan_ = false;
  VarInfo lastRead_;  // the request that took the last accepted reply
  bool haveLastRead_ = false;
  struct {
    int silences = 0;     // waits for a silent line after a short or missing reply
    int lateBytes = 0;    // bytes dropped during those waits
    int strayFrames = 0;  // frames that came where no reply was due
  } stats_;
  int passes_ = 0;
  int exchanges_ = 0;
  int givenUp_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: robust_host [--library PATH] [--timeout MS] [--period MS] [--passes N] "
                 "DEVICE\n");
    return 2;
  }
  Driver driver;
  std::string error;
  if (!driver.Load(options.library, &error)) {
    std::fprintf(stderr, "robust_host: cannot load the driver: %s\n", error.c_str());
    return 3;
  }
  SerialLine line;
  if (!line.Open(options.device, options.timeout)) {
    std::fprintf(stderr, "robust_host: cannot open %s as a serial line: %s\n",
                 options.device.c_str(), std::strerror(errno));
    return 3;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  Host host(driver, line, options);
  host.SetUp();
  host.Run();
  return 0;
}
