#include "core/mutex_guard.h"
#include "planning/planning.h"
#include "planning/rebuild_plans.h"

namespace rk27 {

int RebuildReadList(Zerin_RK27_Series& driver, const QList<ReadVarDef*>* defs) {
  ComInfo* info = driver.settings;
  if (!defs || !info) return 0;
  const int blockSize = info->blockSize;
  if (blockSize <= 0) return 0;

  MutexGuard lock(driver.listMutex);
  driver.ReadVarList.clear();
  if (defs->isEmpty()) return 0;
  driver.cyclicProgress = 0;  // a new cyclic pass begins
  info->cycleDone = 0;

  VarInfo var;
  var.ownerId = 0;
  var.itemId = -1;
  var.kind = kKindRead;
  var.relayFlag = info->relayMode;
  var.linkId = info->linkId;
  if (info->perVarStation != 0) {
    MakePerVariablePlan(driver, *defs, var, blockSize);
  } else {
    var.station = info->defaultStation;
    MakeMergedPlan(driver, *defs, var, blockSize);
  }
  return driver.ReadVarList.size();
}

}  // namespace rk27
