#include "mirror/mirror.h"

namespace rk27 {

// Items are appended in creation order and never removed, so an index in dataItemIndex stays
// valid for the life of the instance; the map only spares the walk over DataItemList.
int FindOrCreateItem(Zerin_RK27_Series& driver, int station, int areaType, int address) {
  const DataItemKey key{station, areaType, address};
  if (const auto found = driver.dataItemIndex.find(key); found != driver.dataItemIndex.end())
    return found->second;
  DataItem item;
  item.station = station;
  item.areaType = areaType;
  item.address = address;
  item.value = QByteArray(4, '\0');
  driver.DataItemList.append(item);
  const int index = driver.DataItemList.size() - 1;
  driver.dataItemIndex.emplace(key, index);
  return index;
}

}  // namespace rk27
