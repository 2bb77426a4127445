// DataCom: the reply to the pending frame moves the exchange cycle on (retry, give up, or advance
// the request's list) and is reported as a result code in ResultInfo.
#include <algorithm>
#include <climits>

#include "driver/mutex_guard.h"
#include "exchange/exchange.h"
#include "exchange/list_advance.h"

namespace rk27 {
namespace {

// One pass, keeping the order of what stays: removing entries one at a time would shift the rest
// of the list at every removal.
void RemoveStation(QList<VarInfo>& list, int station) {
  const auto kept = std::remove_if(
      list.begin(), list.end(), [station](const VarInfo& var) { return var.station == station; });
  list.erase(kept, list.end());
}

// A station that failed for good would only fail again: its queued writes and one-shot reads go
// (all of them when every request shares one station). Cyclic reads stay. listMutex held.
void DropQueuedWork(Zerin_RK27_Series& driver, int station) {
  if (driver.settings->perVarStation == 0) {
    driver.OnceReadVarList.clear();
    driver.WriteVarList.clear();
    return;
  }
  RemoveStation(driver.OnceReadVarList, station);
  RemoveStation(driver.WriteVarList, station);
}

// Counts a completed own-link request toward a full pass over ReadVarList. listMutex held.
void CountTowardCycle(Zerin_RK27_Series& driver) {
  ComInfo& info = *driver.settings;
  if (info.cycleDone != 0) return;
  if (++driver.cyclicProgress > driver.ReadVarList.size()) {
    driver.cyclicProgress = 0;
    info.cycleDone = 1;
  }
}

}  // namespace

VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray* reply, int length) {
  VarInfo& result = driver.ResultInfo;
  result.result = kResultAccepted;
  ComInfo* const info = driver.settings;
  if (!info || driver.FrameList.isEmpty()) return &result;

  const QByteArray none;
  const QByteArray& received = reply ? *reply : none;
  const VarInfo& sent = driver.FrameList.at(0).var;
  const bool ownLink = sent.linkId == info->linkId;
  const int station = sent.station;
  const int code = MakeResultCode(ReplyOutcome(driver, received, length), sent.ownerId);
  const bool failed = code != kResultAccepted && code != kResultOtherLink;
  driver.exchangeFailed = failed;

  // Whether the request is over: all its frames answered, or its retries used up.
  bool ended;
  if (failed) {
    // Compared before counting: the host owns the record, and a counter it left at INT_MAX must
    // give the request up rather than wrap round and retry it for ever.
    ended = info->retryCount >= info->retryLimit;
    if (ended) {
      info->retryCount = 0;
      driver.FrameList.clear();
    } else {
      ++info->retryCount;
    }
  } else {
    driver.FrameList.removeFirst();
    // Saturates for the same reason; relay writes never reset it, so it also climbs on its own.
    if (info->framesAnswered < INT_MAX) ++info->framesAnswered;
    ended = info->framesAnswered >= info->framesExpected;
    // Each request has retries of its own: failures of one it completed leave none owed.
    if (ended) info->retryCount = 0;
  }

  MutexGuard lock(driver.listMutex);
  if (failed) {
    driver.cyclicProgress = 0;
    info->cycleDone = 0;
  } else if (ended && ownLink) {
    CountTowardCycle(driver);
  }
  if (ended) {
    AdvancePastHead(driver, driver.queueSource, ownLink, failed ? kCallbackFailed : kCallbackDone,
                    &result);
    if (failed) DropQueuedWork(driver, station);
  }
  if (failed && !ended) {
    // The host learns which request is being retried, not the one answered before it.
    ReportRequest(driver.FrameList.first().var, result);
    result.result = kResultRetrying;
    return &result;
  }
  result.result = code;
  return &result;
}

}  // namespace rk27
