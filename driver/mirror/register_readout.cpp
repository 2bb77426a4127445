#include <cstring>

#include "core/address_conversion.h"
#include "core/mutex_guard.h"
#include "mirror/mirror.h"
#include "mirror/unit_store.h"
#include "planning/planning.h"

namespace rk27 {
namespace {

// The host's array grows to hold `bytes` when shorter; it is never shortened, and the bytes it
// gains are all set by the caller.
uint8_t* GrowTo(QByteArray& out, long long bytes) {
  if (out.size() < bytes) out.resize(static_cast<int>(bytes));
  return reinterpret_cast<uint8_t*>(out.data());
}

// Units of a range inside the area lie end to end in the mirror, least significant byte first as
// the host wants them: a straight copy, bit areas one output byte per bit.
void CopyFromMirror(RegisterMirror& mirror, int t, long long index, CounterRange range,
                    uint8_t* target) {
  const long long first = index + range.begin;
  const long long units = range.end - range.begin;
  if (!IsBitArea(t)) {
    std::memcpy(target + ValueBytes(t) * range.begin, mirror.UnitBytes(t, first),
                ValueBytes(t) * units);
    return;
  }
  const uint8_t* bytes = mirror.BitByte(t, 0);
  for (long long unit = first; unit < first + units; ++unit)
    target[unit - index] = (bytes[unit / 8] >> (unit % 8)) & 1;
}

}  // namespace

int GetRegisterData(Zerin_RK27_Series& driver, unsigned int areaType, const QString* addrText,
                    int station, QByteArray* out, int count) {
  if (!driver.settings) return 0;
  const int index = AddressToIndex(areaType, addrText ? *addrText : QString());
  if (index < 0) return 0;
  if (!out || !IsArea(areaType)) return 1;
  const int t = static_cast<int>(areaType);

  MutexGuard lock(driver.mirrorMutex);
  UnitStore store(driver, station);
  const bool bits = IsBitArea(t);
  const int width = bits ? 1 : ValueBytes(t);  // output bytes per unit
  const CounterRange range = UnitsInArea(t, index, count / CountsPerUnit(t));
  if (range.begin == range.end) return 1;
  uint8_t* target = GrowTo(*out, width * range.end);
  if (!store.UsesItems()) {
    CopyFromMirror(driver.mirror, t, index, range, target);
    return 1;
  }
  for (long long i = range.begin; i < range.end; ++i) {
    if (bits)
      target[i] = store.ReadBit(t, index + i) ? 1 : 0;
    else
      store.ReadValue(t, index + i, target + width * i);
  }
  return 1;
}

}  // namespace rk27
