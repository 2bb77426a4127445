/*
 * Lays the alarms over a view's model: a mark under a role of its own, and the alarm's text in the
 * tooltips of the name and value columns. Other data passes through unchanged. Each lookup follows
 * the index down to the tag table, whose row identifies the tag to the alarm list.
 */
#include "rk27panel/model/tag_alarm_marks.h"

#include <QAbstractProxyModel>

namespace rk27panel {

TagAlarmMarks::TagAlarmMarks(const TagTableModel* table, const AlarmList* alarms,
                             QAbstractItemModel* source, QObject* parent)
    : QIdentityProxyModel(parent), table_(table), alarms_(alarms) {
  setSourceModel(source);
  // Any change of the list may raise, acknowledge or clear a tag's alarm.
  connect(alarms_, &QAbstractItemModel::dataChanged, this, &TagAlarmMarks::AlarmsChanged);
  connect(alarms_, &QAbstractItemModel::rowsInserted, this, &TagAlarmMarks::AlarmsChanged);
  connect(alarms_, &QAbstractItemModel::rowsRemoved, this, &TagAlarmMarks::AlarmsChanged);
  connect(alarms_, &QAbstractItemModel::modelReset, this, &TagAlarmMarks::AlarmsChanged);
}

// Sorting or filtering in between may show table row 7 as row 0, so each proxy maps the index one
// step down. A chain that ends in another model gives -1.
int TagAlarmMarks::TableRow(const QModelIndex& index) const {
  QModelIndex at = mapToSource(index);
  while (at.model() != table_) {
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model());
    if (proxy == nullptr) return -1;
    at = proxy->mapToSource(at);
  }
  return at.row();
}

// The list's signals carry alarm rows, not tag rows, so the whole table is announced, limited to
// the two roles affected.
void TagAlarmMarks::AlarmsChanged() {
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                   {kAlarmMarkRole, Qt::ToolTipRole});
}

QVariant TagAlarmMarks::data(const QModelIndex& index, int role) const {
  const bool tip = role == Qt::ToolTipRole && (index.column() == TagTableModel::kName ||
                                               index.column() == TagTableModel::kValue);
  if ((role != kAlarmMarkRole && !tip) || !index.isValid()) {
    return QIdentityProxyModel::data(index, role);
  }
  const int row = TableRow(index);
  if (row < 0) return QIdentityProxyModel::data(index, role);
  const TagAlarms alarms = alarms_->AlarmsOf(table_->InfoAt(row));
  if (role == kAlarmMarkRole) return static_cast<int>(alarms.mark);
  const QString own = QIdentityProxyModel::data(index, role).toString();
  // Without alarms the source's tip stands alone, or an empty QVariant leaves the cell without
  // one.
  if (alarms.text.isEmpty()) return own.isEmpty() ? QVariant() : QVariant(own);
  return own.isEmpty() ? alarms.text : own + '\n' + alarms.text;
}

}  // namespace rk27panel
