// Choosing the next request: up to five writes in a row, then up to five one-shot reads, then one
// cyclic read, so that no kind of work starves the others.
#include "exchange/exchange.h"
#include "exchange/list_advance.h"
#include "driver/mutex_guard.h"
#include "framing/framing.h"

namespace rk27 {
namespace {

// A kind is served again while its burst counter is at most this.
constexpr int kBurstLimit = 4;

using RequestBuilder = void (*)(Zerin_RK27_Series&, const VarInfo&);

// Builds the head of `list` into FrameList. A head that yields no frame leaves the head at once:
// left in place it would come up at every turn and block everything queued behind it.
void BuildHead(Zerin_RK27_Series& driver, int source, const QList<VarInfo>& list,
               RequestBuilder build) {
  driver.queueSource = source;
  const VarInfo& head = list.at(0);
  build(driver, head);
  if (!driver.FrameList.isEmpty()) return;
  const bool ownLink = head.linkId == driver.settings->linkId;
  AdvancePastHead(driver, source, ownLink, kStatusFailed, nullptr);
}

// listMutex held.
void BuildNextRequest(Zerin_RK27_Series& driver) {
  const bool relay = driver.settings->relayMode != 0;
  const RequestBuilder buildRead = relay ? BuildRelayReadRequest : BuildModbusReadRequest;
  if (!driver.WriteVarList.isEmpty() && driver.writeBurst <= kBurstLimit) {
    BuildHead(driver, kFromWriteList, driver.WriteVarList,
              relay ? BuildRelayWriteRequest : BuildModbusWriteRequest);
    ++driver.writeBurst;
  } else if (!driver.OnceReadVarList.isEmpty() && driver.onceBurst <= kBurstLimit) {
    BuildHead(driver, kFromOnceReadList, driver.OnceReadVarList, buildRead);
    ++driver.onceBurst;
  } else if (!driver.ReadVarList.isEmpty()) {
    BuildHead(driver, kFromReadList, driver.ReadVarList, buildRead);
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
