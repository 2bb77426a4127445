#include <cstring>

#include "driver/mutex_guard.h"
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
  for (long long i = range.begin; i < range.end; ++i) {
    if (bits)
      target[i] = store.ReadBit(t, index + i) ? 1 : 0;
    else
      store.ReadValue(t, index + i, target + width * i);
  }
  return 1;
}

}  // namespace rk27
