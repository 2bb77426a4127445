#include "mirror/mirror.h"
#include "mirror/unit_store.h"

namespace rk27 {
namespace {

// The wire carries each 16-bit half most significant byte first and a 32-bit value's less
// significant half first; the store keeps the least significant byte first.
void ToStoreOrder(const uint8_t* wire, int width, uint8_t* out) {
  for (int half = 0; half < width; half += 2) {
    out[half] = wire[half + 1];
    out[half + 1] = wire[half];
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
  const auto inReply = [&](long long at, int width) { return at >= 0 && at + width <= size; };
  UnitStore store(driver, frame.var.station);

  if (IsBitArea(t)) {
    // Whole payload bytes, eight units each, stored as they arrive.
    const CounterRange range = UnitsInArea(t, a, frame.dataLen, 8);
    for (long long j = range.begin; j < range.end; ++j) {
      const long long at = offset + j;
      store.WriteBitGroup(t, a + 8 * j, inReply(at, 1) ? bytes + at : nullptr);
    }
  } else if (IsArea(t)) {
    const int width = ValueBytes(t);
    const CounterRange range = UnitsInArea(t, a, frame.dataLen / width);
    for (long long k = range.begin; k < range.end; ++k) {
      const long long at = offset + width * k;
      uint8_t value[4];
      const bool arrived = inReply(at, width);
      if (arrived) ToStoreOrder(bytes + at, width, value);
      store.WriteValue(t, a + k, arrived ? value : nullptr);
    }
  }
}

}  // namespace rk27
