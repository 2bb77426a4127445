#include <algorithm>
#include <cstring>
#include <vector>

#include "mirror/mirror.h"
#include "mirror/unit_store.h"
#include "planning/planning.h"

namespace rk27 {
namespace {

constexpr int kDeviceLink = 2;  // ComInfo.linkMode that sends writes to the device

// `length` bytes of `data` from `offset` on; what lies beyond its end is sent as 0.
QByteArray ZeroPaddedSlice(const QByteArray& data, long long offset, long long length) {
  QByteArray slice(static_cast<int>(length), '\0');
  const long long available = std::min<long long>(length, data.size() - offset);
  if (available > 0) std::memcpy(slice.data(), data.constData() + offset, available);
  return slice;
}

// A queued value normally reaches the store when its frame is built; while exchanges fail no
// frame may be built for a while, so the store takes it at once. The requests go in one batch:
// queued one by one, a long write would search the pending writes once per request.
void QueueWrites(Zerin_RK27_Series& driver, const std::vector<VarInfo>& requests) {
  AddListWriteVars(driver, requests);
  for (const VarInfo& request : requests)
    if (driver.exchangeFailed.load()) WriteThrough(driver, request);
}

// One request per bit.
std::vector<VarInfo> BitWrites(VarInfo record, int index, int count, const QByteArray& data) {
  std::vector<VarInfo> requests;
  const CounterRange range = UnitsInArea(record.areaType, index, count);
  requests.reserve(static_cast<size_t>(range.end - range.begin));
  for (long long i = range.begin; i < range.end; ++i) {
    record.address = static_cast<int>(index + i);
    record.count = 1;
    record.data = ZeroPaddedSlice(data, i, 1);
    requests.push_back(record);
  }
  return requests;
}

// Blocks of at most blockSize counted units, each trimmed to the end of the area. CV32 counts in
// halves, yet its address advances by blockSize per block, as the one-shot reads do.
std::vector<VarInfo> BlockWrites(VarInfo record, int index, int count, int blockSize,
                                 const QByteArray& data) {
  std::vector<VarInfo> requests;
  const int t = record.areaType;
  const long long units = kAreas[t].units;
  for (long long done = 0; done < count; done += blockSize) {
    const long long start = index + done;
    if (start >= units) break;
    const long long blockCount = std::min(
        {static_cast<long long>(blockSize), count - done, (units - start) * CountsPerUnit(t)});
    record.address = static_cast<int>(start);
    record.count = static_cast<int>(blockCount);
    record.data = ZeroPaddedSlice(data, 2 * done, 2 * blockCount);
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
  const QByteArray values = data ? *data : QByteArray();

  VarInfo record;
  record.ownerId = ownerId;
  record.itemId = itemId;
  record.kind = 1;
  record.relayFlag = info.relayMode;
  record.linkId = info.linkId;
  record.areaName = areaName ? *areaName : QString();
  record.addrText = text;
  record.areaType = areaType;
  record.station = info.perVarStation ? station : info.defaultStation;

  if (info.linkMode != kDeviceLink) {
    record.address = index;
    record.count = count;
    record.data = values;
    WriteThrough(driver, record);
    return 1;
  }
  // X holds inputs, which the device does not take writes for.
  if (IsBitArea(areaType) && areaType != kAreaX) {
    QueueWrites(driver, BitWrites(record, index, count, values));
  } else if (IsArea(areaType) && !IsBitArea(areaType)) {
    const int blockSize = info.blockSize;
    if (blockSize <= 0) return 0;
    QueueWrites(driver, BlockWrites(record, index, count, blockSize, values));
  }
  return 1;
}

}  // namespace rk27
