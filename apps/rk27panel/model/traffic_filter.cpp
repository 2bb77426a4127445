/*
 * Shows the rows of a TrafficLog that meet the current criteria; SetCriteria replaces them and has
 * each row tested again through filterAcceptsRow.
 */
#include "rk27panel/model/traffic_filter.h"

namespace rk27panel {

bool TrafficCriteria::Accepts(const TrafficEvent& event) const {
  // Tests whether a station was chosen, not its number, so station 0 can be filtered for too.
  if (station && event.station != *station) return false;
  if (work && event.work != *work) return false;
  switch (result) {
    case ResultFilter::kAny:
      return true;
    case ResultFilter::kFailures:
      return event.failure;
    case ResultFilter::kAccepted:
      // Frames, replies and line events are left out even when they did not fail.
      return event.kind == TrafficKind::kResult && !event.failure;
  }
  return true;
}

TrafficFilter::TrafficFilter(TrafficLog* log, QObject* parent)
    : QSortFilterProxyModel(parent), log_(log) {
  setSourceModel(log);
  // An event never changes once logged: the rows are taken or left as they come.
  setDynamicSortFilter(false);
}

void TrafficFilter::SetCriteria(const TrafficCriteria& criteria) {
  criteria_ = criteria;
  invalidateFilter();
}

bool TrafficFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  return parent.isValid() || criteria_.Accepts(log_->EventAt(row));
}

}  // namespace rk27panel
