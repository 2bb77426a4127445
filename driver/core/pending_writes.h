// What the store held before each device write that has reached it but is not yet done, so that a
// write given up or dropped can be taken back out of it.
#ifndef ZERIN_RK27_PENDING_WRITES_H
#define ZERIN_RK27_PENDING_WRITES_H

#include <zerin_rk27/records.h>

#include <cstdint>
#include <vector>

namespace rk27 {

// A queued write as the lists know it: two entries with the same key write the same values to
// the same units, so either may stand for the other.
struct WriteKey {
  int ownerId;
  int itemId;
  int station;
  int areaType;
  int address;
  int count;
  int dataSize;
  uint64_t dataHash;
  bool operator==(const WriteKey& other) const {
    return ownerId == other.ownerId && itemId == other.itemId && station == other.station &&
           areaType == other.areaType && address == other.address && count == other.count &&
           dataSize == other.dataSize && dataHash == other.dataHash;
  }
};

inline WriteKey KeyOf(const VarInfo& write) {
  // FNV-1a over the payload: read through constData, so no call into Qt takes part.
  uint64_t hash = 0xCBF29CE484222325ULL;
  const char* bytes = write.data.constData();
  for (int i = 0; i < write.data.size(); ++i)
    hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 0x100000001B3ULL;
  return {write.ownerId, write.itemId, write.station,     write.areaType,
          write.address, write.count,  write.data.size(), hash};
}

// One unit a write changed: its value before and after, least significant byte first (a bit
// unit uses byte 0 alone, 0 or 1).
struct UnitChange {
  long long unit;
  uint8_t before[4];
  uint8_t after[4];
};

// The units one write put into the store, ascending; the writes in the order they reached it.
struct PendingWrite {
  WriteKey key;
  bool items;   // DataItem records of `station`, else the mirror
  int station;  // whose items
  int areaType;
  std::vector<UnitChange> units;

  // Whether a unit of [first, end) may be among the write's units.
  bool Overlaps(long long first, long long end) const {
    return !units.empty() && units.front().unit < end && units.back().unit >= first;
  }
};

}  // namespace rk27

#endif
