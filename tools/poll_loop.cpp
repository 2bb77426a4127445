#include "tools/poll_loop.h"

#include <algorithm>
#include <thread>

#include "mirror/register_areas.h"
#include "tools/variable_spec.h"

namespace rk27poll {
namespace {

constexpr int kLinkId = 1;
constexpr int kDeviceLinkMode = 2;  // SetRegisterData queues writes for the PLC
constexpr int kOwnerId = 0;         // also the offset k of the failure codes
constexpr auto kStopCheck = std::chrono::milliseconds(50);
constexpr int kLineFailure = 3;  // the exit status of a line that cannot be set up or used

// The callback carries no context, so it reaches the one loop's tracker through this pointer.
RequestTracker* notifiedTracker = nullptr;

void OnOneShotDone(int /*notifyTag*/, int /*ownerId*/, int itemId, int status) {
  if (notifiedTracker != nullptr) notifiedTracker->Notified(itemId, status);
}

void AppendLittleEndian(QByteArray* data, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) data->append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Units of a read request for `values` values. The driver's Modbus read of CV32 asks for count - 1
// counters and its relay read for count / 2 (two 16-bit halves each), so N counters take N + 1
// or 2N; every other area counts its own units.
int ReadRequestCount(int areaType, int values, bool relay) {
  if (areaType != rk27::kAreaCV32) return values;
  return relay ? 2 * values : values + 1;
}

uint32_t LittleEndianAt(const QByteArray& data, int offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes && offset + i < data.size(); ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
  }
  return value;
}

}  // namespace

PollLoop::PollLoop(const DriverApi& api, SerialLine& line, Report& report,
                   const PollOptions& options)
    : api_(api), line_(line), report_(report), options_(options), tracker_(options.perVarStation) {
  reply_.reserve(512);
}

PollLoop::~PollLoop() {
  api_.registCallBackFuncIntf(nullptr, 0);
  notifiedTracker = nullptr;
}

int PollLoop::StationOf(const VariableSpec& spec) const {
  return spec.station >= 0 ? spec.station : options_.defaultStation;
}

bool PollLoop::Setup(std::string* error) {
  info_.blockSize = options_.blockSize;
  info_.defaultStation = options_.defaultStation;
  info_.retryLimit = options_.retryLimit;
  info_.perVarStation = options_.perVarStation ? 1 : 0;
  info_.relayMode = options_.relayMode ? 1 : 0;
  info_.linkId = kLinkId;
  info_.linkMode = kDeviceLinkMode;
  api_.setComInfo(&info_);
  notifiedTracker = &tracker_;
  api_.registCallBackFuncIntf(&OnOneShotDone, 0);
  api_.flashLocalRegister(0, 0, 0);
  if (!CheckAddresses(error) || !PlanCyclicReads(error)) return false;
  // Writes go first: the driver drops new writes while its one-shot list is long.
  for (size_t i = 0; i < options_.writes.size(); ++i) {
    if (!QueueWrite(static_cast<int>(i), options_.writes[i], error)) return false;
  }
  for (size_t i = 0; i < options_.once.size(); ++i) {
    if (!QueueOnce(static_cast<int>(i), options_.once[i], error)) return false;
  }
  return true;
}

bool PollLoop::CheckAddresses(std::string* error) {
  std::vector<const VariableSpec*> all;
  for (const VariableSpec& v : options_.variables) all.push_back(&v);
  for (const VariableSpec& v : options_.once) all.push_back(&v);
  for (const WriteSpec& w : options_.writes) all.push_back(&w.var);
  for (const VariableSpec* v : all) {
    QString text = QString::fromStdString(AddressText(v->areaType, v->index));
    const int index = api_.plcAddressChangeIntef(static_cast<unsigned>(v->areaType), &text);
    if (index != v->index) {
      *error = "'" + v->text + "': the driver converts the address to index " +
               std::to_string(index) + ", not " + std::to_string(v->index);
      return false;
    }
  }
  return true;
}

bool PollLoop::PlanCyclicReads(std::string* error) {
  std::vector<ReadVarDef> defs(options_.variables.size());
  QList<ReadVarDef*> list;
  for (size_t i = 0; i < defs.size(); ++i) {
    const VariableSpec& v = options_.variables[i];
    defs[i] = ReadVarDef{};
    defs[i].areaType = static_cast<uint8_t>(v.areaType);
    defs[i].station = static_cast<uint8_t>(StationOf(v));
    defs[i].addrText = QString::fromStdString(AddressText(v.areaType, v.index));
    defs[i].areaName = QString::fromLatin1(AreaName(v.areaType));
    defs[i].count = ReadRequestCount(v.areaType, v.count, info_.relayMode != 0);
    list.append(&defs[i]);
    tracker_.AddVariable(v, StationOf(v));
  }
  readRequests_ = api_.reCreatReadVarList(&list);
  if (!defs.empty() && readRequests_ <= 0) {
    *error = "the driver planned no read request for the variables";
    return false;
  }
  return true;
}

bool PollLoop::QueueWrite(int itemId, const WriteSpec& write, std::string* error) {
  const VariableSpec& v = write.var;
  const int station = StationOf(v);
  const bool bits = rk27::IsBitArea(v.areaType);
  const bool wide = v.areaType == rk27::kAreaCV32;
  if (wide && options_.blockSize < 2) {
    *error = "'" + v.text + "': 32-bit counters need --block-size 2 or more to be written";
    return false;
  }
  TrackedRequest& tracked = tracker_.AddWrite(v, station);
  // One call per block: the driver cuts bits into one request each, but for CV32 it advances
  // the address of later blocks by 16-bit halves, so each call here carries one block only.
  const int perCall = bits ? v.count : (wide ? options_.blockSize / 2 : options_.blockSize);
  QString name = QString::fromLatin1(AreaName(v.areaType));
  for (int offset = 0; offset < v.count; offset += perCall) {
    const int units = std::min(perCall, v.count - offset);
    QByteArray data;
    for (int i = 0; i < units; ++i) {
      AppendLittleEndian(&data, write.values[static_cast<size_t>(offset + i)],
                         bits ? 1 : (wide ? 4 : 2));
    }
    const int count = wide ? 2 * units : units;
    QString text = QString::fromStdString(AddressText(v.areaType, v.index + offset));
    if (api_.setRegisterData(&name, v.areaType, &text, station, &data, count, kOwnerId, itemId) !=
        1) {
      *error = "'" + v.text + "': the driver does not take the write";
      return false;
    }
    for (int i = 0; i < (bits ? units : 1); ++i) {
      Piece piece;
      piece.station = station;
      piece.areaType = v.areaType;
      piece.address = v.index + offset + i;
      piece.count = bits ? 1 : count;
      tracker_.AddWritePiece(tracked, piece);
    }
  }
  return true;
}

bool PollLoop::QueueOnce(int itemId, const VariableSpec& once, std::string* error) {
  const int station = StationOf(once);
  VarInfo var;
  var.ownerId = kOwnerId;
  var.itemId = itemId;
  var.kind = 0;
  var.relayFlag = info_.relayMode;
  var.linkId = kLinkId;
  var.areaName = QString::fromLatin1(AreaName(once.areaType));
  var.addrText = QString::fromStdString(AddressText(once.areaType, once.index));
  var.areaType = once.areaType;
  var.address = once.index;
  var.station = station;
  const int requestCount = ReadRequestCount(once.areaType, once.count, info_.relayMode != 0);
  var.count = requestCount;
  const int length = api_.addListOnceReadVar(&var, 0);
  if (length <= 0) {
    *error = "'" + once.text + "': the driver does not take the one-shot read";
    return false;
  }
  // The driver cuts the read into blocks; bit reads become whole bytes from a multiple of 8.
  const bool bits = rk27::IsBitArea(once.areaType);
  const int b = options_.blockSize;
  const int start = bits ? once.index / 8 * 8 : once.index;
  const int units = bits ? (once.index % 8 + once.count + 7) / 8 : requestCount;
  const int queued = length - onceQueued_;
  onceQueued_ = length;
  TrackedRequest& tracked = tracker_.AddOnce(once, station);
  for (int i = 0; i * b < units; ++i) {
    Piece piece;
    piece.station = station;
    piece.areaType = once.areaType;
    piece.address = start + i * b * (bits ? 8 : 1);
    piece.count = std::min(b, units - i * b);
    if (i >= queued) piece.outcome = Outcome::kDropped;
    tracked.pieces.push_back(piece);
  }
  if (queued < static_cast<int>(tracked.pieces.size())) {
    report_.Warning("'" + once.text + "': the driver's one-shot list is full; part was dropped");
  }
  return true;
}

int PollLoop::Run(const std::atomic<bool>& stop) {
  passStart_ = Clock::now();
  int idleCalls = 0;
  std::string error;
  while (!stop.load() && !Done()) {
    const FrameInfo* frame = api_.comCommunication();
    if (frame == nullptr) {
      // One idle call is the driver's turn between bursts of writes and one-shot reads; two in
      // a row mean it has nothing it can send for the work still open.
      if (++idleCalls < 2) continue;
      report_.Warning("the driver sends nothing more, but work is still open");
      break;
    }
    idleCalls = 0;
    if (!Exchange(*frame, &error)) {
      report_.Warning(error);
      lineFailed_ = true;
      break;
    }
    if (PassEnded()) EndPass(stop);
  }
  ReportSettled(true);
  return ExitStatus();
}

bool PollLoop::Exchange(const FrameInfo& frame, std::string* error) {
  // A reply that missed its timeout may still come, and once its request has ended it would be
  // taken for the reply to the next one: the line gets one more timeout to deliver it first.
  const bool awaitLate = lateReplyPossible_ && requestEnded_;
  const QByteArray dropped = awaitLate ? line_.DiscardLate() : line_.Discard();
  if (requestEnded_) lateReplyPossible_ = false;
  if (report_.Tracing() && !dropped.isEmpty()) report_.TraceDiscarded(dropped);
  const int length = std::max(0, std::min(frame.sendLength, frame.bytes.size()));
  if (report_.Tracing()) report_.TraceOut(frame.var, frame.bytes.constData(), length);
  if (!line_.Transmit(frame.bytes.constData(), length, error)) return false;
  stats_.bytesOut += length;
  const int expected = frame.replyLength;
  line_.Receive(expected, &reply_);
  stats_.bytesIn += reply_.size();
  if (expected > 0 && reply_.size() < expected) lateReplyPossible_ = true;
  if (report_.Tracing()) report_.TraceIn(reply_, expected);

  // The frame is gone once DataCom has accepted its reply.
  const VarInfo* result = api_.dataCom(&reply_, reply_.size());
  const int code = result->result;
  requestEnded_ = code != 0;
  ++stats_.exchanges;
  if (report_.Tracing()) report_.TraceResult(code);
  if (IsAccepted(code)) {
    ++stats_.accepted;
  } else {
    exchangeFailed_ = true;
  }
  if (code == 0) {
    ++stats_.retries;
  } else {
    Finished(*result, code);
  }
  return true;
}

void PollLoop::Finished(const VarInfo& request, int code) {
  const RequestKind kind = tracker_.Finish(request, code);
  if (!IsAccepted(code)) ++stats_.givenUp;
  if (kind == RequestKind::kCyclic) {
    ++cyclicOutcomes_;
    if (!IsAccepted(code)) readGivenUp_ = true;
  }
  ReportSettled(false);
}

// The driver marks a pass with cycleDone, but every failed exchange restarts its count, so a
// pass with failures ends once each cyclic request has had its turn.
bool PollLoop::PassEnded() const {
  return readRequests_ > 0 && cyclicOutcomes_ >= readRequests_ &&
         (info_.cycleDone != 0 || exchangeFailed_);
}

void PollLoop::EndPass(const std::atomic<bool>& stop) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - passStart_).count();
  for (CyclicVariable& v : tracker_.Variables()) {
    v.values = ReadValues(v.station, v.spec.areaType, v.spec.index, v.spec.count);
  }
  ++stats_.passes;
  stats_.passMs += ms;
  if (readGivenUp_) ++stats_.failedPasses;
  report_.Pass(stats_.passes, !readGivenUp_, ms, tracker_.Variables());
  info_.cycleDone = 0;
  cyclicOutcomes_ = 0;
  exchangeFailed_ = false;
  readGivenUp_ = false;
  if (options_.cycles == 0 || stats_.passes < options_.cycles) {
    const Clock::time_point next = passStart_ + std::chrono::milliseconds(options_.periodMs);
    while (!stop.load() && Clock::now() < next) {
      std::this_thread::sleep_for(std::min<Clock::duration>(kStopCheck, next - Clock::now()));
    }
  }
  passStart_ = Clock::now();
}

void PollLoop::ReportSettled(bool final) {
  for (TrackedRequest& w : tracker_.Writes()) {
    if (w.reported || !(final || w.Settled())) continue;
    w.reported = true;
    report_.Write(w);
  }
  for (TrackedRequest& o : tracker_.OnceReads()) {
    if (o.reported || !(final || o.Settled())) continue;
    o.reported = true;
    report_.Once(o, o.Result() == Outcome::kDone
                        ? ReadValues(o.station, o.areaType, o.index, o.count)
                        : std::vector<uint32_t>());
  }
}

std::vector<uint32_t> PollLoop::ReadValues(int station, int areaType, int index, int count) {
  const bool bits = rk27::IsBitArea(areaType);
  const bool wide = areaType == rk27::kAreaCV32;
  QString name = QString::fromLatin1(AreaName(areaType));
  QString text = QString::fromStdString(AddressText(areaType, index));
  QByteArray out;
  api_.getRegisterData(&name, static_cast<unsigned>(areaType), &text, station, &out,
                       wide ? 2 * count : count);
  const int width = bits ? 1 : (wide ? 4 : 2);
  std::vector<uint32_t> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    values[static_cast<size_t>(i)] = LittleEndianAt(out, i * width, width);
  return values;
}

bool PollLoop::Done() const {
  const bool passesDone =
      readRequests_ == 0 || (options_.cycles > 0 && stats_.passes >= options_.cycles);
  return passesDone && tracker_.AllSettled();
}

int PollLoop::ExitStatus() const {
  if (lineFailed_) return kLineFailure;
  if (stats_.failedPasses > 0) return 1;
  if (options_.cycles > 0 && readRequests_ > 0 && stats_.passes < options_.cycles) return 1;
  for (const std::vector<TrackedRequest>* list : {&tracker_.Writes(), &tracker_.OnceReads()}) {
    for (const TrackedRequest& r : *list) {
      if (r.Result() != Outcome::kDone && r.Result() != Outcome::kSuperseded) return 1;
    }
  }
  return 0;
}

}  // namespace rk27poll
