// The driver's state: one instance holds every list, counter, lock and the register mirror.
//
// The library builds one static instance at load (see instance.h); tests construct their own.
#ifndef ZERIN_RK27_DRIVER_STATE_H
#define ZERIN_RK27_DRIVER_STATE_H

#include <QList>
#include <QMutex>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "driver/records.h"
#include "driver/wide_arithmetic.h"
#include "areas/register_mirror.h"

namespace rk27 {

// Key of a DataItem; the index beside DataItemList maps it to the item's position.
struct DataItemKey {
  int station;
  int areaType;
  int address;
  bool operator==(const DataItemKey& other) const {
    return station == other.station && areaType == other.areaType && address == other.address;
  }
};

struct DataItemKeyHash {
  size_t operator()(const DataItemKey& key) const {
    return HashFields({key.station, key.areaType, key.address});
  }
};

// queueSource values: which list the current request came from.
enum QueueSource { kFromReadList = 0, kFromWriteList = 1, kFromOnceReadList = 2, kFromNone = 100 };

}  // namespace rk27

class Zerin_RK27_Series {
 public:
  RK27_EXPORT Zerin_RK27_Series();
  Zerin_RK27_Series(const Zerin_RK27_Series&) = delete;
  Zerin_RK27_Series& operator=(const Zerin_RK27_Series&) = delete;

  ComInfo* settings = nullptr;
  QList<VarInfo> ReadVarList;
  QList<VarInfo> WriteVarList;
  QList<VarInfo> OnceReadVarList;
  QList<FrameInfo> FrameList;
  QList<DataItem> DataItemList;
  CallBackFunc callback = nullptr;
  int callbackTag = 0;
  QMutex listMutex;    // the three request lists and the scheduling counters
  QMutex mirrorMutex;  // the mirror, DataItemList and its index; taken after listMutex
  VarInfo ResultInfo;
  int queueSource = rk27::kFromNone;
  int writeBurst = 0;
  int onceBurst = 0;
  int cyclicProgress = 0;
  std::atomic<bool> exchangeFailed{false};  // read by screen threads
  rk27::RegisterMirror mirror;
  int hostRegisters[3] = {0, 0, 0};

  // Finds an item of DataItemList by key without a linear walk; guarded by mirrorMutex.
  std::unordered_map<rk27::DataItemKey, int, rk27::DataItemKeyHash> dataItemIndex;
};

#endif
