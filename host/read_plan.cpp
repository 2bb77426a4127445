#include "host/read_plan.h"

#include <zerin_rk27/records.h>

#include <memory>

#include "host/areas.h"
#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

// Modbus RTU: a frame holds at most 256 bytes; a read takes at most 125 registers or 2000 coils.
constexpr int kFrameLimit = 256;
constexpr int kRegisterReadLimit = 125;
constexpr int kCoilReadLimit = 2000;
constexpr int kReadCoils = 1;
constexpr int kReadRegisters = 3;
constexpr int kReplyHeader = 3;  // station, function, byte count
constexpr int kBitsPerByte = 8;

struct DriverDefs {
  std::vector<std::unique_ptr<ReadVarDef>> defs;
  QList<ReadVarDef*> list;
};

DriverDefs DefsFor(const std::vector<VariableRef>& variables, int defaultStation) {
  DriverDefs out;
  for (const VariableRef& ref : variables) {
    auto def = std::make_unique<ReadVarDef>();
    *def = ReadVarDef{};
    def->areaType = static_cast<uint8_t>(ref.areaType);
    def->station = static_cast<uint8_t>(ref.station < 0 ? defaultStation : ref.station);
    def->addrText = QString::fromStdString(AddressText(ref.areaType, ref.index));
    def->areaName = QString::fromLatin1(rk27::kAreas[ref.areaType].name);
    def->count = ref.Units();
    out.list.append(def.get());
    out.defs.push_back(std::move(def));
  }
  return out;
}

// A reply the driver accepts for `frame`: the station, the read's function, zeros for the data.
QByteArray MadeUpReply(const FrameInfo& frame) {
  const int length = frame.replyLength;
  std::vector<uint8_t> reply;
  reply.push_back(static_cast<uint8_t>(frame.var.station));
  reply.push_back(IsBitArea(frame.var.areaType) ? kReadCoils : kReadRegisters);
  reply.push_back(static_cast<uint8_t>(length - kReplyHeader - rk27wire::kCrcSize));
  reply.resize(static_cast<size_t>(length) - rk27wire::kCrcSize, 0);
  rk27wire::AppendCrc(reply);
  return QByteArray(reinterpret_cast<const char*>(reply.data()), length);
}

bool FitsOneFrame(const PlannedRequest& request, bool relay) {
  if (request.replyBytes > kFrameLimit || request.frame.size() > kFrameLimit) return false;
  if (relay) return true;
  const int limit = IsBitArea(request.areaType) ? kCoilReadLimit : kRegisterReadLimit;
  const int quantity =
      static_cast<uint8_t>(request.frame[4]) << 8 | static_cast<uint8_t>(request.frame[5]);
  return quantity <= limit;
}

// The units of `request` that `ref` covers, as a range of unit numbers.
bool Overlaps(const PlannedRequest& request, const VariableRef& ref, int defaultStation) {
  const int station = ref.station < 0 ? defaultStation : ref.station;
  return station == request.station && ref.areaType == request.areaType &&
         ref.index < request.index + request.units && request.index < ref.index + ref.Units();
}

void Attribute(const std::vector<VariableRef>& variables, int defaultStation,
               PlannedRequest& request) {
  std::vector<bool> asked(static_cast<size_t>(request.units), false);
  for (size_t i = 0; i < variables.size(); ++i) {
    const VariableRef& ref = variables[i];
    if (!Overlaps(request, ref, defaultStation)) continue;
    request.served.push_back(static_cast<int>(i));
    const int from = std::max(ref.index, request.index) - request.index;
    const int to = std::min(ref.index + ref.Units(), request.index + request.units) - request.index;
    for (int unit = from; unit < to; ++unit) asked[static_cast<size_t>(unit)] = true;
  }
  for (bool unit : asked) request.unitsAlong += unit ? 0 : 1;
}

}  // namespace

bool ReadPlanner::Plan(const std::vector<VariableRef>& variables, const PlanSettings& settings,
                       ReadPlan* plan, std::string* error) {
  *plan = ReadPlan{};
  plan->blockSize = settings.blockSize;
  info_ = ComInfo{};
  info_.blockSize = settings.blockSize;
  info_.defaultStation = settings.defaultStation;
  info_.perVarStation = settings.perVarStation ? 1 : 0;
  info_.relayMode = settings.relayMode ? 1 : 0;
  driver_.setComInfo(&info_);
  DriverDefs defs = DefsFor(variables, settings.defaultStation);
  const int entries = driver_.reCreatReadVarList(&defs.list);
  if (entries <= 0) {
    *error = "the driver plans no request for these variables";
    return false;
  }
  for (int turn = 0; turn < entries; ++turn) {
    FrameInfo* frame = driver_.comCommunication();
    if (frame == nullptr || frame->replyLength <= 0) {
      *error = "the driver's plan did not come round (turn " + std::to_string(turn + 1) + " of " +
               std::to_string(entries) + ")";
      return false;
    }
    PlannedRequest request;
    request.areaType = frame->var.areaType;
    request.station = frame->var.station;
    request.index = frame->var.address;
    request.units = frame->var.count * (IsBitArea(request.areaType) ? kBitsPerByte : 1);
    request.frame =
        frame->bytes.left(frame->sendLength > 0 ? frame->sendLength : frame->bytes.size());
    request.replyBytes = frame->replyLength;
    QByteArray reply = MadeUpReply(*frame);
    const VarInfo* result = driver_.dataCom(&reply, reply.size());
    if (result == nullptr || result->result != rk27::kResultAccepted) {
      *error = "the driver refused a made-up reply to " + request.frame.toHex(' ').toStdString();
      return false;
    }
    plan->fitsFrames = plan->fitsFrames && FitsOneFrame(request, settings.relayMode);
    Attribute(variables, settings.defaultStation, request);
    plan->bytesOut += request.frame.size();
    plan->bytesIn += request.replyBytes;
    plan->wireTime +=
        rk27wire::ExchangeTime(settings.framing, request.frame.size(), request.replyBytes);
    plan->requests.push_back(std::move(request));
  }
  return true;
}

bool ReadPlanner::Best(const std::vector<VariableRef>& variables, const PlanSettings& settings,
                       ReadPlan* best, std::string* error) {
  bool found = false;
  for (int size = 1; size <= kLargestBlockSize; ++size) {
    PlanSettings trial = settings;
    trial.blockSize = size;
    ReadPlan plan;
    if (!Plan(variables, trial, &plan, error)) return false;
    if (!plan.fitsFrames) continue;
    if (!found || plan.wireTime < best->wireTime) *best = std::move(plan);
    found = true;
  }
  if (!found) *error = "no blockSize gives requests that fit a Modbus frame";
  return found;
}

}  // namespace rk27host
