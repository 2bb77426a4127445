// Variable lists and read planning: address conversion, the request lists and the rebuild of
// the cyclic read list.
#ifndef ZERIN_RK27_PLANNING_H
#define ZERIN_RK27_PLANNING_H

#include <vector>

#include "core/driver_state.h"

namespace rk27 {

int AddListReadVar(Zerin_RK27_Series& driver, const VarInfo* var);
// A write that replaces a pending one of the same range puts the replaced write's key into
// `replaced` (when given): it will never go out.
int AddListWriteVar(Zerin_RK27_Series& driver, const VarInfo* var, int force,
                    std::vector<WriteKey>* replaced = nullptr);
// Queues `records` as AddListWriteVar(record, 0) would, one after another, but under one hold of
// listMutex and with one pass over the pending writes. The records lie at distinct, ascending
// addresses of one station and area, as the pieces of one SetRegisterData call do. Element i is
// false when record i was dropped for want of room.
std::vector<bool> AddListWriteVars(Zerin_RK27_Series& driver, const std::vector<VarInfo>& records,
                                   std::vector<WriteKey>* replaced);
int AddListOnceReadVar(Zerin_RK27_Series& driver, VarInfo* var, int direct);

int RebuildReadList(Zerin_RK27_Series& driver, const QList<ReadVarDef*>* defs);
void SortByAddress(QList<VarInfo>& list);
void SplitIntoBlocks(int total, int size, VarInfo& var, QList<VarInfo>& list);

}  // namespace rk27

#endif
