#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "core/address_conversion.h"
#include "planning/planning.h"
#include "planning/range_cut.h"
#include "planning/rebuild_plans.h"

namespace rk27 {

namespace {

// What makes two requests of the plan the same read.
struct RequestKey {
  int station;
  int areaType;
  int address;
  int count;
  bool operator==(const RequestKey& other) const {
    return station == other.station && areaType == other.areaType && address == other.address &&
           count == other.count;
  }
};

struct RequestKeyHash {
  size_t operator()(const RequestKey& key) const {
    return HashFields({key.station, key.areaType, key.address, key.count});
  }
};

}  // namespace

void MakePerVariablePlan(Zerin_RK27_Series& driver, const QList<ReadVarDef*>& defs, VarInfo var,
                         int blockSize) {
  // ReadVarList starts empty, so this set holds exactly its keys: the repeat test without a walk.
  std::unordered_set<RequestKey, RequestKeyHash> planned;
  planned.reserve(static_cast<size_t>(defs.size()));
  for (const ReadVarDef* def : defs) {
    if (!def) continue;
    const int index = AddressToIndex(def->areaType, def->addrText);
    if (index < 0) continue;
    TakeVariable(*def, var);
    var.station = def->station;
    const RangeCut cut = CutRange(def->areaType, index, def->count, blockSize, var.relayFlag != 0);
    const int64_t pieces = cut.PiecesStartingBelow(kMaxPlannedSpan);
    for (int64_t i = 0; i < pieces; ++i) {
      cut.ApplyPiece(i, var);
      if (planned.insert({var.station, var.areaType, var.address, var.count}).second)
        AddListReadVar(driver, &var);
    }
  }
}

}  // namespace rk27
