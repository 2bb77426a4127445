// Draws cells as the style does and, where a cell's text is cut short, gives its whole text as the
// tooltip, before the model's own tooltip for the cell.
#ifndef RK27PANEL_UI_FULL_TEXT_DELEGATE_H
#define RK27PANEL_UI_FULL_TEXT_DELEGATE_H

#include <QStyledItemDelegate>

namespace rk27panel {

class FullTextDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

}  // namespace rk27panel

#endif
