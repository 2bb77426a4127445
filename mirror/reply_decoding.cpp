#include <algorithm>
#include <cstring>

#include "mirror/mirror.h"
#include "mirror/unit_store.h"

namespace rk27 {
namespace {

// The wire carries each 16-bit half most significant byte first and a 32-bit value's less
// significant half first; the store keeps the least significant byte first. So swapping the bytes
// of every half turns `bytes` bytes of values, one or many, into store order.
void ToStoreOrder(const uint8_t* wire, long long bytes, uint8_t* out) {
  for (long long half = 0; half + 1 < bytes; half += 2) {
    out[half] = wire[half + 1];
    out[half + 1] = wire[half];
  }
}

// The elements of `range` whose `width` bytes at offset + width x k lie wholly inside a reply of
// `size` bytes; they come first in the payload, so they are one run.
CounterRange ArrivedIn(CounterRange range, long long offset, long long size, int width) {
  const long long first = offset >= 0 ? 0 : (-offset + width - 1) / width;
  const long long end = size - offset >= 0 ? (size - offset) / width : 0;
  const long long begin = std::max(range.begin, first);
  return {begin, std::max(begin, std::min(range.end, end))};
}

// A bit read that starts off a byte boundary (only a host makes one): payload bit i, counted from
// bit 0 of the first byte, is unit `first` + i, as the device sent it. Bytes that did not arrive
// leave their units as they are.
void DecodeBitsFrom(UnitStore& store, int areaType, long long first, const uint8_t* bytes,
                    long long offset, long long size, long long dataLen) {
  const CounterRange units = UnitsInArea(areaType, first, 8 * dataLen);
  for (long long i = units.begin; i < units.end; ++i) {
    const long long at = offset + i / 8;
    if (at < 0 || at >= size) continue;
    store.StoreBit(areaType, first + i, (bytes[at] >> (i % 8)) & 1);
  }
}

}  // namespace

void DecodeReply(Zerin_RK27_Series& driver, const QByteArray& reply) {
  if (driver.FrameList.isEmpty() || !driver.settings) return;
  const FrameInfo& frame = driver.FrameList.first();
  const int t = frame.var.areaType;
  const long long a = frame.var.address;
  const long long offset = frame.dataOffset;
  const long long size = reply.size();
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  UnitStore store(driver, frame.var.station);
  if (!IsArea(t)) return;
  const bool bits = IsBitArea(t);
  if (bits && a % 8 != 0) {
    DecodeBitsFrom(store, t, a, bytes, offset, size, frame.dataLen);
    return;
  }
  const int width = bits ? 1 : ValueBytes(t);  // payload bytes per element
  // Bit areas: whole payload bytes, eight units each, stored as they arrive.
  const CounterRange range =
      bits ? UnitsInArea(t, a, frame.dataLen, 8) : UnitsInArea(t, a, frame.dataLen / width);
  const CounterRange arrived = ArrivedIn(range, offset, size, width);

  if (!store.UsesItems()) {
    // A straight copy: the elements lie end to end in the area's buffer as in the payload. Those
    // that did not arrive keep their value.
    if (arrived.begin == arrived.end) return;
    const uint8_t* from = bytes + offset + width * arrived.begin;
    const long long elements = arrived.end - arrived.begin;
    if (bits) {
      std::memcpy(driver.mirror.BitByte(t, a + 8 * arrived.begin), from, elements);
      return;
    }
    ToStoreOrder(from, width * elements, driver.mirror.UnitBytes(t, a + arrived.begin));
    return;
  }
  // Items of elements that did not arrive are emptied.
  for (long long k = range.begin; k < range.end; ++k) {
    const uint8_t* from =
        k >= arrived.begin && k < arrived.end ? bytes + offset + width * k : nullptr;
    if (bits) {
      store.WriteBitGroup(t, a + 8 * k, from);
      continue;
    }
    uint8_t value[4];
    if (from) ToStoreOrder(from, width, value);
    store.WriteValue(t, a + k, from ? value : nullptr);
  }
}

}  // namespace rk27
