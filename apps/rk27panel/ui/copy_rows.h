// Copying from a table: the selected rows as text a spreadsheet or an e-mail takes, with a line of
// the column titles first.
#ifndef RK27PANEL_UI_COPY_ROWS_H
#define RK27PANEL_UI_COPY_ROWS_H

#include <QString>

class QTableView;

namespace rk27panel {

// The selected rows in the order shown, the columns shown in their order, cells separated by
// tabs: the titles, then one line per row. Empty without a selected row.
QString SelectedRowsText(const QTableView* view);

// Gives the view a Copy action, Ctrl+C while it has the focus and in its context menu (which shows
// the view's actions), that puts SelectedRowsText on the clipboard.
void AddCopyRows(QTableView* view);

}  // namespace rk27panel

#endif
