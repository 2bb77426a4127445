#include "core/mutex_guard.h"
#include "mirror/mirror.h"
#include "mirror/unit_store.h"

namespace rk27 {

void WriteThrough(Zerin_RK27_Series& driver, const VarInfo& var) {
  MutexGuard lock(driver.mirrorMutex);
  if (!driver.settings) return;
  UnitStore store(driver, var.station);
  const int t = var.areaType;
  const auto* data = reinterpret_cast<const uint8_t*>(var.data.constData());
  const long long size = var.data.size();

  if (IsBitArea(t)) {
    const CounterRange range = UnitsInArea(t, var.address, var.count);
    for (long long i = range.begin; i < range.end; ++i)
      store.WriteBit(t, var.address + i, i < size ? data + i : nullptr);
  } else if (IsArea(t)) {
    const int width = ValueBytes(t);
    const CounterRange range = UnitsInArea(t, var.address, var.count / CountsPerUnit(t));
    // A unit without all of its data bytes is left alone and creates no item.
    for (long long k = range.begin; k < range.end && width * k + width <= size; ++k)
      store.WriteValue(t, var.address + k, data + width * k);
  }
}

}  // namespace rk27
