// The two plans of the read-list rebuild; both append to ReadVarList through AddListReadVar and
// run under listMutex, held by the caller.
#ifndef ZERIN_RK27_REBUILD_PLANS_H
#define ZERIN_RK27_REBUILD_PLANS_H

#include "core/driver_state.h"
#include "core/register_areas.h"

namespace rk27 {

// A variable is cut no further than this many address units (bits in the bit areas) past its
// first unit. No area holds that many units, so a piece starting there lies outside every area
// whatever the variable's index (never negative); the limit keeps a hostile count from filling
// memory with requests.
inline constexpr int64_t kMaxPlannedSpan = 65536;
static_assert([] {
  for (const AreaInfo& area : kAreas)
    if (area.units >= kMaxPlannedSpan) return false;
  return true;
}());

// The variable's texts and area go into every request made for it.
inline void TakeVariable(const ReadVarDef& def, VarInfo& var) {
  var.areaName = def.areaName;
  var.addrText = def.addrText;
  var.areaType = def.areaType;
}

// `var` carries the fields shared by every request of the rebuild (owner, link, relay flag).
// Each variable keeps its own station and requests, cut to blockSize; exact repeats are dropped.
void MakePerVariablePlan(Zerin_RK27_Series& driver, const QList<ReadVarDef*>& defs, VarInfo var,
                         int blockSize);

// Every request goes to var.station; the variables of each area are coalesced into as few
// requests of at most blockSize units as their addresses allow.
void MakeMergedPlan(Zerin_RK27_Series& driver, const QList<ReadVarDef*>& defs, VarInfo var,
                    int blockSize);

}  // namespace rk27

#endif
