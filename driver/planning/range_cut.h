// Cutting a range of units into requests of at most one block each.
#ifndef ZERIN_RK27_RANGE_CUT_H
#define ZERIN_RK27_RANGE_CUT_H

#include <zerin_rk27/records.h>

#include <algorithm>
#include <cstdint>

#include "core/register_areas.h"
#include "core/wide_arithmetic.h"

namespace rk27 {

// A range of `units` cut into pieces of `size` units, the last one holding the rest; piece i
// starts i * step address units after `start`.
struct RangeCut {
  int64_t start;
  int64_t units;
  int64_t size;
  int64_t step;

  int64_t Pieces() const { return units > 0 ? CeilDiv(units, size) : 0; }

  // The pieces that start less than `offset` address units after the first.
  int64_t PiecesStartingBelow(int64_t offset) const {
    return std::min(Pieces(), CeilDiv(offset, step));
  }

  // Gives var the address and count of piece i.
  void ApplyPiece(int64_t i, VarInfo& var) const {
    var.address = Low32(start + i * step);
    var.count = Low32(i + 1 < Pieces() ? size : units - i * size);
  }
};

// The cut of `count` units from unit `first` into requests of blockSize (> 0) units. A bit-area
// range becomes whole bytes from the byte boundary at or below its first bit, and its pieces of
// blockSize bytes lie blockSize x 8 bits apart; other areas keep their own units.
inline RangeCut CutRange(int areaType, int64_t first, int64_t count, int blockSize) {
  if (IsBitArea(areaType))
    return {first & ~int64_t{7}, CeilDiv((first & 7) + count, 8), blockSize,
            int64_t{blockSize} * 8};
  return {first, count, blockSize, blockSize};
}

}  // namespace rk27

#endif
