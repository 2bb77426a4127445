/*
 * Puts a table over a traffic log through two models: the filter takes its rows from the log, and
 * StateColours sits between the filter and the table. Pause, Clear and Save go to the log itself,
 * while the three filter controls are read together by ApplyFilter and handed to the filter as one
 * set of criteria. Rows picked in the table belong to the outer model, so Copy maps them back
 * before it asks the log for their text. Two scroll bar signals share following_, which decides
 * whether the view stays at the bottom.
 */
#include "rk27panel/ui/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rk27panel/model/connection_settings.h"
#include "rk27panel/ui/compact_rows.h"
#include "rk27panel/ui/full_text_delegate.h"
#include "rk27panel/ui/source_row.h"
#include "rk27panel/ui/state_colours.h"

namespace rk27panel {
namespace {

// Typical entries: a time stamp, a direction, a request and a reply of 10 bytes.
const QStringList kColumnSamples = {QStringLiteral("00:00:00.000"), QStringLiteral("result"),
                                    QStringLiteral("1/CV200:2 bits"),
                                    QStringLiteral("01 03 04 86 A0 00 01 00 00 00")};

}  // namespace

TrafficView::TrafficView(TrafficLog* log, QWidget* parent) : QWidget(parent), log_(log) {
  filter_ = new TrafficFilter(log, this);
  table_ = new QTableView;
  // Neither setModel nor setItemDelegate takes ownership, so the model is given this widget and
  // the delegate the table.
  table_->setModel(new StateColours(filter_, this));
  table_->setItemDelegate(new FullTextDelegate(table_));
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
  QAction* copy = tools->addAction(tr("Copy"), this, &TrafficView::Copy);
  // Ctrl+C in the table copies as the button does, not the one cell the view would.
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut works only while a widget holding the action has the focus, which is why the
  // action is added to the table as well as the tool bar.
  copy->setShortcutContext(Qt::WidgetShortcut);
  table_->addAction(copy);
  tools->addAction(tr("Save..."), this, &TrafficView::Save);

  tools->addSeparator();
  tools->addWidget(BuildFilter());

  // Where the operator leaves the bar tells whether they have scrolled away from the newest row;
  // unless they have, a change of its range (new rows, a new size, another filter) keeps that
  // row in sight.
  QScrollBar* bar = table_->verticalScrollBar();
  // With a maximum of 120, moving the bar to 119 ends the following and returning it to 120
  // resumes it.
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { following_ = value >= bar->maximum(); });
  // A growing range leaves the bar's value alone and so emits no valueChanged; following_ still
  // tells where the bar stood before. At 120 of 120, a new maximum of 125 moves the bar to 125.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (following_) bar->setValue(maximum);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(table_);
}

QWidget* TrafficView::BuildFilter() {
  station_ = new QSpinBox;
  // One below the first station stands for all of them.
  station_->setRange(static_cast<int>(limits::kStationRange.low) - 1,
                     static_cast<int>(limits::kStationRange.high));
  // Shown in place of prefix and number while the box is at its minimum, which ApplyFilter takes
  // as no station filter.
  station_->setSpecialValueText(tr("all stations"));
  station_->setPrefix(tr("station "));
  work_ = new QComboBox;
  // This entry carries no data, and the invalid QVariant is how ApplyFilter tells it from a kind
  // of request.
  work_->addItem(tr("all requests"));
  work_->addItem(tr("cyclic reads"), static_cast<int>(rk27host::WorkKind::kCyclic));
  work_->addItem(tr("one-shot reads"), static_cast<int>(rk27host::WorkKind::kOnce));
  work_->addItem(tr("writes"), static_cast<int>(rk27host::WorkKind::kWrite));
  result_ = new QComboBox;
  result_->addItem(tr("all results"), static_cast<int>(ResultFilter::kAny));
  result_->addItem(tr("failures"), static_cast<int>(ResultFilter::kFailures));
  result_->addItem(tr("accepted"), static_cast<int>(ResultFilter::kAccepted));
  // Connected only once all three controls exist and are filled: the first item added to a combo
  // box changes its index, and ApplyFilter reads all three controls.
  connect(station_, QOverload<int>::of(&QSpinBox::valueChanged), this, &TrafficView::ApplyFilter);
  connect(work_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TrafficView::ApplyFilter);
  connect(result_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TrafficView::ApplyFilter);
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(tr("Show")));
  layout->addWidget(station_);
  layout->addWidget(work_);
  layout->addWidget(result_);
  return box;
}

// Starts from fresh criteria each time, so a control set back to its "all" entry leaves that
// criterion at its default instead of the last choice.
void TrafficView::ApplyFilter() {
  TrafficCriteria criteria;
  if (station_->value() != station_->minimum()) criteria.station = station_->value();
  if (work_->currentData().isValid()) {
    criteria.work = static_cast<rk27host::WorkKind>(work_->currentData().toInt());
  }
  // Unlike the request box, each entry here has data, the one for all results included, so no
  // validity check is needed.
  criteria.result = static_cast<ResultFilter>(result_->currentData().toInt());
  filter_->SetCriteria(criteria);
}

void TrafficView::Copy() {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    rows.push_back(SourceRow(index));
  }
  // The selection comes in no promised order; sorting makes a selection of 7, 3 and 5 ask for rows
  // 3, 5 and 7.
  std::sort(rows.begin(), rows.end());
  QApplication::clipboard()->setText(log_->Text(rows));
}

void TrafficView::Save() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save traffic"), QString(),
                                                    tr("Text files (*.txt);;All files (*)"));
  // The path is empty when the file dialog was cancelled.
  if (path.isEmpty()) return;
  QString error;
  emit Message(log_->Save(path, &error) ? tr("traffic saved to %1").arg(path) : error);
}

}  // namespace rk27panel
