#include "rk27panel/ui/full_text_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace rk27panel {
namespace {

// Whether the cell's text does not fit the room the style gives it in `option`'s rectangle.
bool TextCutShort(const QStyleOptionViewItem& option, const QWidget* view) {
  if (option.text.isEmpty()) return false;
  const QStyle* style = view->style();
  // The style draws the text inside its text rectangle, less a margin on either side.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int room =
      style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).width() - 2 * margin;
  return option.fontMetrics.horizontalAdvance(option.text) > room;
}

}  // namespace

bool FullTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid()) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  QStringList tip;
  if (TextCutShort(cell, view)) tip << cell.text;
  const QString own = index.data(Qt::ToolTipRole).toString();
  if (!own.isEmpty()) tip << own;
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return false;
  }
  QToolTip::showText(event->globalPos(), tip.join('\n'), view, view->visualRect(index));
  return true;
}

}  // namespace rk27panel
