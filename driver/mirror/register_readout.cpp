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
void CopyFromMirror(RegisterMirror& mirror, int t, long long index, long long units,
                    uint8_t* target) {
  if (!IsBitArea(t)) {
    std::memcpy(target, mirror.UnitBytes(t, index), ValueBytes(t) * units);
    return;
  }
  const uint8_t* bytes = mirror.BitByte(t, 0);
  for (long long unit = index; unit < index + units; ++unit)
    target[unit - index] = (bytes[unit / 8] >> (unit % 8)) & 1;
}

}  // namespace

int GetRegisterData(Zerin_RK27_Series& driver, unsigned int areaType, const QString* addrText,
                    int station, QByteArray* out, int count) {
  if (!driver.settings) return 0;
  const int index = AddressToIndex(areaType, addrText ? *addrText : QString());
  if (index < 0 || !out || !IsArea(areaType)) return 0;
  const int t = static_cast<int>(areaType);
  // A range that runs past its area's end has no values there to give: none are given.
  if (!RangeInArea(t, index, UnitsNamed(t, count))) return 0;
  const long long units = count > 0 ? count / CountsPerUnit(t) : 0;  // an odd CV32 half is lost
  if (units == 0) return 1;

  MutexGuard lock(driver.mirrorMutex);
  UnitStore store(driver, station);
  const bool bits = IsBitArea(t);
  const int width = bits ? 1 : ValueBytes(t);  // output bytes per unit
  uint8_t* target = GrowTo(*out, width * units);
  if (!store.UsesItems()) {
    CopyFromMirror(driver.mirror, t, index, units, target);
    return 1;
  }
  for (long long i = 0; i < units; ++i) {
    if (bits)
      target[i] = store.ReadBit(t, index + i) ? 1 : 0;
    else
      store.ReadValue(t, index + i, target + width * i);
  }
  return 1;
}

}  // namespace rk27
