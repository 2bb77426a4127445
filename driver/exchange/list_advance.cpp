#include "exchange/list_advance.h"

#include <utility>

namespace rk27 {

// Every field but the payload, which the record that reports an exchange never carries.
//
// Texts and bytes are replaced by move from a temporary: Qt's out-of-line copy assignment would
// release the old value inside the uninstrumented library, where ThreadSanitizer cannot see that
// the release is ordered after the screen thread that shared it let go.
void ReportRequest(const VarInfo& from, VarInfo& to) {
  to.ownerId = from.ownerId;
  to.itemId = from.itemId;
  to.kind = from.kind;
  to.relayFlag = from.relayFlag;
  to.linkId = from.linkId;
  to.result = from.result;
  to.areaName = QString(from.areaName);
  to.addrText = QString(from.addrText);
  to.areaType = from.areaType;
  to.address = from.address;
  to.station = from.station;
  to.count = from.count;
  to.param1 = from.param1;
  to.param2 = from.param2;
  to.data = QByteArray();
}

namespace {

void ReportHead(const QList<VarInfo>& list, VarInfo* ended) {
  if (ended) ReportRequest(list.at(0), *ended);
}

void LeaveList(QList<VarInfo>& list, VarInfo* ended) {
  if (list.isEmpty()) return;
  ReportHead(list, ended);
  list.removeFirst();
}

// The requester hears of its one-shot read only when no later entry of it is still queued.
// Whether it heard.
bool NotifyIfLastOfRequester(const Zerin_RK27_Series& driver, CallbackStatus status) {
  if (!driver.callback) return false;
  const QList<VarInfo>& list = driver.OnceReadVarList;
  const VarInfo& head = list.at(0);
  for (int i = 1; i < list.size(); ++i)
    if (list.at(i).ownerId == head.ownerId && list.at(i).itemId == head.itemId) return false;
  driver.callback(driver.settings->notifyTag, head.ownerId, head.itemId, status);
  return true;
}

// QList::move(0, last) shifts every element once the list has used up its spare room at the end,
// so a long cyclic list would cost its length at every exchange. A new last node takes the head's
// fields instead, and the head's node goes: the same at any length.
void MoveHeadToEnd(QList<VarInfo>& list) {
  if (list.size() < 2) return;
  list.append(VarInfo());
  std::swap(list.first(), list.last());
  list.removeFirst();
}

}  // namespace

bool AdvancePastHead(Zerin_RK27_Series& driver, QueueSource source, bool notify,
                     CallbackStatus status, VarInfo* ended) {
  switch (source) {
    case kFromWriteList:
      LeaveList(driver.WriteVarList, ended);
      return false;
    case kFromOnceReadList: {
      const bool told =
          notify && !driver.OnceReadVarList.isEmpty() && NotifyIfLastOfRequester(driver, status);
      LeaveList(driver.OnceReadVarList, ended);
      return told;
    }
    case kFromReadList:
      if (driver.ReadVarList.isEmpty()) return false;
      ReportHead(driver.ReadVarList, ended);
      MoveHeadToEnd(driver.ReadVarList);
      return false;
    case kFromNone:
      return false;
  }
  return false;
}

}  // namespace rk27
