// DataCom: the reply to the pending frame moves the exchange cycle on (retry, give up, or advance
// the request's list) and is reported as a result code in ResultInfo.
#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/mutex_guard.h"
#include "exchange/exchange.h"
#include "exchange/list_advance.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

using Requester = std::pair<int, int>;  // ownerId, itemId

// Moves the entries of `list` that `purged` picks to the end of `gone`, in one pass that keeps the
// order of what stays: removing entries one at a time would shift the rest of the list at every
// removal.
template <typename Purged>
void MoveOut(QList<VarInfo>& list, Purged purged, std::vector<VarInfo>& gone) {
  const auto kept = std::stable_partition(list.begin(), list.end(),
                                          [&purged](const VarInfo& var) { return !purged(var); });
  for (auto it = kept; it != list.end(); ++it) gone.push_back(*it);
  list.erase(kept, list.end());
}

// A station that failed for good would only fail again: its queued writes and one-shot reads go
// (all of them when every request shares one station), and the writes are taken back out of the
// store. Cyclic reads stay. Each requester of the own link whose work went hears of it once, as
// failed, unless `told` already heard of this failure. listMutex held.
void DropQueuedWork(Zerin_RK27_Series& driver, int station, std::optional<Requester> told) {
  const bool everyStation = driver.settings->perVarStation == 0;
  const auto purged = [everyStation, station](const VarInfo& var) {
    return everyStation || var.station == station;
  };
  std::vector<VarInfo> gone;
  MoveOut(driver.OnceReadVarList, purged, gone);
  const size_t reads = gone.size();
  MoveOut(driver.WriteVarList, purged, gone);
  for (size_t i = reads; i < gone.size(); ++i) SettleWrite(driver, KeyOf(gone[i]), false);
  if (!driver.callback) return;
  std::set<Requester> notified;
  if (told) notified.insert(*told);
  for (const VarInfo& var : gone) {
    if (var.linkId != driver.settings->linkId) continue;
    if (!notified.insert({var.ownerId, var.itemId}).second) continue;
    driver.callback(driver.settings->notifyTag, var.ownerId, var.itemId, kCallbackFailed);
  }
}

// A failed or an answered exchange moves the cycle flag: a failure starts the pass over, and a
// completed own-link request counts toward a full pass over ReadVarList. listMutex held.
void TrackCycle(Zerin_RK27_Series& driver, bool failed, bool completedOwnRequest) {
  ComInfo& info = *driver.settings;
  if (failed) {
    driver.cyclicProgress = 0;
    info.cycleDone = 0;
    return;
  }
  if (!completedOwnRequest || info.cycleDone != 0) return;
  if (++driver.cyclicProgress > driver.ReadVarList.size()) {
    driver.cyclicProgress = 0;
    info.cycleDone = 1;
  }
}

// After a failed exchange: whether the request is given up (its frames discarded) rather than
// retried with the frame left pending.
bool FailureEndsRequest(Zerin_RK27_Series& driver) {
  ComInfo& info = *driver.settings;
  // Compared before counting: the host owns the record, and a counter it left at INT_MAX must give
  // the request up rather than wrap round and retry it for ever.
  if (info.retryCount < info.retryLimit) {
    ++info.retryCount;
    return false;
  }
  info.retryCount = 0;
  driver.FrameList.clear();
  return true;
}

// After an answered frame: whether the request is complete, all its frames answered.
bool AnswerEndsRequest(Zerin_RK27_Series& driver) {
  ComInfo& info = *driver.settings;
  driver.FrameList.removeFirst();
  // Saturates for the same reason; relay writes never reset it, so it also climbs on its own.
  if (info.framesAnswered < INT_MAX) ++info.framesAnswered;
  if (info.framesAnswered < info.framesExpected) return false;
  info.retryCount = 0;  // each request has retries of its own
  return true;
}

// The request the pending frame carries, as far as DataCom needs it once the frame is gone.
struct SentRequest {
  bool ownLink;
  int station;
  int ownerId;
};

}  // namespace

VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray* reply, int length) {
  VarInfo& result = driver.ResultInfo;
  result.result = kResultAccepted;
  if (!driver.settings || driver.FrameList.isEmpty()) return &result;  // nothing was asked

  const VarInfo& var = driver.FrameList.first().var;
  const SentRequest sent{var.linkId == driver.settings->linkId, var.station, var.ownerId};
  const QByteArray none;
  const QByteArray& received = reply ? *reply : none;
  const ReplyCheck check = CheckPendingReply(driver, received, length);
  // Values of another link's device are not this driver's to keep.
  if (check == ReplyCheck::kValidRead && sent.ownLink) {
    MutexGuard lock(driver.mirrorMutex);
    DecodeReply(driver, received);
  }
  const int code = MakeResultCode(check, sent.ownLink, sent.ownerId);
  const bool failed = code != kResultAccepted && code != kResultOtherLink;
  driver.exchangeFailed = failed;
  const bool ended = failed ? FailureEndsRequest(driver) : AnswerEndsRequest(driver);

  MutexGuard lock(driver.listMutex);
  TrackCycle(driver, failed, ended && sent.ownLink);
  if (failed && !ended) {
    // The host learns which request is being retried, not the one answered before it.
    ReportRequest(driver.FrameList.first().var, result);
    result.result = kResultRetrying;
    return &result;
  }
  if (ended) {
    // The write in flight is done, or given up: then the store takes back what it wrote there.
    if (driver.queueSource == kFromWriteList && !driver.WriteVarList.isEmpty())
      SettleWrite(driver, KeyOf(driver.WriteVarList.first()), !failed);
    const bool told = AdvancePastHead(driver, driver.queueSource, sent.ownLink,
                                      failed ? kCallbackFailed : kCallbackDone, &result);
    if (failed)
      DropQueuedWork(
          driver, sent.station,
          told ? std::optional<Requester>({result.ownerId, result.itemId}) : std::nullopt);
  }
  result.result = code;
  return &result;
}

}  // namespace rk27
