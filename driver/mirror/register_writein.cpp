#include <algorithm>
#include <optional>
#include <vector>

#include "core/address_conversion.h"
#include "mirror/mirror.h"
#include "mirror/unit_store.h"
#include "planning/planning.h"

namespace rk27 {
namespace {

// Bytes of the caller's data per counted unit on the device path: one per bit, two per 16-bit
// unit or CV32 half.
constexpr int kBytesPerBit = 1;
constexpr int kBytesPerHalf = 2;

// The pieces of one write, or none when the caller's data does not hold every byte they send.
using Pieces = std::optional<std::vector<VarInfo>>;

// `length` bytes of `data` from `offset` on, or none when the data ends before them: a device
// write sends only values the caller gave, never invented zeros.
std::optional<QByteArray> Slice(const QByteArray& data, long long offset, long long length) {
  if (offset + length > data.size()) return std::nullopt;
  return data.mid(static_cast<int>(offset), static_cast<int>(length));
}

// A queued value normally reaches the store when its frame is built; while exchanges fail no
// frame may be built for a while, so the store takes it at once, until the write's outcome is
// known. The requests go in one batch: queued one by one, a long write would search the pending
// writes once per request. A request that found no room is never sent, so the store does not take
// it either, nor keeps the values of the writes it replaced. False: one was dropped.
bool QueueWrites(Zerin_RK27_Series& driver, const std::vector<VarInfo>& requests) {
  std::vector<WriteKey> replaced;
  const std::vector<bool> queued = AddListWriteVars(driver, requests, &replaced);
  for (const WriteKey& key : replaced) SettleWrite(driver, key, false);
  bool all = true;
  for (size_t i = 0; i < requests.size(); ++i) {
    all = all && queued[i];
    if (queued[i] && driver.exchangeFailed.load()) WriteThroughPending(driver, requests[i]);
  }
  return all;
}

}  // namespace

int QueueWrite(Zerin_RK27_Series& driver, const VarInfo* var, int force) {
  std::vector<WriteKey> replaced;
  const int length = AddListWriteVar(driver, var, force, &replaced);
  for (const WriteKey& key : replaced) SettleWrite(driver, key, false);
  return length;
}

namespace {

// One request per bit.
Pieces BitWrites(VarInfo record, int index, int count, const QByteArray& data) {
  std::vector<VarInfo> requests;
  requests.reserve(static_cast<size_t>(std::max(count, 0)));
  for (long long i = 0; i < count; ++i) {
    const std::optional<QByteArray> value = Slice(data, kBytesPerBit * i, kBytesPerBit);
    if (!value) return std::nullopt;
    record.address = static_cast<int>(index + i);
    record.count = 1;
    record.data = *value;
    requests.push_back(record);
  }
  return requests;
}

// Counted units in one block write: blockSize, and for CV32, which counts 16-bit halves, whole
// counters only, at least one.
long long BlockCounts(int areaType, int blockSize) {
  const int perUnit = CountsPerUnit(areaType);
  return std::max<long long>(perUnit, blockSize - blockSize % perUnit);
}

// Blocks of at most BlockCounts counted units; each block starts at the unit after the last one
// of the block before.
Pieces BlockWrites(VarInfo record, int index, int count, int blockSize, const QByteArray& data) {
  std::vector<VarInfo> requests;
  const int t = record.areaType;
  const long long block = BlockCounts(t, blockSize);
  for (long long done = 0; done < count; done += block) {
    const long long start = index + done / CountsPerUnit(t);
    const long long blockCount = std::min(block, count - done);
    const std::optional<QByteArray> values =
        Slice(data, kBytesPerHalf * done, kBytesPerHalf * blockCount);
    if (!values) return std::nullopt;
    record.address = static_cast<int>(start);
    record.count = static_cast<int>(blockCount);
    record.data = *values;
    requests.push_back(record);
  }
  return requests;
}

}  // namespace

int SetRegisterData(Zerin_RK27_Series& driver, const QString* areaName, int areaType,
                    const QString* addrText, int station, const QByteArray* data, int count,
                    int ownerId, int itemId) {
  if (!driver.settings) return 0;
  const ComInfo& info = *driver.settings;
  const QString text = addrText ? *addrText : QString();
  const int index = AddressToIndex(static_cast<unsigned int>(areaType), text);
  if (index < 0) return 0;
  // X holds the PLC's inputs, which no write reaches; a range that runs past its area's end has
  // no units there to take the values. Neither is written, not even in part.
  if (areaType == kAreaX || !RangeInArea(areaType, index, UnitsNamed(areaType, count))) return 0;
  const QByteArray values = data ? *data : QByteArray();

  VarInfo record;
  record.ownerId = ownerId;
  record.itemId = itemId;
  record.kind = kKindWrite;
  record.relayFlag = info.relayMode;
  record.linkId = info.linkId;
  record.areaName = areaName ? *areaName : QString();
  record.addrText = text;
  record.areaType = areaType;
  record.station = info.perVarStation ? station : info.defaultStation;

  if (info.linkMode != kLinkModeDevice) {
    record.address = index;
    record.count = count;
    record.data = values;
    WriteThrough(driver, record);
    return 1;
  }
  Pieces pieces;
  if (IsBitArea(areaType)) {
    pieces = BitWrites(record, index, count, values);
  } else {
    const int blockSize = info.blockSize;
    if (blockSize <= 0) return 0;
    pieces = BlockWrites(record, index, count, blockSize, values);
  }
  if (!pieces) return 0;
  return QueueWrites(driver, *pieces) ? 1 : 0;
}

}  // namespace rk27
