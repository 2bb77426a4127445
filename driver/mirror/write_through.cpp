#include <cstring>

#include "core/mutex_guard.h"
#include "mirror/mirror.h"
#include "mirror/unit_store.h"

namespace rk27 {
namespace {

// Calls `visit(unit, bytes)` for the units of the write inside its area: a bit with its data byte
// (null past the data: an item keeps its whole group, which is made either way), a 16-bit or
// 32-bit unit with all of its data bytes; such a unit without them is not visited.
template <typename Visit>
void ForEachWrittenUnit(const VarInfo& var, Visit visit) {
  const int t = var.areaType;
  const auto* data = reinterpret_cast<const uint8_t*>(var.data.constData());
  const long long size = var.data.size();
  if (IsBitArea(t)) {
    const CounterRange range = UnitsInArea(t, var.address, var.count);
    for (long long i = range.begin; i < range.end; ++i)
      visit(var.address + i, i < size ? data + i : nullptr);
  } else if (IsArea(t)) {
    const int width = ValueBytes(t);
    const CounterRange range = UnitsInArea(t, var.address, var.count / CountsPerUnit(t));
    for (long long k = range.begin; k < range.end && width * k + width <= size; ++k)
      visit(var.address + k, data + width * k);
  }
}

void WriteUnit(UnitStore& store, int t, long long unit, const uint8_t* bytes) {
  if (IsBitArea(t))
    store.WriteBit(t, unit, bytes);
  else
    store.WriteValue(t, unit, bytes);
}

}  // namespace

void ReadUnit(UnitStore& store, int areaType, long long unit, uint8_t* out) {
  if (IsBitArea(areaType)) {
    out[0] = store.ReadBit(areaType, unit) ? 1 : 0;
    return;
  }
  store.ReadValue(areaType, unit, out);
}

void WriteThrough(Zerin_RK27_Series& driver, const VarInfo& var) {
  MutexGuard lock(driver.mirrorMutex);
  if (!driver.settings) return;
  UnitStore store(driver, var.station);
  ForEachWrittenUnit(var, [&](long long unit, const uint8_t* bytes) {
    WriteUnit(store, var.areaType, unit, bytes);
  });
}

void WriteThroughPending(Zerin_RK27_Series& driver, const VarInfo& write) {
  MutexGuard lock(driver.mirrorMutex);
  if (!driver.settings) return;
  UnitStore store(driver, write.station);
  PendingWrite pending{KeyOf(write), store.UsesItems(), write.station, write.areaType, {}};
  ForEachWrittenUnit(write, [&](long long unit, const uint8_t* bytes) {
    if (!bytes) return WriteUnit(store, write.areaType, unit, bytes);  // changes nothing
    UnitChange change{unit, {}, {}};
    ReadUnit(store, write.areaType, unit, change.before);
    WriteUnit(store, write.areaType, unit, bytes);
    ReadUnit(store, write.areaType, unit, change.after);
    pending.units.push_back(change);
  });
  if (!pending.units.empty()) driver.pendingWrites.push_back(std::move(pending));
}

}  // namespace rk27
