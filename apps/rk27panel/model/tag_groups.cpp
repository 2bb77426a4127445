#include "rk27panel/model/tag_groups.h"

namespace rk27panel {

QStringList TagGroups(const TagTableModel& table) {
  QStringList groups;
  for (int row = 0; row < table.rowCount(); ++row) {
    const QString& group = table.InfoAt(row).group;
    if (!group.isEmpty() && !groups.contains(group)) groups << group;
  }
  return groups;
}

TagGroupFilter::TagGroupFilter(TagTableModel* table, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table) {
  setSourceModel(table);
  // A tag's group changes only with the tags themselves, which reset the table: the values'
  // refreshes need no filtering again.
  setDynamicSortFilter(false);
}

void TagGroupFilter::SetGroup(const QString& group) {
  if (group == group_) return;
  group_ = group;
  invalidateFilter();
}

bool TagGroupFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  return parent.isValid() || group_.isEmpty() || table_->InfoAt(row).group == group_;
}

}  // namespace rk27panel
