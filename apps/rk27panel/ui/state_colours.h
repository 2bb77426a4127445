// Colours the cells of any panel model by the CellState it gives: green for good values and
// replies, amber for stale, red for failures, blue for frames sent, grey for no value yet.
#ifndef RK27PANEL_UI_STATE_COLOURS_H
#define RK27PANEL_UI_STATE_COLOURS_H

#include <QIdentityProxyModel>

namespace rk27panel {

class StateColours : public QIdentityProxyModel {
  Q_OBJECT

 public:
  explicit StateColours(QAbstractItemModel* source, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace rk27panel

#endif
