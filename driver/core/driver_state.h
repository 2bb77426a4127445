// The driver's state: one instance holds every list, counter, lock and the register mirror.
//
// The library builds one static instance at load (see instance.h); tests construct their own.
#ifndef ZERIN_RK27_DRIVER_STATE_H
#define ZERIN_RK27_DRIVER_STATE_H

#include <zerin_rk27/records.h>

#include <QList>
#include <QMutex>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/pending_writes.h"
#include "core/register_mirror.h"
#include "core/wide_arithmetic.h"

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

  // Set-up: written by the set-up calls before the exchange loop starts, read by every call.
  ComInfo* settings = nullptr;
  CallBackFunc callback = nullptr;
  int callbackTag = 0;
  int hostRegisters[3] = {0, 0, 0};  // kept for the host, never read by the driver

  // Guarded by listMutex (taken before mirrorMutex where both are held): the request lists and
  // the scheduling counters.
  QMutex listMutex;
  QList<VarInfo> ReadVarList;
  QList<VarInfo> WriteVarList;
  QList<VarInfo> OnceReadVarList;
  rk27::QueueSource queueSource = rk27::kFromNone;  // the list of the request in flight
  int writeBurst = 0;
  int onceBurst = 0;
  int cyclicProgress = 0;
  VarInfo ResultInfo;  // filled under listMutex; the host reads it on the exchange thread

  // Guarded by mirrorMutex: the stored register values.
  QMutex mirrorMutex;
  rk27::RegisterMirror mirror;
  QList<DataItem> DataItemList;
  // Finds an item of DataItemList by key without a linear walk.
  std::unordered_map<rk27::DataItemKey, int, rk27::DataItemKeyHash> dataItemIndex;
  // Device writes in the store whose outcome is not known yet, oldest first.
  std::vector<rk27::PendingWrite> pendingWrites;

  // Owned by the exchange thread: the request in flight and how its last exchange went.
  QList<FrameInfo> FrameList;
  std::atomic<bool> exchangeFailed{false};  // also read by screen threads, hence atomic
};

#endif
