// The row of the panel model under a view's index, through the proxies the view shows it by
// (colours, a group's filter).
#ifndef RK27PANEL_UI_SOURCE_ROW_H
#define RK27PANEL_UI_SOURCE_ROW_H

#include <QAbstractProxyModel>
#include <QModelIndex>

namespace rk27panel {

inline QModelIndex SourceIndex(QModelIndex index) {
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
    index = proxy->mapToSource(index);
  }
  return index;
}

inline int SourceRow(const QModelIndex& index) {
  return SourceIndex(index).row();
}

}  // namespace rk27panel

#endif
