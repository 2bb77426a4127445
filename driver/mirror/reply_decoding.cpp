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

// A read reply's payload as the pending frame places it.
struct Payload {
  int areaType;
  long long first;   // unit of payload element 0
  long long offset;  // of the payload in the reply
  long long length;  // dataLen: payload bytes
  const uint8_t* bytes;
  long long size;  // of the reply
};

// A bit read that starts off a byte boundary (only a host makes one): payload bit i, counted from
// bit 0 of the first byte, is unit `first` + i, as the device sent it. Bytes that did not arrive
// leave their units as they are.
void DecodeBitsFrom(UnitStore& store, const Payload& p) {
  const CounterRange units = UnitsInArea(p.areaType, p.first, 8 * p.length);
  for (long long i = units.begin; i < units.end; ++i) {
    const long long at = p.offset + i / 8;
    if (at < 0 || at >= p.size) continue;
    store.StoreBit(p.areaType, p.first + i, (p.bytes[at] >> (i % 8)) & 1);
  }
}

// The payload's elements: whole bytes of eight units in the bit areas, one unit's value each
// elsewhere; those inside the area, and those of them that arrived whole.
struct Elements {
  int width;  // payload bytes per element
  CounterRange inArea;
  CounterRange arrived;
};

Elements ElementsOf(const Payload& p) {
  const bool bits = IsBitArea(p.areaType);
  const int width = bits ? 1 : ValueBytes(p.areaType);
  const CounterRange inArea = bits ? UnitsInArea(p.areaType, p.first, p.length, 8)
                                   : UnitsInArea(p.areaType, p.first, p.length / width);
  return {width, inArea, ArrivedIn(inArea, p.offset, p.size, width)};
}

// A straight copy: the elements lie end to end in the area's buffer as in the payload. Those that
// did not arrive keep their value.
void CopyIntoMirror(RegisterMirror& mirror, const Payload& p, const Elements& e) {
  if (e.arrived.begin == e.arrived.end) return;
  const uint8_t* from = p.bytes + p.offset + e.width * e.arrived.begin;
  const long long elements = e.arrived.end - e.arrived.begin;
  if (IsBitArea(p.areaType)) {
    std::memcpy(mirror.BitByte(p.areaType, p.first + 8 * e.arrived.begin), from, elements);
    return;
  }
  ToStoreOrder(from, e.width * elements, mirror.UnitBytes(p.areaType, p.first + e.arrived.begin));
}

// One item per element; the items of elements that did not arrive are emptied.
void StoreInItems(UnitStore& store, const Payload& p, const Elements& e) {
  for (long long k = e.inArea.begin; k < e.inArea.end; ++k) {
    const bool arrived = k >= e.arrived.begin && k < e.arrived.end;
    const uint8_t* from = arrived ? p.bytes + p.offset + e.width * k : nullptr;
    if (IsBitArea(p.areaType)) {
      store.WriteBitGroup(p.areaType, p.first + 8 * k, from);
      continue;
    }
    uint8_t value[4];
    if (from) ToStoreOrder(from, e.width, value);
    store.WriteValue(p.areaType, p.first + k, from ? value : nullptr);
  }
}

}  // namespace

void DecodeReply(Zerin_RK27_Series& driver, const QByteArray& reply) {
  if (driver.FrameList.isEmpty() || !driver.settings) return;
  const FrameInfo& frame = driver.FrameList.first();
  const Payload payload{frame.var.areaType,
                        frame.var.address,
                        frame.dataOffset,
                        frame.dataLen,
                        reinterpret_cast<const uint8_t*>(reply.constData()),
                        reply.size()};
  if (!IsArea(payload.areaType)) return;
  UnitStore store(driver, frame.var.station);
  const bool bits = IsBitArea(payload.areaType);
  if (bits && payload.first % 8 != 0) {
    DecodeBitsFrom(store, payload);
  } else {
    const Elements elements = ElementsOf(payload);
    if (store.UsesItems())
      StoreInItems(store, payload, elements);
    else
      CopyIntoMirror(driver.mirror, payload, elements);
  }
  const long long units = bits ? 8 * payload.length : payload.length / ValueBytes(payload.areaType);
  RebaseDecoded(driver, store, payload.areaType, payload.first, units);
}

}  // namespace rk27
