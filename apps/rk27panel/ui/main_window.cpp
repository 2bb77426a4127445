#include "rk27panel/ui/main_window.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rk27panel/ui/compact_rows.h"
#include "rk27panel/ui/connection_dialog.h"
#include "rk27panel/ui/line_banner.h"
#include "rk27panel/ui/state_colours.h"
#include "rk27panel/ui/tag_dialog.h"
#include "rk27panel/ui/traffic_view.h"
#include "rk27panel/ui/trend_view.h"
#include "rk27panel/ui/value_delegate.h"
#include "rk27panel/ui/write_confirmation.h"

namespace rk27panel {
namespace {

constexpr int kStatusMessageMs = 8000;
constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 720;
// Typical entries of the tag table's columns; the last column stretches.
const QStringList kTagColumnSamples = {
    QStringLiteral("Compressor2Run"), QStringLiteral("1/D200:2@f32"),
    QStringLiteral("-1234.567 degC"), QStringLiteral("given up: no reply (41)"),
    QStringLiteral("00:00:00.000")};

}  // namespace

MainWindow::MainWindow(PanelSession* session, QSettings* settings, QWidget* parent)
    : QMainWindow(parent), session_(session), settings_(settings) {
  setWindowTitle(tr("rk27panel"));
  resize(kInitialWidth, kInitialHeight);

  auto* statistics = new QTableView;
  statistics->setModel(session_->Statistics());
  CompactRows(statistics);
  statistics->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* traffic = new TrafficView(session_->Traffic());
  auto* trend = new TrendView(session_->Trend());
  connect(traffic, &TrafficView::Message, this, &MainWindow::ShowMessage);
  connect(trend, &TrendView::Message, this, &MainWindow::ShowMessage);
  connect(trend, &TrendView::PlotSelected, this, &MainWindow::PlotSelected);

  auto* tabs = new QTabWidget;
  tabs->addTab(traffic, tr("Traffic"));
  tabs->addTab(statistics, tr("Statistics"));
  tabs->addTab(trend, tr("Trend"));

  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(BuildTagTable());
  split->addWidget(tabs);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new LineBanner(session_->Line()));
  layout->addWidget(split);
  setCentralWidget(central);

  line_ = new QLabel;
  statusBar()->addPermanentWidget(line_);
  auto showLine = [this] { line_->setText(session_->Description()); };
  showLine();
  connect(session_, &PanelSession::Opened, this, showLine);
  connect(session_, &PanelSession::Closed, this, showLine);
  connect(session_->Tags(), &TagTableModel::WriteRefused, this, &MainWindow::ShowMessage);
  BuildActions();
}

QWidget* MainWindow::BuildTagTable() {
  tagView_ = new QTableView;
  tagView_->setModel(new StateColours(session_->Tags(), this));
  tagView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tagView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  auto* values = new ValueDelegate(tagView_);
  tagView_->setItemDelegateForColumn(TagTableModel::kValue, values);
  // Queued: the question opens once the editor has closed.
  connect(values, &ValueDelegate::WriteAsked, this, &MainWindow::AskWrite, Qt::QueuedConnection);
  tagView_->setWordWrap(false);
  CompactRows(tagView_);
  tagView_->horizontalHeader()->setStretchLastSection(true);
  SizeColumns(tagView_, kTagColumnSamples);
  return tagView_;
}

void MainWindow::BuildActions() {
  QToolBar* tools = addToolBar(tr("Panel"));
  tools->setObjectName(QStringLiteral("panelTools"));
  tools->addAction(tr("Connect..."), this, &MainWindow::ShowConnectionDialog);
  QAction* disconnect = tools->addAction(tr("Disconnect"), session_, &PanelSession::Close);
  tools->addSeparator();
  tools->addAction(tr("Open tag file..."), this, &MainWindow::OpenTagFile);
  QAction* add = tools->addAction(tr("Add tag..."), this, &MainWindow::AddTag);
  QAction* once = tools->addAction(tr("Read once"), this, &MainWindow::ReadSelectedOnce);
  QAction* plot = tools->addAction(tr("Plot"), this, &MainWindow::PlotSelected);
  const QList<QAction*> needLine = {disconnect, add, once, plot};
  auto enable = [needLine](bool open) {
    for (QAction* action : needLine) action->setEnabled(open);
  };
  enable(session_->IsOpen());
  connect(session_, &PanelSession::Opened, this, [enable] { enable(true); });
  connect(session_, &PanelSession::Closed, this, [enable] { enable(false); });
}

bool MainWindow::Connect(const ConnectionSettings& settings, QString* error, bool remember) {
  if (session_->Open(settings, error)) {
    if (remember) settings.Save(*settings_);
    return true;
  }
  ShowMessage(*error);
  return false;
}

void MainWindow::ShowConnectionDialog() {
  AskConnection(ConnectionSettings::Load(*settings_));
}

void MainWindow::AskConnection(const ConnectionSettings& start) {
  ConnectionDialog dialog(start, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!Connect(dialog.Settings(), &error, true)) QMessageBox::warning(this, tr("Connect"), error);
}

void MainWindow::OpenTagFile() {
  ConnectionSettings settings =
      session_->IsOpen() ? session_->Settings() : ConnectionSettings::Load(*settings_);
  const QString path = QFileDialog::getOpenFileName(this, tr("Tag file"), settings.tagsFile,
                                                    tr("Tag files (*.json);;All files (*)"));
  if (path.isEmpty()) return;
  settings.tagsFile = path;
  QString error;
  if (!Connect(settings, &error, true)) QMessageBox::warning(this, tr("Tag file"), error);
}

void MainWindow::AddTag() {
  TagDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!session_->AddTag(dialog.Tag(), &error)) {
    ShowMessage(error);
    QMessageBox::warning(this, tr("Add tag"), error);
  }
}

void MainWindow::ReadSelectedOnce() {
  for (int tag : SelectedTags()) {
    QString reason;
    if (!session_->ReadOnce(tag, &reason)) {
      ShowMessage(session_->Tags()->InfoAt(tag).name + ": " + reason);
    }
  }
}

void MainWindow::AskWrite(int row, const QString& typed) {
  WriteProposal proposal;
  if (session_->Tags()->ProposeWrite(row, typed, &proposal)) {
    ConfirmWrite(proposal, session_->Tags(), this);
  }
}

void MainWindow::PlotSelected() {
  session_->Trend()->Select(SelectedTags(), *session_->Tags());
}

std::vector<int> MainWindow::SelectedTags() const {
  std::vector<int> tags;
  for (const QModelIndex& index : tagView_->selectionModel()->selectedRows()) {
    tags.push_back(index.row());
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

void MainWindow::ShowMessage(const QString& message) {
  statusBar()->showMessage(message, kStatusMessageMs);
}

}  // namespace rk27panel
