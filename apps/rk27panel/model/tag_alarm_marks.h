// The tag table as the operator reads it, with each tag's active alarms on its row: the mark
// under kAlarmMarkRole in every cell, and the alarms' conditions in the tooltips of its name and
// value.
#ifndef RK27PANEL_MODEL_TAG_ALARM_MARKS_H
#define RK27PANEL_MODEL_TAG_ALARM_MARKS_H

#include <QIdentityProxyModel>

#include "rk27panel/model/alarm_list.h"
#include "rk27panel/model/tag_table_model.h"

namespace rk27panel {

class TagAlarmMarks : public QIdentityProxyModel {
  Q_OBJECT

 public:
  // `source` is `table` or a proxy of it (a group's filter); all three outlive the marks.
  TagAlarmMarks(const TagTableModel* table, const AlarmList* alarms, QAbstractItemModel* source,
                QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  // The row of `table_` under `index`, through the proxies between.
  int TableRow(const QModelIndex& index) const;
  void AlarmsChanged();

  const TagTableModel* table_;
  const AlarmList* alarms_;
};

}  // namespace rk27panel

#endif
