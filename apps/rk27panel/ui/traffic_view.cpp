#include "rk27panel/ui/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rk27panel/ui/compact_rows.h"
#include "rk27panel/ui/state_colours.h"

namespace rk27panel {
namespace {

// Typical entries: a time stamp, a direction, a request and a reply of 10 bytes.
const QStringList kColumnSamples = {QStringLiteral("00:00:00.000"), QStringLiteral("result"),
                                    QStringLiteral("1/CV200:2 bits"),
                                    QStringLiteral("01 03 04 86 A0 00 01 00 00 00")};

}  // namespace

TrafficView::TrafficView(TrafficLog* log, QWidget* parent) : QWidget(parent), log_(log) {
  table_ = new QTableView;
  table_->setModel(new StateColours(log, this));
  table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  CompactRows(table_);
  SizeColumns(table_, kColumnSamples);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);

  auto* tools = new QToolBar;
  QAction* pause = tools->addAction(tr("Pause"));
  pause->setCheckable(true);
  connect(pause, &QAction::toggled, this, [this](bool on) { log_->SetPaused(on); });
  tools->addAction(tr("Clear"), log_, &TrafficLog::Clear);
  tools->addAction(tr("Copy"), this, &TrafficView::Copy);
  tools->addAction(tr("Save..."), this, &TrafficView::Save);

  // New rows keep the newest in sight unless the user has scrolled up to read.
  connect(log_, &QAbstractItemModel::rowsInserted, this, [this] {
    QScrollBar* bar = table_->verticalScrollBar();
    if (bar->value() >= bar->maximum() - 1) table_->scrollToBottom();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(table_);
}

void TrafficView::Copy() {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  QApplication::clipboard()->setText(log_->Text(rows));
}

void TrafficView::Save() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save traffic"), QString(),
                                                    tr("Text files (*.txt);;All files (*)"));
  if (path.isEmpty()) return;
  QString error;
  emit Message(log_->Save(path, &error) ? tr("traffic saved to %1").arg(path) : error);
}

}  // namespace rk27panel
