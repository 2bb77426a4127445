#include <algorithm>
#include <cstring>

#include "core/mutex_guard.h"
#include "mirror/mirror.h"
#include "mirror/unit_store.h"

namespace rk27 {
namespace {

bool SameStore(const PendingWrite& a, bool items, int station, int areaType) {
  return a.items == items && (!items || a.station == station) && a.areaType == areaType;
}

// The change of `unit` in `write`, or null.
UnitChange* ChangeOf(PendingWrite& write, long long unit) {
  const auto found = std::lower_bound(
      write.units.begin(), write.units.end(), unit,
      [](const UnitChange& change, long long wanted) { return change.unit < wanted; });
  return found != write.units.end() && found->unit == unit ? &*found : nullptr;
}

bool Overlap(const PendingWrite& a, const PendingWrite& b) {
  return SameStore(a, b.items, b.station, b.areaType) &&
         a.Overlaps(b.units.front().unit, b.units.back().unit + 1);
}

// The store the write went into, whatever perVarStation says now.
UnitStore StoreOf(Zerin_RK27_Series& driver, const PendingWrite& write) {
  return UnitStore(driver, write.station, write.items);
}

// The write at `at` is done: what it wrote is now the device's value, so a later take-back of
// another write restores that instead.
void Confirm(Zerin_RK27_Series& driver, size_t at) {
  std::vector<PendingWrite>& writes = driver.pendingWrites;
  const PendingWrite& done = writes[at];
  for (size_t i = 0; i < writes.size(); ++i) {
    if (i == at || !Overlap(writes[i], done)) continue;
    for (const UnitChange& change : done.units)
      if (UnitChange* other = ChangeOf(writes[i], change.unit))
        std::memcpy(other->before, change.after, sizeof other->before);
  }
}

// The write at `at` never reached the device: each unit it changed goes back to what it held
// before, unless a later pending write has changed it since; that one then takes back to there.
void TakeBack(Zerin_RK27_Series& driver, size_t at) {
  std::vector<PendingWrite>& writes = driver.pendingWrites;
  PendingWrite& undone = writes[at];
  UnitStore store = StoreOf(driver, undone);
  for (const UnitChange& change : undone.units) {
    UnitChange* later = nullptr;
    for (size_t i = at + 1; i < writes.size() && !later; ++i)
      if (Overlap(writes[i], undone)) later = ChangeOf(writes[i], change.unit);
    if (later) {
      std::memcpy(later->before, change.before, sizeof later->before);
    } else if (IsBitArea(undone.areaType)) {
      store.StoreBit(undone.areaType, change.unit, change.before[0] != 0);
    } else {
      store.WriteValue(undone.areaType, change.unit, change.before);
    }
  }
}

}  // namespace

void SettleWrite(Zerin_RK27_Series& driver, const WriteKey& key, bool done) {
  MutexGuard lock(driver.mirrorMutex);
  if (!driver.settings) return;
  std::vector<PendingWrite>& writes = driver.pendingWrites;
  // Latest first, so that each take-back finds the units as the writes after it left them.
  for (size_t i = writes.size(); i-- > 0;) {
    if (!(writes[i].key == key)) continue;
    if (done)
      Confirm(driver, i);
    else
      TakeBack(driver, i);
    writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void RebaseDecoded(Zerin_RK27_Series& driver, UnitStore& store, int areaType, long long first,
                   long long units) {
  for (PendingWrite& write : driver.pendingWrites) {
    if (!SameStore(write, store.UsesItems(), store.Station(), areaType) ||
        !write.Overlaps(first, first + units))
      continue;
    for (UnitChange& change : write.units)
      if (change.unit >= first && change.unit < first + units)
        ReadUnit(store, areaType, change.unit, change.before);
  }
}

}  // namespace rk27
