/*
 * Copies the selected rows of a table as tab-separated text under a line of column titles.
 * AddCopyRows hangs an action on the view, and the action calls SelectedRowsText when triggered,
 * so the text follows the selection and columns of that moment.
 */
#include "rk27panel/ui/copy_rows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <algorithm>

#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

// A cell on one line and in one column, whatever it holds.
QString Flat(QString text) {
  return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), ' ');
}

}  // namespace

QString SelectedRowsText(const QTableView* view) {
  const QAbstractItemModel* model = view->model();
  std::vector<int> rows;
  for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  if (rows.empty()) return QString();
  // The selection model promises no order, so the rows are sorted to read from top to bottom.
  std::sort(rows.begin(), rows.end());
  const QHeaderView* header = view->horizontalHeader();
  std::vector<int> columns;
  for (int visual = 0; visual < header->count(); ++visual) {
    // Columns go in their order on screen: with column 2 dragged in front of 0 and 1, the text
    // runs 2, 0, 1.
    const int column = header->logicalIndex(visual);
    if (!view->isColumnHidden(column)) columns.push_back(column);
  }
  QStringList lines;
  QStringList cells;
  for (int column : columns) cells << Flat(model->headerData(column, Qt::Horizontal).toString());
  lines << cells.join('\t');
  for (int row : rows) {
    cells.clear();
    for (int column : columns) cells << Flat(model->index(row, column).data().toString());
    lines << cells.join('\t');
  }
  return lines.join('\n') + '\n';
}

void AddCopyRows(QTableView* view) {
  auto* copy = new QAction(Tr("Copy"), view);
  copy->setShortcut(QKeySequence::Copy);
  // Only while the table has the focus, so that Ctrl+C in an editor stays the editor's.
  copy->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(copy, &QAction::triggered, view, [view] {
    const QString text = SelectedRowsText(view);
    // Without a selected row the clipboard keeps what it held.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
  });
  view->addAction(copy);
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace rk27panel
