#include <algorithm>

#include "core/address_conversion.h"
#include "core/mutex_guard.h"
#include "planning/planning.h"
#include "planning/range_cut.h"

namespace rk27 {

namespace {

// OnceReadVarList takes new pieces only below this length.
constexpr int kOnceReadListBound = 1024;
// WriteVarList takes a new unforced write only while it is shorter than this; a write that merges
// into a queued one needs no room.
constexpr int kWriteListBound = 255;

bool SameRange(const VarInfo& a, const VarInfo& b) {
  return a.station == b.station && a.areaType == b.areaType && a.address == b.address &&
         a.count == b.count;
}

bool SameOnceRead(const VarInfo& a, const VarInfo& b) {
  return a.ownerId == b.ownerId && a.itemId == b.itemId && SameRange(a, b);
}

// Index of the first pending write on var's range, leaving out the head, which the exchange may
// be serving; -1 when none.
int FindPendingWrite(const QList<VarInfo>& writes, const VarInfo& var) {
  for (int i = 1; i < writes.size(); ++i)
    if (SameRange(writes.at(i), var)) return i;
  return -1;
}

// FindPendingWrite for each of `records` (distinct, ascending addresses of one station and area)
// in a single pass: each pending write is looked up among the records by its address.
std::vector<int> FindPendingWrites(const QList<VarInfo>& writes,
                                   const std::vector<VarInfo>& records) {
  std::vector<int> found(records.size(), -1);
  for (int i = 1; i < writes.size() && !records.empty(); ++i) {
    const VarInfo& write = writes.at(i);
    const auto record = std::lower_bound(
        records.begin(), records.end(), write.address,
        [](const VarInfo& candidate, int address) { return candidate.address < address; });
    if (record == records.end() || !SameRange(*record, write)) continue;
    int& first = found[static_cast<size_t>(record - records.begin())];
    if (first < 0) first = i;
  }
  return found;
}

// The latest value of a range wins and keeps the queued write's place at `pending`, whose key goes
// into `replaced` (when given); a new write is queued while the write list has room. False: the
// write was dropped. listMutex held.
bool StoreWrite(QList<VarInfo>& writes, const VarInfo& var, int pending,
                std::vector<WriteKey>* replaced) {
  if (pending >= 0) {
    if (replaced) replaced->push_back(KeyOf(writes.at(pending)));
    writes[pending] = var;
    return true;
  }
  if (writes.size() >= kWriteListBound) return false;
  writes.append(var);
  return true;
}

bool IsQueuedOnceRead(const QList<VarInfo>& list, int entries, const VarInfo& piece) {
  for (int i = 0; i < entries; ++i)
    if (SameOnceRead(list[i], piece)) return true;
  return false;
}

}  // namespace

int AddListReadVar(Zerin_RK27_Series& driver, const VarInfo* var) {
  if (var) driver.ReadVarList.append(*var);
  return driver.ReadVarList.size();
}

int AddListWriteVar(Zerin_RK27_Series& driver, const VarInfo* var, int force,
                    std::vector<WriteKey>* replaced) {
  MutexGuard lock(driver.listMutex);
  QList<VarInfo>& writes = driver.WriteVarList;
  // X holds the PLC's inputs: a write there would never be done.
  if (!var || var->areaType == kAreaX) return writes.size();
  if (force == 1)
    writes.append(*var);
  else
    StoreWrite(writes, *var, FindPendingWrite(writes, *var), replaced);
  return writes.size();
}

// The records cannot merge into one another, so where each would merge is known before the first
// is queued, and appending the others moves no pending write.
std::vector<bool> AddListWriteVars(Zerin_RK27_Series& driver, const std::vector<VarInfo>& records,
                                   std::vector<WriteKey>* replaced) {
  MutexGuard lock(driver.listMutex);
  const std::vector<int> pending = FindPendingWrites(driver.WriteVarList, records);
  std::vector<bool> queued(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    queued[i] = StoreWrite(driver.WriteVarList, records[i], pending[i], replaced);
  return queued;
}

int AddListOnceReadVar(Zerin_RK27_Series& driver, VarInfo* var, int direct) {
  if (!var || direct == 1) {
    MutexGuard lock(driver.listMutex);
    if (var) driver.OnceReadVarList.append(*var);
    return driver.OnceReadVarList.size();
  }
  const int index = AddressToIndex(static_cast<unsigned int>(var->areaType), var->addrText);
  const ComInfo* info = driver.settings;
  if (index < 0 || !info || info->blockSize <= 0) return 0;

  var->param1 = 0;
  var->param2 = 0;
  if (info->perVarStation == 0) var->station = info->defaultStation;
  // Outside the twelve areas the caller's own address is taken as it stands.
  const int64_t first = IsArea(var->areaType) ? index : var->address;
  const RangeCut cut =
      CutRange(var->areaType, first, var->count, info->blockSize, info->relayMode != 0);
  var->address = Low32(cut.start);
  var->count = Low32(cut.counting.RequestCount(cut.units));

  MutexGuard lock(driver.listMutex);
  QList<VarInfo>& list = driver.OnceReadVarList;
  // The pieces of one call lie at different addresses, so each needs testing only against the
  // entries queued before the call. Once the list is full the remaining pieces would be dropped.
  const int queuedBefore = list.size();
  const int64_t pieces = cut.Pieces();
  for (int64_t i = 0; i < pieces && list.size() < kOnceReadListBound; ++i) {
    cut.ApplyPiece(i, *var);
    if (!IsQueuedOnceRead(list, queuedBefore, *var)) list.append(*var);
  }
  if (pieces > 0) cut.ApplyPiece(pieces - 1, *var);  // the caller's record ends on the last piece
  return list.size();
}

}  // namespace rk27
