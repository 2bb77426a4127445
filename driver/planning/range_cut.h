// Cutting a range of units into requests of at most one block each.
#ifndef ZERIN_RK27_RANGE_CUT_H
#define ZERIN_RK27_RANGE_CUT_H

#include <zerin_rk27/records.h>

#include <algorithm>
#include <cstdint>

#include "core/register_areas.h"
#include "core/wide_arithmetic.h"

namespace rk27 {

// How many request units a piece of `units` address units takes: CV32 read requests count
// halves in relay form and one counter more than they read in Modbus form.
struct PieceCounting {
  int64_t perUnit = 1;
  int64_t extra = 0;

  int64_t RequestCount(int64_t units) const { return units * perUnit + (units > 0 ? extra : 0); }
};

// The counters a CV32 read request of `count` names: count - 1 in Modbus form, count / 2 in relay
// form; none below that.
inline int64_t Cv32CountersNamed(int64_t count, bool relay) {
  return std::max<int64_t>(0, relay ? count / 2 : count - 1);
}

// Counters of one CV32 read request within blockSize request units; one at least, so that a
// block size of 1 still reads every counter, one request each.
inline int64_t Cv32CountersPerRequest(int blockSize, bool relay) {
  return std::max<int64_t>(1, relay ? blockSize / 2 : int64_t{blockSize} - 1);
}

inline PieceCounting Cv32Counting(bool relay) {
  return relay ? PieceCounting{2, 0} : PieceCounting{1, 1};
}

// A range of `units` cut into pieces of `size` units, the last one holding the rest; piece i
// starts i * step address units after `start`.
struct RangeCut {
  int64_t start;
  int64_t units;
  int64_t size;
  int64_t step;
  PieceCounting counting;

  int64_t Pieces() const { return units > 0 ? CeilDiv(units, size) : 0; }

  // The pieces that start less than `offset` address units after the first.
  int64_t PiecesStartingBelow(int64_t offset) const {
    return std::min(Pieces(), CeilDiv(offset, step));
  }

  // Gives var the address and count of piece i.
  void ApplyPiece(int64_t i, VarInfo& var) const {
    var.address = Low32(start + i * step);
    var.count = Low32(counting.RequestCount(i + 1 < Pieces() ? size : units - i * size));
  }
};

// The cut of a read of `count` request units from unit `first` into requests of blockSize (> 0)
// units. A bit-area range becomes whole bytes from the byte boundary at or below its first bit,
// and its pieces of blockSize bytes lie blockSize x 8 bits apart. A CV32 range is cut in the
// counters its count names (see Cv32CountersNamed), so that every one of them is read. Other areas
// keep their own units.
inline RangeCut CutRange(int areaType, int64_t first, int64_t count, int blockSize, bool relay) {
  if (IsBitArea(areaType))
    return {first & ~int64_t{7},
            CeilDiv((first & 7) + count, 8),
            blockSize,
            int64_t{blockSize} * 8,
            {}};
  if (areaType == kAreaCV32) {
    const int64_t perRequest = Cv32CountersPerRequest(blockSize, relay);
    return {first, Cv32CountersNamed(count, relay), perRequest, perRequest, Cv32Counting(relay)};
  }
  return {first, count, blockSize, blockSize, {}};
}

}  // namespace rk27

#endif
