/*
 * Runs the driver through one round of its read plan without a line and adds up the bytes and time
 * the round would take. PlanReads and PlanLeastTime load the plan into a link of their own in
 * different ways, then both give TakeTurn the number of requests; it pulls a frame, answers it
 * with a made-up reply and records the request before it asks for the next frame. BestReadPlan
 * repeats the round for each block size, and ChooseBlockSize keeps the size that won.
 * PlanCyclicReads loads a plan into the caller's link and takes no turn.
 */
#include "host/read_plan.h"

#include <zerin_rk27/records.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "host/areas.h"
#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

// In a Modbus read request the station, the function and two address bytes come before the
// quantity.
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
  // The byte count is what the header and the CRC leave of the reply: one of 9 bytes carries 9 - 3
  // - 2 = 4 bytes of data, or two registers.
  reply.push_back(static_cast<uint8_t>(length - kReplyHeader - rk27wire::kCrcSize));
  // Keeps the three header bytes and adds zeros up to the place of the CRC. AppendCrc then brings
  // the vector to `length`, the number of bytes copied out below.
  reply.resize(static_cast<size_t>(length) - rk27wire::kCrcSize, 0);
  rk27wire::AppendCrc(reply);
  return QByteArray(reinterpret_cast<const char*>(reply.data()), length);
}

bool FitsOneFrame(const PlannedRequest& planned, bool relay) {
  if (planned.replyBytes > rk27wire::kMaxRtuFrame || planned.frame.size() > rk27wire::kMaxRtuFrame)
    return false;
  // Relay requests are held to the frame length alone; the limits on the quantity apply to plain
  // reads.
  if (relay) return true;
  const int limit =
      IsBitArea(planned.request.areaType) ? rk27wire::kMaxReadBits : rk27wire::kMaxReadRegisters;
  // High byte first: 0x01 0x2C gives 300. Without the casts a byte of 0x80 or more could turn
  // negative and spoil the sum.
  const int quantity = static_cast<uint8_t>(planned.frame[kQuantityAt]) << 8 |
                       static_cast<uint8_t>(planned.frame[kQuantityAt + 1]);
  return quantity <= limit;
}

// The variables by station, area and first unit, so that a request finds those it serves
// without a walk over all of them: plans of many thousand variables stay quick.
class VariableIndex {
 public:
  // Keeps a reference to `variables`, so the vector must outlive the index and stay unchanged. The
  // station comes from StationFor, since Attribute looks entries up by the station in the driver's
  // request.
  VariableIndex(const std::vector<VariableRef>& variables, const DriverSettings& settings)
      : variables_(variables) {
    for (size_t i = 0; i < variables.size(); ++i) {
      const VariableRef& ref = variables[i];
      const Group group{StationFor(settings, ref), ref.areaType};
      entries_.push_back({group, ref.index, static_cast<int>(i)});
      // A new group starts at 0. The widest variable tells Attribute how far before a request it
      // has to look.
      int& widest = widest_[group];
      widest = std::max(widest, ref.Units());
    }
    std::sort(entries_.begin(), entries_.end());
  }

  // Which variables the request serves, and how many of its units none of them asked for.
  void Attribute(PlannedRequest& planned) const {
    const VarInfo& request = planned.request;
    const Group group{request.station, request.areaType};
    const auto widest = widest_.find(group);
    // No variable lies in this station's area, so the whole request counts as read along.
    if (widest == widest_.end()) {
      planned.unitsAlong = planned.units;
      return;
    }
    std::vector<bool> asked(static_cast<size_t>(planned.units), false);
    const int end = request.address + planned.units;
    // A variable that starts before the request can still reach into it. For a request at 100 and
    // a widest variable of 4 units the search starts at 97, because one at 96 ends just before
    // 100. The -1 sorts ahead of every real variable number, so no entry at that index is skipped.
    auto it = std::lower_bound(entries_.begin(), entries_.end(),
                               Entry{group, request.address - widest->second + 1, -1});
    for (; it != entries_.end() && it->group == group && it->index < end; ++it) {
      const VariableRef& ref = variables_[static_cast<size_t>(it->variable)];
      const int from = std::max(ref.index, request.address);
      const int to = std::min(ref.index + ref.Units(), end);
      // The margin before the request also holds narrow variables that end too early: one unit at
      // 97 gives to = 98, below from = 100.
      if (from >= to) continue;
      planned.served.push_back(it->variable);
      for (int unit = from; unit < to; ++unit)
        asked[static_cast<size_t>(unit - request.address)] = true;
    }
    // The walk went by first unit; this restores the order of the caller's list.
    std::sort(planned.served.begin(), planned.served.end());
    // Counting the flags, not the variables' lengths, keeps a unit shared by two overlapping
    // variables from counting twice.
    for (bool unit : asked) planned.unitsAlong += unit ? 0 : 1;
  }

 private:
  using Group = std::pair<int, int>;  // station, area
  struct Entry {
    Group group;
    int index;
    int variable;
    bool operator<(const Entry& other) const {
      return std::tie(group, index, variable) < std::tie(other.group, other.index, other.variable);
    }
  };
  const std::vector<VariableRef>& variables_;
  std::vector<Entry> entries_;
  std::map<Group, int> widest_;
};

// One turn of the plan the link holds, with made-up replies: the frames, what each request
// serves and the pass's bytes and time.
bool TakeTurn(DriverLink& link, int entries, const std::vector<VariableRef>& variables,
              const LinePace& pace, ReadPlan* plan, std::string* error) {
  if (entries <= 0) {
    *error = "the driver plans no request for these variables";
    return false;
  }
  const DriverSettings& settings = link.Settings();
  const VariableIndex index(variables, settings);
  for (int turn = 0; turn < entries; ++turn) {
    const FrameInfo* frame = link.NextFrame();
    if (frame == nullptr || frame->replyLength <= 0) {
      *error = "the driver's plan did not come round (turn " + std::to_string(turn + 1) + " of " +
               std::to_string(entries) + ")";
      return false;
    }
    PlannedRequest planned;
    planned.request = frame->var;
    // Just the first sendLength bytes are the request. What is needed from `frame` is taken before
    // TakeReply, so nothing depends on the pointer after that call.
    planned.frame = frame->bytes.left(frame->sendLength);
    planned.replyBytes = frame->replyLength;
    planned.units = UnitsCovered(frame->var, settings.relayMode);
    QByteArray reply = MadeUpReply(*frame);
    if (link.TakeReply(&reply).result != rk27::kResultAccepted) {
      *error = "the driver refused a made-up reply to " + planned.frame.toHex(' ').toStdString();
      return false;
    }
    // One request that doesn't fit marks the whole plan for good, but the turn goes on so that the
    // totals still cover every request.
    plan->fitsFrames = plan->fitsFrames && FitsOneFrame(planned, settings.relayMode);
    index.Attribute(planned);
    plan->bytesOut += planned.frame.size();
    plan->bytesIn += planned.replyBytes;
    // Comes last because the move empties `planned`, which the sums above still read.
    plan->requests.push_back(std::move(planned));
  }
  // rk27wire::PollTime, with each request's station's own turnaround.
  plan->wireTime = rk27wire::TrafficTime(pace.framing, plan->bytesOut + plan->bytesIn,
                                         2 * static_cast<long long>(plan->requests.size()));
  // The time so far counts two frames per request, one out and one in. A turnaround is added for
  // each request, so a station asked three times in a pass adds its own three times.
  for (const PlannedRequest& planned : plan->requests) {
    plan->wireTime += pace.TurnaroundOf(planned.request.station);
  }
  return true;
}

}  // namespace

bool PlanReads(const DriverApi& driver, const std::vector<VariableRef>& variables,
               const DriverSettings& settings, const LinePace& pace, ReadPlan* plan,
               std::string* error) {
  *plan = ReadPlan{};
  plan->blockSize = settings.blockSize;
  // Declared ahead of the link that is given its address, so that it is destroyed after the link.
  NoListener listener;
  DriverLink link(driver, settings);
  link.Attach(&listener);
  return TakeTurn(link, link.PlanReads(variables), variables, pace, plan, error);
}

bool PlanLeastTime(const DriverApi& driver, const std::vector<VariableRef>& variables,
                   const DriverSettings& settings, const LinePace& pace, ReadPlan* plan,
                   std::string* error) {
  *plan = ReadPlan{};
  plan->leastTime = true;
  plan->blockSize = settings.blockSize;
  NoListener listener;
  DriverLink link(driver, settings);
  link.Attach(&listener);
  // The requests are already laid out here, so the block size recorded above does not shape them
  // as it does in PlanReads.
  const int entries = link.PlanReadyReads(LeastTimePlan(variables, settings, pace));
  return TakeTurn(link, entries, variables, pace, plan, error);
}

bool BestReadPlan(const DriverApi& driver, const std::vector<VariableRef>& variables,
                  const DriverSettings& settings, const LinePace& pace, ReadPlan* best,
                  std::string* error) {
  bool found = false;
  for (int size = 1; size <= rk27wire::kMaxBlockSize; ++size) {
    // Each size is tried on a copy; the caller's settings keep their block size, which the tie
    // rule below compares with.
    DriverSettings trial = settings;
    trial.blockSize = size;
    ReadPlan plan;
    // A failure at one size ends the search, even if an earlier size already gave a usable plan.
    // Requests too large for a frame are no failure; that size is passed over.
    if (!PlanReads(driver, variables, trial, pace, &plan, error)) return false;
    if (!plan.fitsFrames) continue;
    const bool tie = found && plan.wireTime == best->wireTime;
    // Sizes rise, so the first of equal plans is the smallest. If 8, 16 and 32 take the same time
    // and 16 is configured, 8 is kept first, 16 replaces it on the tie, and 32 changes nothing.
    if (!found || plan.wireTime < best->wireTime || (tie && size == settings.blockSize)) {
      *best = std::move(plan);
    }
    found = true;
  }
  if (!found) *error = "no blockSize gives requests that fit a Modbus frame";
  return found;
}

bool ChooseBlockSize(const DriverApi& driver, const std::vector<VariableRef>& variables,
                     const LinePace& pace, DriverSettings* settings, std::string* error) {
  ReadPlan best;
  // The plan goes into a local, and the settings are written only after the search succeeded.
  if (!BestReadPlan(driver, variables, *settings, pace, &best, error)) return false;
  settings->blockSize = best.blockSize;
  return true;
}

int PlanCyclicReads(DriverLink& link, const std::vector<VariableRef>& variables, bool leastTime,
                    const LinePace& pace) {
  // The pace matters to the least-time plan alone; the driver's merged plan is made without it.
  if (!leastTime || !LeastTimeApplies(link.Settings())) return link.PlanReads(variables);
  return link.PlanReadyReads(LeastTimePlan(variables, link.Settings(), pace));
}

std::string PlanName(bool leastTime, int blockSize, bool autoBlockSize, bool relay) {
  if (leastTime) return "least-time";
  // Both notes can appear together, as in "driver, block size 32 (auto) (relay frames)".
  return "driver, block size " + std::to_string(blockSize) + (autoBlockSize ? " (auto)" : "") +
         (relay ? " (relay frames)" : "");
}

LinePace PaceOf(const LineSettings& line, std::chrono::microseconds turnaround) {
  return {FramingOf(line), turnaround};
}

}  // namespace rk27host
