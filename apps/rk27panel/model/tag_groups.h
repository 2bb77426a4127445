// The tag table's groups: the groups the tags are filed under, and the rows of one of them.
#ifndef RK27PANEL_MODEL_TAG_GROUPS_H
#define RK27PANEL_MODEL_TAG_GROUPS_H

#include <QSortFilterProxyModel>
#include <QStringList>

#include "rk27panel/model/tag_table_model.h"

namespace rk27panel {

// The groups of the table's tags, each once, in the order they first come.
QStringList TagGroups(const TagTableModel& table);

// The rows of the tags of one group, or all of them.
class TagGroupFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TagGroupFilter(TagTableModel* table, QObject* parent = nullptr);

  // Empty: every tag.
  void SetGroup(const QString& group);
  const QString& Group() const { return group_; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  const TagTableModel* table_;
  QString group_;
};

}  // namespace rk27panel

#endif
