/*
 * Turns the variable definitions into read requests one definition at a time, without merging
 * neighbours. Each address range is cut by the block size, and a piece is queued only if the same
 * station, area, address and count has not been queued before.
 */
#include <cstddef>
#include <cstdint>
#include <unordered_set>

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
    // Multiplying before each field makes the order count, so address 1 with count 2 normally
    // hashes differently from address 2 with count 1.
    uint64_t h = static_cast<uint32_t>(key.station);
    for (int field : {key.areaType, key.address, key.count})
      h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<uint32_t>(field);
    return static_cast<size_t>(h ^ (h >> 29));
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
    // var is this function's own copy, so fields not overwritten in the loop carry the caller's
    // values into each request.
    var.areaName = def->areaName;
    var.addrText = def->addrText;
    var.areaType = def->areaType;
    var.station = def->station;
    const RangeCut cut = CutRange(def->areaType, index, def->count, blockSize);
    const int64_t pieces = cut.PiecesStartingBelow(kMaxPlannedSpan);
    for (int64_t i = 0; i < pieces; ++i) {
      cut.ApplyPiece(i, var);
      // Only identical pieces are dropped; overlapping ones with different counts both stay.
      if (planned.insert({var.station, var.areaType, var.address, var.count}).second)
        AddListReadVar(driver, &var);
    }
  }
}

}  // namespace rk27
