// Choosing the next request: up to five writes in a row, then up to five one-shot reads, then one
// cyclic read, so that no kind of work starves the others.
#include "core/mutex_guard.h"
#include "exchange/exchange.h"
#include "exchange/list_advance.h"
#include "framing/framing.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

// Requests of one kind built in a row before the next kind gets its turn.
constexpr int kBurstLength = 5;

void AppendFrame(Zerin_RK27_Series& driver, const FrameInfo& frame) {
  driver.FrameList.append(frame);
}

// A write's value reaches the store when its frame is built, to be taken back if the write is
// not done. After a failed exchange SetRegisterData has already written it there for a Modbus
// write; a relay write is written through either way.
void WriteThroughOnBuild(Zerin_RK27_Series& driver, const VarInfo& write, bool relay) {
  if (relay || !driver.exchangeFailed) WriteThroughPending(driver, write);
}

// Builds the head of `list` into FrameList; a write is written through as well. A head that
// yields no frame leaves its list at once: left in place it would come up at every turn and block
// everything queued behind it.
void BuildHead(Zerin_RK27_Series& driver, QueueSource source, const QList<VarInfo>& list) {
  driver.queueSource = source;
  const VarInfo& head = list.at(0);
  const bool relay = driver.settings->relayMode != 0;
  const bool write = source == kFromWriteList;
  const std::optional<FrameInfo> frame =
      write ? BuildWriteFrame(head, relay) : BuildReadFrame(head, relay);
  if (frame) {
    AppendFrame(driver, *frame);
    // The request is one frame, not yet answered; a relay write leaves the counters alone.
    if (!(relay && write)) {
      driver.settings->framesAnswered = 0;
      driver.settings->framesExpected = 1;
    }
    if (write) WriteThroughOnBuild(driver, head, relay);
    return;
  }
  // A write that cannot go out is not done: what SetRegisterData wrote through for it goes too.
  if (write) SettleWrite(driver, KeyOf(head), false);
  const bool ownLink = head.linkId == driver.settings->linkId;
  AdvancePastHead(driver, source, ownLink, kCallbackFailed, nullptr);
}

// listMutex held.
void BuildNextRequest(Zerin_RK27_Series& driver) {
  if (!driver.WriteVarList.isEmpty() && driver.writeBurst < kBurstLength) {
    BuildHead(driver, kFromWriteList, driver.WriteVarList);
    ++driver.writeBurst;
  } else if (!driver.OnceReadVarList.isEmpty() && driver.onceBurst < kBurstLength) {
    BuildHead(driver, kFromOnceReadList, driver.OnceReadVarList);
    ++driver.onceBurst;
  } else if (!driver.ReadVarList.isEmpty()) {
    BuildHead(driver, kFromReadList, driver.ReadVarList);
    driver.writeBurst = 0;
    driver.onceBurst = 0;
  } else {
    driver.writeBurst = 0;
    driver.onceBurst = 0;
    driver.settings->cycleDone = 1;
  }
}

}  // namespace

FrameInfo* ComCommunication(Zerin_RK27_Series& driver) {
  if (!driver.settings) return nullptr;
  // The pending frame is resent as it is until DataCom has dealt with its reply.
  if (!driver.FrameList.isEmpty()) return &driver.FrameList.first();
  {
    MutexGuard lock(driver.listMutex);
    BuildNextRequest(driver);
  }
  return driver.FrameList.isEmpty() ? nullptr : &driver.FrameList.first();
}

}  // namespace rk27
