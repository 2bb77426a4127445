/*
 * Shows an alarm list as a table with buttons to acknowledge and remove alarms, and sums it up in
 * a label. Both widgets work on a list they do not own: the table's actions change it, and its
 * signals bring the label up to date, so the list has to outlive them.
 */
#include "rk27panel/ui/alarm_view.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "rk27panel/ui/compact_rows.h"
#include "rk27panel/ui/copy_rows.h"
#include "rk27panel/ui/full_text_delegate.h"
#include "rk27panel/ui/state_colours.h"

namespace rk27panel {

AlarmView::AlarmView(AlarmList* alarms, QWidget* parent)
    : QWidget(parent), alarms_(alarms), table_(new QTableView) {
  table_->setModel(new StateColours(alarms_, this));
  table_->setItemDelegate(new FullTextDelegate(table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setTabKeyNavigation(false);
  AddCopyRows(table_);
  CompactRows(table_);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* tools = new QToolBar;
  tools->addAction(tr("Acknowledge"), this, &AlarmView::AcknowledgeSelected);
  tools->addAction(tr("Acknowledge all"), this,
                   [this] { alarms_->AcknowledgeAll(QDateTime::currentDateTimeUtc()); });
  tools->addAction(tr("Remove acknowledged"), alarms_, &AlarmList::Purge);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(table_);
}

void AlarmView::AcknowledgeSelected() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The view's row number is handed to the list unchanged, so StateColours has to number its rows
  // as the list does. All rows of one click get the same time.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    alarms_->Acknowledge(index.row(), now);
  }
}

AlarmCount::AlarmCount(const AlarmList* alarms, QWidget* parent) : QLabel(parent), alarms_(alarms) {
  connect(alarms_, &AlarmList::CountsChanged, this, &AlarmCount::Show);
  connect(alarms_, &QAbstractItemModel::modelReset, this, &AlarmCount::Show);
  // The signals report later changes only, so the first state is set here.
  Show();
}

void AlarmCount::Show() {
  const int active = alarms_->ActiveCount();
  const int open = alarms_->UnacknowledgedCount();
  setVisible(active > 0 || open > 0);
  setText(tr("alarms: %1 active, %2 unacknowledged").arg(active).arg(open));
  // Unacknowledged alarms decide the colour before active ones: 0 active and 1 open gives that of
  // kFailed, 2 active and 0 open that of kStale.
  const QColor colour = StateColour(open > 0 ? CellState::kFailed : CellState::kStale);
  setStyleSheet(active > 0 || open > 0
                    ? QStringLiteral("color: %1; font-weight: bold").arg(colour.name())
                    : QString());
}

}  // namespace rk27panel
