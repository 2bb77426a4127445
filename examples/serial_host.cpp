// serial_host: a complete threaded host of the RK27 driver on a serial line, built against the
// installed package only. docs/integration.md explains it step by step.
//
//   serial_host [--baud N] [--parity none|even|odd] [--timeout MS] [--passes N] [--period MS]
//   DEVICE
//
// Threads: the exchange thread owns the line and is the only one to call ComCommunication and
// DataCom; two screen threads read values with GetRegisterData; a writer thread writes on the
// device path with SetRegisterData; the main thread queues a one-shot read and waits for its
// callback. Exit status 0 when every pass, the writes and the one-shot read succeeded.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <zerin_rk27/records.h>
#include <zerin_rk27/version.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Requester keys. ownerId 0-11 also picks the k of the failure codes; the cyclic reads that
// ReCreatReadVarList plans carry ownerId 0 and itemId -1.
constexpr int kPlannedOwner = 0;
constexpr int kPlannedItem = -1;
constexpr int kWriterOwner = 1;
constexpr int kWriteD200 = 1;  // itemIds of the writer's two writes
constexpr int kWriteCv210 = 2;
constexpr uint32_t kD200Value = 4321;
constexpr uint32_t kCv210Value = 70000;
constexpr int kOneShotOwner = 2;
constexpr int kOneShotItem = 7;

constexpr int kStation = 1;
constexpr int kLinkId = 1;
constexpr int kBlockSize = 32;
constexpr int kRetryLimit = 2;
constexpr int kMaxReply = 512;        // for a frame that accepts a reply of any length
constexpr milliseconds kCharGap(20);  // a pause this long ends a reply
constexpr milliseconds kScreenRefresh(10);
constexpr milliseconds kIdleWait(5);  // nothing to send: ask the driver again after this

struct Options {
  std::string device;
  speed_t baud = B19200;  // 8E1, the PLC's default
  char parity = 'E';
  milliseconds timeout{300};  // for the first byte of a reply
  int passes = 3;
  milliseconds period{100};
};

// ---------------------------------------------------------------------------------------------
// The serial line: raw 8 data bits, reads with timeouts, and a flush of replies that came late.

class SerialLine {
 public:
  ~SerialLine() {
    if (fd_ >= 0) close(fd_);
  }

  bool Open(const Options& options) {
    fd_ = open(options.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0) return false;
    cfmakeraw(&tio);  // no echo, no line editing, no translation of bytes
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (options.parity != 'N') tio.c_cflag |= PARENB;
    if (options.parity == 'O') tio.c_cflag |= PARODD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);  // 0x11 and 0x13 are data, not flow control
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;  // timing is done with poll below
    timeout_ = options.timeout;
    return cfsetispeed(&tio, options.baud) == 0 && cfsetospeed(&tio, options.baud) == 0 &&
           tcsetattr(fd_, TCSANOW, &tio) == 0;
  }

  // A reply that missed its timeout may still arrive; left in the buffer it would be taken for
  // the reply to the next frame. After a short reply, drop whatever comes until the line has been
  // quiet for a gap; otherwise drop only what is already there.
  void FlushLateReplies() {
    const milliseconds quiet = lateReplyPossible_ ? kCharGap : milliseconds(0);
    char scrap[256];
    while (WaitReadable(quiet)) {
      if (read(fd_, scrap, sizeof scrap) <= 0) break;
    }
    tcflush(fd_, TCIFLUSH);
    lateReplyPossible_ = false;
  }

  bool Send(const char* bytes, int length) {
    int sent = 0;
    while (sent < length) {
      const ssize_t n = write(fd_, bytes + sent, static_cast<size_t>(length - sent));
      if (n > 0) {
        sent += static_cast<int>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(timeout_.count())) <= 0) return false;
      }
    }
    return tcdrain(fd_) == 0;
  }

  // Reads until `expected` bytes came (-1: until a pause), the first byte missed the timeout, or
  // the reply paused for a gap. Returns what came, possibly nothing.
  QByteArray Receive(int expected) {
    QByteArray reply;
    if (expected == 0) return reply;  // a broadcast gets no reply
    const int wanted = expected > 0 ? expected : kMaxReply;
    reply.resize(wanted);
    int received = 0;
    while (received < wanted && WaitReadable(received == 0 ? timeout_ : kCharGap)) {
      const ssize_t n = read(fd_, reply.data() + received, static_cast<size_t>(wanted - received));
      if (n > 0) {
        received += static_cast<int>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
    reply.resize(received);
    lateReplyPossible_ = received < wanted;
    return reply;
  }

 private:
  bool WaitReadable(milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & POLLIN) != 0;
  }

  int fd_ = -1;
  milliseconds timeout_{0};
  bool lateReplyPossible_ = false;
};

// ---------------------------------------------------------------------------------------------
// Requests the host waits for: the writes (acknowledged through ResultInfo) and the one-shot
// read (acknowledged through the callback). The exchange thread, the callback and main share it.

enum class Outcome { kPending, kDone, kFailed };

class Requests {
 public:
  void Expect(int ownerId, int itemId) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcomes_[{ownerId, itemId}] = Outcome::kPending;
  }
  void Settle(int ownerId, int itemId, Outcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = outcomes_.find({ownerId, itemId});
    if (found == outcomes_.end() || found->second != Outcome::kPending) return;
    found->second = outcome;
    changed_.notify_all();
  }
  // A give-up drops the station's queued writes and one-shot reads without a word: everything
  // still pending failed with it (this host talks to one station).
  void FailPending() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : outcomes_)
      if (entry.second == Outcome::kPending) entry.second = Outcome::kFailed;
    changed_.notify_all();
  }
  Outcome Of(int ownerId, int itemId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcomes_[{ownerId, itemId}];
  }
  bool AllSettled() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : outcomes_)
      if (entry.second == Outcome::kPending) return false;
    return true;
  }
  Outcome WaitFor(int ownerId, int itemId, milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, limit, [&] {
      return outcomes_[{ownerId, itemId}] != Outcome::kPending;
    });
    return outcomes_[{ownerId, itemId}];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<int, int>, Outcome> outcomes_;
};

Requests requests;

// Runs on the exchange thread inside DataCom with the driver's listMutex held: it only records the
// event. Calling ComCommunication, DataCom, AddListWriteVar, AddListOnceReadVar,
// ReCreatReadVarList or a queuing SetRegisterData here would deadlock.
void OnOneShotFinished(int /*notifyTag*/, int ownerId, int itemId, int status) {
  requests.Settle(ownerId, itemId,
                  status == rk27::kCallbackDone ? Outcome::kDone : Outcome::kFailed);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing values. Units per area: bits one byte each, 16-bit values two bytes, CV32
// two halves (count 2) per counter, four bytes; always least significant byte first.

uint32_t LittleEndian(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
  return value;
}

// `values` units of the area from the address text; empty when the text is invalid.
int BytesPerValue(int areaType) {
  switch (rk27::kAreas[areaType].unit) {
    case rk27::UnitKind::kBit:
      return 1;
    case rk27::UnitKind::kWord:
      return 2;
    case rk27::UnitKind::kDoubleWord:
      return 4;
  }
  return 0;
}

std::vector<uint32_t> ReadUnits(const char* area, int areaType, const char* address, int values) {
  const int width = BytesPerValue(areaType);
  const int count = areaType == rk27::kAreaCV32 ? 2 * values : values;
  QString name = QString::fromLatin1(area);
  QString text = QString::fromLatin1(address);
  QByteArray out(values * width, '\0');
  std::vector<uint32_t> units;
  if (GetRegisterData(&name, static_cast<unsigned>(areaType), &text, kStation, &out, count) != 1)
    return units;
  for (int i = 0; i < values; ++i) units.push_back(LittleEndian(out, i * width, width));
  return units;
}

std::string Join(const std::vector<uint32_t>& values) {
  std::string text;
  for (uint32_t v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

// A screen: refreshes its values until told to stop, like a panel page does, and keeps the last
// ones it saw.
class Screen {
 public:
  struct Field {
    const char* label;
    const char* area;
    int areaType;
    const char* address;
    int values;
  };

  explicit Screen(std::vector<Field> fields) : fields_(std::move(fields)) {}

  void Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
      std::vector<std::string> shown;
      for (const Field& f : fields_)
        shown.push_back(Join(ReadUnits(f.area, f.areaType, f.address, f.values)));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_ = shown;
      }
      std::this_thread::sleep_for(kScreenRefresh);
    }
  }

  void Print(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < fields_.size() && i < shown_.size(); ++i)
      std::printf("%s: %s = %s\n", name, fields_[i].label, shown_[i].c_str());
  }

 private:
  std::vector<Field> fields_;
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

// Writes on the device path (linkMode 2): SetRegisterData queues the write for the PLC and
// returns at once; DataCom later reports it through ResultInfo (kind kKindWrite, our ownerId).
bool QueueWrite(const char* area, int areaType, const char* address, const QByteArray& data,
                int count, int itemId) {
  QString name = QString::fromLatin1(area);
  QString text = QString::fromLatin1(address);
  QByteArray bytes = data;
  if (SetRegisterData(&name, areaType, &text, kStation, &bytes, count, kWriterOwner, itemId) == 1)
    return true;
  // 0: invalid address, data too short for count, or the write list was full.
  requests.Settle(kWriterOwner, itemId, Outcome::kFailed);
  return false;
}

QByteArray LittleEndianBytes(uint32_t value, int width) {
  QByteArray bytes;
  for (int i = 0; i < width; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

void WriterThread() {
  const QByteArray d200 = LittleEndianBytes(kD200Value, BytesPerValue(rk27::kAreaD));
  // A counter is two halves: count 2, four bytes.
  const QByteArray cv210 = LittleEndianBytes(kCv210Value, BytesPerValue(rk27::kAreaCV32));
  if (!QueueWrite("D", rk27::kAreaD, "200", d200, 1, kWriteD200))
    std::printf("write D200: refused by the driver\n");
  if (!QueueWrite("CV32", rk27::kAreaCV32, "210", cv210, 2, kWriteCv210))
    std::printf("write CV210: refused by the driver\n");
}

// ---------------------------------------------------------------------------------------------
// The exchange thread.

struct ExchangeStats {
  int passes = 0;
  int incompletePasses = 0;
  int exchanges = 0;
  int retries = 0;
  int givenUp = 0;
};

const char* FailureName(int code) {
  const int family = code % rk27::kResultOtherLink;  // both links share the families
  if (family >= rk27::kResultWrongLength) return "reply of the wrong length";
  if (family >= rk27::kResultNoReply) return "no reply";
  return "invalid reply";
}

// What each result code asks of the host; true when the exchange succeeded.
bool HandleResult(const VarInfo& result, ExchangeStats* stats) {
  const int code = result.result;
  if (code == rk27::kResultRetrying) {  // the frame stays pending: the next turn resends it
    ++stats->retries;
    return false;
  }
  // 1: accepted on our link. 100 would be a request of another link (this host has one).
  const bool accepted = code == rk27::kResultAccepted || code == rk27::kResultOtherLink;
  if (result.kind == rk27::kKindWrite && result.ownerId == kWriterOwner)
    requests.Settle(kWriterOwner, result.itemId, accepted ? Outcome::kDone : Outcome::kFailed);
  if (accepted) return true;
  // Given up after retryLimit retries. The station's queued writes and one-shot reads are gone,
  // without a callback: queue them again later, or report them failed as this host does.
  ++stats->givenUp;
  std::printf("given up: %s of %s %s, count %d, at station %d: %s (code %d)\n",
              result.kind == rk27::kKindWrite ? "write" : "read", qPrintable(result.areaName),
              qPrintable(result.addrText), result.count, result.station, FailureName(code), code);
  requests.FailPending();
  return false;
}

void ExchangeThread(SerialLine& line, ComInfo& info, int planned, const Options& options,
                    std::atomic<bool>& stop, ExchangeStats* stats) {
  Clock::time_point passStart = Clock::now();
  int cyclicEnded = 0;  // cyclic requests that ended in this pass
  bool failedInPass = false;
  while (!stop.load()) {
    const FrameInfo* frame = ComCommunication();
    if (frame != nullptr) {
      line.FlushLateReplies();
      if (!line.Send(frame->bytes.constData(), frame->sendLength)) {
        std::printf("cannot write to the line\n");
        break;
      }
      QByteArray reply = line.Receive(frame->replyLength);
      // `frame` must not be used after this call: an accepted reply removes the frame.
      const VarInfo* result = DataCom(&reply, reply.size());
      ++stats->exchanges;
      // ResultInfo is overwritten by the next DataCom: use it (or copy it) now.
      if (!HandleResult(*result, stats)) failedInPass = true;
      if (result->result != rk27::kResultRetrying && result->ownerId == kPlannedOwner &&
          result->itemId == kPlannedItem)
        ++cyclicEnded;
    } else if (info.cycleDone == 0) {
      std::this_thread::sleep_for(kIdleWait);  // nothing to send yet
    }
    // cycleDone turns 1 after a pass without failures; every failure restarts its count, so a
    // pass with failures ends once each planned read has had its turn.
    const bool passOver = info.cycleDone != 0 || (failedInPass && cyclicEnded >= planned);
    if (!passOver) continue;
    ++stats->passes;
    if (info.cycleDone == 0) ++stats->incompletePasses;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - passStart).count();
    std::printf("pass %d: %s in %.1f ms\n", stats->passes,
                info.cycleDone != 0 ? "complete" : "with failures", ms);
    if (stats->passes >= options.passes && requests.AllSettled()) break;
    info.cycleDone = 0;  // the driver never clears it after a good pass: the host does
    cyclicEnded = 0;
    failedInPass = false;
    std::this_thread::sleep_until(passStart + options.period);
    passStart = Clock::now();
  }
}

// ---------------------------------------------------------------------------------------------

bool ParseOptions(int argc, char** argv, Options* options) {
  static const std::map<std::string, speed_t> bauds = {{"9600", B9600},
                                                       {"19200", B19200},
                                                       {"38400", B38400},
                                                       {"57600", B57600},
                                                       {"115200", B115200}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--version") {
      std::printf("serial_host with driver headers %s\n", RK27_VERSION_STRING);
      std::exit(0);
    } else if (arg == "--baud" && hasValue && bauds.count(argv[i + 1])) {
      options->baud = bauds.at(argv[++i]);
    } else if (arg == "--parity" && hasValue) {
      const std::string p = argv[++i];
      options->parity = p == "even" ? 'E' : p == "odd" ? 'O' : p == "none" ? 'N' : '?';
      if (options->parity == '?') return false;
    } else if (arg == "--timeout" && hasValue) {
      options->timeout = milliseconds(std::atoi(argv[++i]));
    } else if (arg == "--passes" && hasValue) {
      options->passes = std::atoi(argv[++i]);
    } else if (arg == "--period" && hasValue) {
      options->period = milliseconds(std::atoi(argv[++i]));
    } else if (arg.rfind("--", 0) != 0 && options->device.empty()) {
      options->device = arg;
    } else {
      return false;
    }
  }
  return !options->device.empty() && options->passes > 0 && options->timeout.count() > 0;
}

// The screens' variables, planned by the driver into block reads. CV32 counters are listed with
// count N + 1 for N counters on Modbus RTU (the driver reads count - 1 of them).
int PlanCyclicReads() {
  struct Variable {
    int areaType;
    const char* area;
    const char* address;
    int count;
  };
  static const Variable variables[] = {{rk27::kAreaD, "D", "100", 4},
                                       {rk27::kAreaX, "X", "0", 8},
                                       {rk27::kAreaCV32, "CV32", "200", 2},
                                       {rk27::kAreaD, "D", "200", 1},
                                       {rk27::kAreaCV32, "CV32", "210", 2}};
  std::vector<ReadVarDef> defs;
  for (const Variable& v : variables) {
    ReadVarDef def{};
    def.areaType = static_cast<uint8_t>(v.areaType);
    def.station = kStation;
    def.addrText = QString::fromLatin1(v.address);
    def.areaName = QString::fromLatin1(v.area);
    def.count = v.count;
    defs.push_back(def);
  }
  QList<ReadVarDef*> list;
  for (ReadVarDef& def : defs) list.append(&def);
  return ReCreatReadVarList(&list);  // the driver only reads the list during the call
}

// A one-shot read of D104 and D105: queued from any thread, reported by the callback.
bool QueueOneShot() {
  VarInfo once;
  once.ownerId = kOneShotOwner;
  once.itemId = kOneShotItem;
  once.kind = rk27::kKindRead;
  once.linkId = kLinkId;
  once.areaName = QStringLiteral("D");
  once.addrText = QStringLiteral("104");
  once.areaType = rk27::kAreaD;
  once.station = kStation;
  once.count = 2;
  if (AddListOnceReadVar(&once, 0) > 0) return true;
  requests.Settle(kOneShotOwner, kOneShotItem, Outcome::kFailed);
  return false;
}

const char* OutcomeName(Outcome outcome) {
  return outcome == Outcome::kDone     ? "acknowledged"
         : outcome == Outcome::kFailed ? "failed"
                                       : "open";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: serial_host [--baud N] [--parity none|even|odd] [--timeout MS] "
                 "[--passes N] [--period MS] DEVICE\n");
    return 2;
  }
  SerialLine line;
  if (!line.Open(options)) {
    std::fprintf(stderr, "serial_host: cannot open %s as a serial line: %s\n",
                 options.device.c_str(), std::strerror(errno));
    return 3;
  }

  // Set-up, before any other thread calls the driver. The record must outlive the driver's use.
  static ComInfo info{};
  info.blockSize = kBlockSize;
  info.defaultStation = kStation;
  info.retryLimit = kRetryLimit;
  info.linkId = kLinkId;
  info.linkMode = rk27::kLinkModeDevice;  // SetRegisterData writes to the PLC
  SetComInfo(&info);
  RegistCallBackFuncIntf(&OnOneShotFinished, 0);
  FlashLocalRegister(0, 0, 0);
  const int planned = PlanCyclicReads();
  if (planned <= 0) {
    std::fprintf(stderr, "serial_host: the driver planned no read\n");
    return 3;
  }

  // Every request the host will wait for is known before the exchange thread starts, so that it
  // cannot end its last pass before a request was queued.
  requests.Expect(kWriterOwner, kWriteD200);
  requests.Expect(kWriterOwner, kWriteCv210);
  requests.Expect(kOneShotOwner, kOneShotItem);

  std::atomic<bool> stopScreens{false};
  std::atomic<bool> stopExchange{false};
  ExchangeStats stats;
  Screen values({{"D100..D103", "D", rk27::kAreaD, "100", 4}});
  Screen inputs(
      {{"X0..X7", "X", rk27::kAreaX, "0", 8}, {"CV200", "CV32", rk27::kAreaCV32, "200", 1}});
  std::thread exchange(ExchangeThread, std::ref(line), std::ref(info), planned, std::cref(options),
                       std::ref(stopExchange), &stats);
  std::thread screenA([&] { values.Run(stopScreens); });
  std::thread screenB([&] { inputs.Run(stopScreens); });
  std::thread writer(WriterThread);

  const bool queued = QueueOneShot();
  const Outcome once = queued ? requests.WaitFor(kOneShotOwner, kOneShotItem,
                                                 options.timeout * (kRetryLimit + 1) * 4)
                              : Outcome::kFailed;
  writer.join();
  exchange.join();  // ends after the passes, once every write and the one-shot read settled
  stopScreens = true;
  screenA.join();
  screenB.join();

  values.Print("screen A");
  inputs.Print("screen B");
  std::printf("one-shot D104..D105: %s", OutcomeName(once));
  if (once == Outcome::kDone)
    std::printf(" = %s", Join(ReadUnits("D", rk27::kAreaD, "104", 2)).c_str());
  std::printf("\n");
  const Outcome d200 = requests.Of(kWriterOwner, kWriteD200);
  const Outcome cv210 = requests.Of(kWriterOwner, kWriteCv210);
  std::printf("write D200 = %u: %s\n", kD200Value, OutcomeName(d200));
  std::printf("write CV210 = %u: %s\n", kCv210Value, OutcomeName(cv210));
  std::printf("mirror after the writes: D200 = %s, CV210 = %s\n",
              Join(ReadUnits("D", rk27::kAreaD, "200", 1)).c_str(),
              Join(ReadUnits("CV32", rk27::kAreaCV32, "210", 1)).c_str());
  std::printf("summary: %d passes (%d with failures), %d exchanges, %d retries, %d given up\n",
              stats.passes, stats.incompletePasses, stats.exchanges, stats.retries, stats.givenUp);
  const bool ok = stats.incompletePasses == 0 && stats.givenUp == 0 && once == Outcome::kDone &&
                  d200 == Outcome::kDone && cv210 == Outcome::kDone;
  return ok ? 0 : 1;
}
