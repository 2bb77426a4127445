#include "host/read_plan.h"

#include <zerin_rk27/records.h>

#include "host/areas.h"
#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

// Modbus RTU: a frame holds at most 256 bytes; a read takes at most 125 registers or 2000 coils.
constexpr int kFrameLimit = 256;
constexpr int kRegisterReadLimit = 125;
constexpr int kCoilReadLimit = 2000;
constexpr int kQuantityAt = 4;
constexpr int kReadCoils = 1;
constexpr int kReadRegisters = 3;
constexpr int kReplyHeader = 3;  // station, function, byte count

// The plan makes no one-shot reads, so nothing is ever notified.
class NoListener : public OneShotListener {
 public:
  void OneShotDone(int, int) override {}
};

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

bool FitsOneFrame(const PlannedRequest& planned, bool relay) {
  if (planned.replyBytes > kFrameLimit || planned.frame.size() > kFrameLimit) return false;
  if (relay) return true;
  const int limit = IsBitArea(planned.request.areaType) ? kCoilReadLimit : kRegisterReadLimit;
  const int quantity = static_cast<uint8_t>(planned.frame[kQuantityAt]) << 8 |
                       static_cast<uint8_t>(planned.frame[kQuantityAt + 1]);
  return quantity <= limit;
}

// Which variables the request serves, and how many of its units none of them asked for.
void Attribute(const std::vector<VariableRef>& variables, const DriverLink& link,
               PlannedRequest& planned) {
  const VarInfo& request = planned.request;
  std::vector<bool> asked(static_cast<size_t>(planned.units), false);
  for (size_t i = 0; i < variables.size(); ++i) {
    const VariableRef& ref = variables[i];
    const int from = std::max(ref.index, request.address);
    const int to = std::min(ref.index + ref.Units(), request.address + planned.units);
    if (link.StationOf(ref) != request.station || ref.areaType != request.areaType || from >= to) {
      continue;
    }
    planned.served.push_back(static_cast<int>(i));
    for (int unit = from; unit < to; ++unit)
      asked[static_cast<size_t>(unit - request.address)] = true;
  }
  for (bool unit : asked) planned.unitsAlong += unit ? 0 : 1;
}

}  // namespace

bool PlanReads(const DriverApi& driver, const std::vector<VariableRef>& variables,
               const DriverSettings& settings, const rk27wire::LineFraming& framing, ReadPlan* plan,
               std::string* error) {
  *plan = ReadPlan{};
  plan->blockSize = settings.blockSize;
  NoListener listener;
  DriverLink link(driver, settings);
  link.Attach(&listener);
  const int entries = link.PlanReads(variables);
  if (entries <= 0) {
    *error = "the driver plans no request for these variables";
    return false;
  }
  for (int turn = 0; turn < entries; ++turn) {
    const FrameInfo* frame = link.NextFrame();
    if (frame == nullptr || frame->replyLength <= 0) {
      *error = "the driver's plan did not come round (turn " + std::to_string(turn + 1) + " of " +
               std::to_string(entries) + ")";
      return false;
    }
    PlannedRequest planned;
    planned.request = frame->var;
    planned.frame = frame->bytes.left(frame->sendLength);
    planned.replyBytes = frame->replyLength;
    planned.units = UnitsCovered(frame->var, settings.relayMode);
    QByteArray reply = MadeUpReply(*frame);
    if (link.TakeReply(&reply).result != rk27::kResultAccepted) {
      *error = "the driver refused a made-up reply to " + planned.frame.toHex(' ').toStdString();
      return false;
    }
    plan->fitsFrames = plan->fitsFrames && FitsOneFrame(planned, settings.relayMode);
    Attribute(variables, link, planned);
    plan->bytesOut += planned.frame.size();
    plan->bytesIn += planned.replyBytes;
    plan->requests.push_back(std::move(planned));
  }
  // Every request and every reply is a frame on the line.
  const auto frames = static_cast<long long>(2 * plan->requests.size());
  plan->wireTime = rk27wire::TrafficTime(framing, plan->bytesOut + plan->bytesIn, frames);
  return true;
}

bool BestReadPlan(const DriverApi& driver, const std::vector<VariableRef>& variables,
                  const DriverSettings& settings, const rk27wire::LineFraming& framing,
                  ReadPlan* best, std::string* error) {
  bool found = false;
  for (int size = 1; size <= rk27wire::kMaxBlockSize; ++size) {
    DriverSettings trial = settings;
    trial.blockSize = size;
    ReadPlan plan;
    if (!PlanReads(driver, variables, trial, framing, &plan, error)) return false;
    if (!plan.fitsFrames) continue;
    const bool tie = found && plan.wireTime == best->wireTime;
    if (!found || plan.wireTime < best->wireTime || (tie && size == settings.blockSize)) {
      *best = std::move(plan);
    }
    found = true;
  }
  if (!found) *error = "no blockSize gives requests that fit a Modbus frame";
  return found;
}

bool ChooseBlockSize(const DriverApi& driver, const std::vector<VariableRef>& variables,
                     const LineSettings& line, DriverSettings* settings, std::string* error) {
  ReadPlan best;
  if (!BestReadPlan(driver, variables, *settings, FramingOf(line), &best, error)) return false;
  settings->blockSize = best.blockSize;
  return true;
}

}  // namespace rk27host
