// Tables of the panel show one line of text per row, as tight as the font allows, without row
// numbers, and columns as wide as a typical entry or their title.
#ifndef RK27PANEL_UI_COMPACT_ROWS_H
#define RK27PANEL_UI_COMPACT_ROWS_H

#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <algorithm>

namespace rk27panel {

inline void CompactRows(QTableView* view) {
  constexpr int kRowPadding = 6;  // pixels above and below the text together
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + kRowPadding);
}

// Each column as wide as its sample text or its title, whichever is wider.
inline void SizeColumns(QTableView* view, const QStringList& samples) {
  constexpr int kCellPadding = 16;  // pixels of margin and grid around the text
  const QFontMetrics text = view->fontMetrics();
  const QFontMetrics title = view->horizontalHeader()->fontMetrics();
  for (int c = 0; c < samples.size(); ++c) {
    const QString header = view->model()->headerData(c, Qt::Horizontal).toString();
    view->setColumnWidth(
        c, std::max(text.horizontalAdvance(samples[c]), title.horizontalAdvance(header)) +
               kCellPadding);
  }
}

}  // namespace rk27panel

#endif
