#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/address_conversion.h"
#include "planning/planning.h"
#include "planning/range_cut.h"
#include "planning/rebuild_plans.h"

namespace rk27 {

namespace {

// Coalesces one area's work entries, taken in ascending address order, into ReadVarList
// entries. A block spans from start_ over length_ counted units; each counted unit is unit_
// address units wide (a byte of 8 bits in the bit areas, the unit itself elsewhere), and a
// request of n counted units has the count `counting` gives it (CV32 entries are in counters).
class BlockMerger {
 public:
  BlockMerger(Zerin_RK27_Series& driver, int64_t unit, int64_t blockSize, PieceCounting counting)
      : driver_(driver),
        unit_(unit),
        blockSize_(blockSize),
        limit_(unit * blockSize),
        counting_(counting) {}

  void Add(const VarInfo& entry) {
    const int64_t end = int64_t{entry.address} + entry.count;
    if (!open_) return Open(entry);
    const int64_t blockEnd = start_ + unit_ * length_;
    if (entry.address < blockEnd && end <= blockEnd) return;  // already read by the block
    const int64_t span = end - start_;
    if (span > limit_) return Open(entry);
    length_ = CeilDiv(span, unit_);
    driver_.ReadVarList.last().count = Low32(counting_.RequestCount(length_));
  }

 private:
  void Open(VarInfo block) {
    const int64_t start = block.address & ~(unit_ - 1);
    int64_t span = int64_t{block.address} + block.count - start;
    // A bit-area entry that starts off a byte boundary can span one byte more than a block holds.
    // It is cut at blockSize bytes, so that no request exceeds the block size, and its remaining
    // bits open the next block, which later entries may join. When the open block is such a rest
    // and starts at the same byte, the full-size cut covers it, so it takes the rest's place
    // instead of reading the same bytes twice.
    const bool coversOpenBlock = open_ && start == start_;
    start_ = start;
    if (span > limit_) {
      if (coversOpenBlock) {
        driver_.ReadVarList.last().count = Low32(counting_.RequestCount(blockSize_));
      } else {
        Append(block, start_, blockSize_);
      }
      start_ += limit_;
      span -= limit_;
    }
    length_ = CeilDiv(span, unit_);
    Append(block, start_, length_);
    open_ = true;
  }

  void Append(VarInfo& block, int64_t start, int64_t length) {
    block.address = Low32(start);
    block.count = Low32(counting_.RequestCount(length));
    AddListReadVar(driver_, &block);
  }

  Zerin_RK27_Series& driver_;
  const int64_t unit_;
  const int64_t blockSize_;
  const int64_t limit_;  // widest span of a block, in address units
  const PieceCounting counting_;
  bool open_ = false;
  int64_t start_ = 0;
  int64_t length_ = 0;
};

}  // namespace

void SortByAddress(QList<VarInfo>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const VarInfo& a, const VarInfo& b) { return a.address < b.address; });
}

void SplitIntoBlocks(int total, int size, VarInfo& var, QList<VarInfo>& list) {
  if (total <= size || size <= 0) {
    list.append(var);
    return;
  }
  const RangeCut cut{var.address, total, size, size, {}};
  const int64_t pieces = cut.PiecesStartingBelow(kMaxPlannedSpan);
  for (int64_t i = 0; i < pieces; ++i) {
    cut.ApplyPiece(i, var);
    list.append(var);
  }
}

void MakeMergedPlan(Zerin_RK27_Series& driver, const QList<ReadVarDef*>& defs, VarInfo var,
                    int blockSize) {
  // Bit-area variables are cut in bits; a block size too large for that in 32 bits cuts nothing.
  const int bitBlock = static_cast<int>(std::min<int64_t>(int64_t{blockSize} * 8, INT_MAX));
  // CV32 variables are planned in the counters their counts name, so that a merged or cut
  // request reads every counter of the variables it serves.
  const bool relay = var.relayFlag != 0;
  const int counterBlock = static_cast<int>(Cv32CountersPerRequest(blockSize, relay));
  QList<VarInfo> work[kAreaCount];
  for (const ReadVarDef* def : defs) {
    if (!def || !IsArea(def->areaType)) continue;
    const int index = AddressToIndex(def->areaType, def->addrText);
    if (index < 0) continue;
    const bool counters = def->areaType == kAreaCV32;
    const int count = counters ? Low32(Cv32CountersNamed(def->count, relay)) : def->count;
    if (counters && count == 0) continue;  // names no counter: nothing to read
    TakeVariable(*def, var);
    var.address = index;
    var.count = count;
    const int size = IsBitArea(def->areaType) ? bitBlock : counters ? counterBlock : blockSize;
    SplitIntoBlocks(count, size, var, work[def->areaType]);
  }
  for (int areaType = 0; areaType < kAreaCount; ++areaType) {
    SortByAddress(work[areaType]);
    const bool counters = areaType == kAreaCV32;
    BlockMerger merger(driver, IsBitArea(areaType) ? 8 : 1, counters ? counterBlock : blockSize,
                       counters ? Cv32Counting(relay) : PieceCounting{});
    for (const VarInfo& entry : work[areaType]) merger.Add(entry);
  }
}

}  // namespace rk27
