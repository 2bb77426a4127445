// The traffic monitor's rows of one station, one kind of request or one kind of result; the log
// itself keeps every row.
#ifndef RK27PANEL_MODEL_TRAFFIC_FILTER_H
#define RK27PANEL_MODEL_TRAFFIC_FILTER_H

#include <QSortFilterProxyModel>
#include <optional>

#include "rk27panel/model/traffic_log.h"

namespace rk27panel {

enum class ResultFilter {
  kAny,
  kFailures,  // failed results, exception replies and line events
  kAccepted   // the results the driver accepted
};

struct TrafficCriteria {
  std::optional<int> station;              // none: every station, and the line's events
  std::optional<rk27host::WorkKind> work;  // none: every request, and the line's events
  ResultFilter result = ResultFilter::kAny;

  bool Accepts(const TrafficEvent& event) const;
};

class TrafficFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TrafficFilter(TrafficLog* log, QObject* parent = nullptr);

  void SetCriteria(const TrafficCriteria& criteria);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  const TrafficLog* log_;
  TrafficCriteria criteria_;
};

}  // namespace rk27panel

#endif
