/*
 * Builds the operator's window around one session: the tag table above the tabbed views, with the
 * menus and toolbar that act on them. The constructor makes the views first, then BuildActions,
 * which puts actions on them, and last RestoreLayout, which needs the toolbar and the table header
 * in place. Actions turn the table's selection into rows of the session's tag model through
 * SelectedTags and hand them to the session or its models, and refusals end in the status bar or a
 * message box. The session's Opened and Closed signals refresh the group tabs, the line's
 * description and the enabled actions.
 */
#include "rk27panel/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rk27panel/model/panel_options.h"
#include "rk27panel/model/panel_text.h"
#include "rk27panel/model/tag_alarm_marks.h"
#include "rk27panel/model/tag_groups.h"
#include "rk27panel/ui/alarm_view.h"
#include "rk27panel/ui/compact_rows.h"
#include "rk27panel/ui/connection_dialog.h"
#include "rk27panel/ui/copy_rows.h"
#include "rk27panel/ui/full_text_delegate.h"
#include "rk27panel/ui/line_banner.h"
#include "rk27panel/ui/source_row.h"
#include "rk27panel/ui/state_colours.h"
#include "rk27panel/ui/tag_dialog.h"
#include "rk27panel/ui/traffic_view.h"
#include "rk27panel/ui/trend_view.h"
#include "rk27panel/ui/value_delegate.h"
#include "rk27panel/ui/write_confirmation.h"

namespace rk27panel {
namespace {

constexpr int kStatusMessageMs = 8000;
// Where the layout is remembered, beside the connection.
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kStateKey = QStringLiteral("window/state");
const QString kSplitKey = QStringLiteral("window/split");
const QString kColumnsKey = QStringLiteral("window/tagColumns");
const QString kPlottedKey = QStringLiteral("window/plotted");
// Each tag's display format, under its name.
const QString kFormatsGroup = QStringLiteral("formats/");
// The size of a first run; a geometry kept by SaveLayout replaces it.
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
  // A view does not own its delegate, so the delegate gets the view as its parent and is deleted
  // with it.
  statistics->setItemDelegate(new FullTextDelegate(statistics));
  statistics->setSelectionBehavior(QAbstractItemView::SelectRows);
  AddCopyRows(statistics);
  CompactRows(statistics);
  statistics->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  traffic_ = new TrafficView(session_->Traffic());
  trend_ = new TrendView(session_->Trend());
  connect(traffic_, &TrafficView::Message, this, &MainWindow::ShowMessage);
  connect(trend_, &TrendView::Message, this, &MainWindow::ShowMessage);
  connect(trend_, &TrendView::PlotSelected, this, &MainWindow::PlotSelected);
  // The tag file names the plant whose trend is exported.
  connect(session_, &PanelSession::Opened, trend_, [this] {
    // completeBaseName drops only the last suffix: "north.hall.json" gives "north.hall".
    trend_->SetPlant(QFileInfo(session_->Settings().tagsFile).completeBaseName());
  });

  tabs_ = new QTabWidget;
  // The pages' names, which --tab takes, stay English in every language.
  traffic_->setObjectName(QStringLiteral("traffic"));
  tabs_->addTab(traffic_, tr("Traffic"));
  auto* statisticsPage = new QWidget;
  auto* statisticsTools = new QToolBar;
  statisticsTools->addAction(tr("Reset"), session_, &PanelSession::ResetStatistics);
  auto* statisticsLayout = new QVBoxLayout(statisticsPage);
  statisticsLayout->setContentsMargins(0, 0, 0, 0);
  statisticsLayout->addWidget(statisticsTools);
  statisticsLayout->addWidget(statistics);
  statisticsPage->setObjectName(QStringLiteral("statistics"));
  tabs_->addTab(statisticsPage, tr("Statistics"));
  trend_->setObjectName(QStringLiteral("trend"));
  tabs_->addTab(trend_, tr("Trend"));
  auto* alarms = new AlarmView(session_->Alarms());
  alarms->setObjectName(QStringLiteral("alarms"));
  tabs_->addTab(alarms, tr("Alarms"));

  split_ = new QSplitter(Qt::Vertical);
  auto* split = split_;
  split->addWidget(BuildTagTable());
  split->addWidget(tabs_);
  // Only a starting share between tags and tabs: RestoreLayout puts back the splitter's kept state
  // when there is one.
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
  statusBar()->addPermanentWidget(new AlarmCount(session_->Alarms()));
  statusBar()->addPermanentWidget(line_);
  // Shared by both signals and run once directly, so that the label has its text before the
  // session next opens or closes.
  auto showLine = [this] { line_->setText(session_->Description()); };
  showLine();
  connect(session_, &PanelSession::Opened, this, showLine);
  connect(session_, &PanelSession::Closed, this, showLine);
  connect(session_->Tags(), &TagTableModel::WriteRefused, this, &MainWindow::ShowMessage);
  // The order matters: restoreState finds toolbars by object name, so the one BuildActions makes
  // must exist before the layout is restored.
  BuildActions();
  RestoreLayout();
}

// On a first run the keys are missing and give empty byte arrays, which the restore functions
// refuse, so the sizes set while building stay.
void MainWindow::RestoreLayout() {
  restoreGeometry(settings_->value(kGeometryKey).toByteArray());
  restoreState(settings_->value(kStateKey).toByteArray());
  split_->restoreState(settings_->value(kSplitKey).toByteArray());
  tagView_->horizontalHeader()->restoreState(settings_->value(kColumnsKey).toByteArray());
  plotAgain_ = settings_->value(kPlottedKey).toStringList();
  // Plotting waits for a session because the series are found by tag name among its tags. A trend
  // that already has series is left alone, so what the operator plots is not replaced when another
  // session opens. The list is not cleared after use, so it serves again at a later opening that
  // finds the trend empty.
  connect(session_, &PanelSession::Opened, this, [this] {
    if (plotAgain_.isEmpty() || !session_->Trend()->Series().empty()) return;
    session_->Trend()->SelectNamed(plotAgain_, *session_->Tags());
  });
}

// Closing with a write pending takes two passes. The first refuses the event and leaves the
// question to EndSession, whose answer comes after this method has returned. If the operator
// agrees, closeAnyway_ is set and close() sends a second event, which is accepted although the
// write may still be pending. Without the flag the question would come up again.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeAnyway_ || session_->PendingWrites().isEmpty()) {
    event->accept();
    return;
  }
  event->ignore();
  EndSession(tr("Quit"), tr("Quit anyway"), [this] {
    closeAnyway_ = true;
    close();
  });
}

// The question does not block: open() returns at once and `end` runs later from the finished
// signal. The lambda therefore holds its own copy of `end`, and whatever `end` captures must still
// be valid then. Callers must not assume that the session has ended when this returns.
void MainWindow::EndSession(const QString& title, const QString& anyway,
                            const std::function<void()>& end) {
  const QStringList pending = session_->PendingWrites();
  if (pending.isEmpty()) {
    end();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, title,
                              tr("A write is pending: %1.").arg(pending.join(QStringLiteral(", "))),
                              QMessageBox::Cancel, this);
  box->setInformativeText(
      tr("Ending the session now loses the write's result: it may not be sent, or not be "
         "confirmed."));
  QPushButton* go = box->addButton(anyway, QMessageBox::DestructiveRole);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The clicked button is compared, as a button added with its own text has no standard code to
  // test in the result. Cancel or Escape runs nothing and the session goes on.
  connect(box, &QMessageBox::finished, this, [box, go, end] {
    if (box->clickedButton() == go) end();
  });
  box->open();
}

// Compares the pages' object names, case included, not the translated titles. With no match the
// current tab stays.
bool MainWindow::ShowTab(const QString& name) {
  for (int i = 0; i < tabs_->count(); ++i) {
    if (tabs_->widget(i)->objectName() != name) continue;
    tabs_->setCurrentIndex(i);
    return true;
  }
  return false;
}

// Plotted tags are kept by name rather than by row, since rows can differ in the next run. With
// nothing plotted an empty list is stored, which replaces the earlier one.
void MainWindow::SaveLayout() {
  settings_->setValue(kGeometryKey, saveGeometry());
  settings_->setValue(kStateKey, saveState());
  settings_->setValue(kSplitKey, split_->saveState());
  settings_->setValue(kColumnsKey, tagView_->horizontalHeader()->saveState());
  QStringList plotted;
  for (const TrendSeries& series : session_->Trend()->Series()) plotted << series.name;
  settings_->setValue(kPlottedKey, plotted);
}

// Puts the group filter over the session's tags, the alarm marks over the filter and the colours
// on top. A row number in the view is therefore not a row of the session's model; SelectedTags
// maps it back. Sets tagView_, groups_ and groupFilter_, which the rest of the window relies on.
QWidget* MainWindow::BuildTagTable() {
  groupFilter_ = new TagGroupFilter(session_->Tags(), this);
  groups_ = new QTabBar;
  groups_->setObjectName(QStringLiteral("tagGroups"));
  groups_->setDocumentMode(true);
  groups_->setExpanding(false);
  // Reached by the operator's choice, as ShowGroups blocks the bar's signals while it rebuilds the
  // tabs. The group comes from the tab's data, which is empty for "All", and not from its title,
  // which is translated.
  connect(groups_, &QTabBar::currentChanged, this, [this](int tab) {
    chosenGroup_ = tab < 0 ? QString() : groups_->tabData(tab).toString();
    groupFilter_->SetGroup(chosenGroup_);
  });
  connect(session_, &PanelSession::Opened, this, &MainWindow::ShowGroups);
  connect(session_, &PanelSession::Closed, this, &MainWindow::ShowGroups);
  ShowGroups();
  tagView_ = new QTableView;
  auto* marked = new TagAlarmMarks(session_->Tags(), session_->Alarms(), groupFilter_, this);
  tagView_->setModel(new StateColours(marked, this));
  tagView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tagView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  tagView_->setItemDelegate(new FullTextDelegate(tagView_));
  auto* values = new ValueDelegate(tagView_);
  tagView_->setItemDelegateForColumn(TagTableModel::kValue, values);
  // Queued: the question opens once the editor has closed.
  connect(values, &ValueDelegate::WriteAsked, this, &MainWindow::AskWrite, Qt::QueuedConnection);
  tagView_->setWordWrap(false);
  // Tab moves on to the next widget; the arrows move within the table.
  tagView_->setTabKeyNavigation(false);
  // The menu is made of the view's own actions, which BuildActions adds.
  tagView_->setContextMenuPolicy(Qt::ActionsContextMenu);
  CompactRows(tagView_);
  tagView_->horizontalHeader()->setStretchLastSection(true);
  SizeColumns(tagView_, kTagColumnSamples);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(groups_);
  layout->addWidget(tagView_);
  return page;
}

void MainWindow::ShowGroups() {
  const QStringList groups = TagGroups(*session_->Tags());
  // Removing and adding tabs changes the current one, and the signal would overwrite chosenGroup_
  // with whichever tab came up in between, losing the operator's choice.
  const QSignalBlocker quiet(groups_);
  while (groups_->count() > 0) groups_->removeTab(0);
  groups_->setTabData(groups_->addTab(tr("All")), QString());
  for (const QString& group : groups) groups_->setTabData(groups_->addTab(group), group);
  // Tab 0 is "All", so a group's tab is one past its place in the list. With groups Boiler and
  // Pump, Pump is at 1 and gets tab 2; a group not found gives -1 and so tab 0. chosenGroup_
  // itself is kept, so the group comes back when its tags do.
  const int again = groups.indexOf(chosenGroup_) + 1;  // "All" while the group has no tags
  groups_->setCurrentIndex(again);
  // Set by hand, because the blocked signal does not reach the filter.
  groupFilter_->SetGroup(groups_->tabData(again).toString());
  groups_->setVisible(!groups.isEmpty());
}

// Needs the tag table, the tabs and the traffic and trend views, so it runs after they are made.
void MainWindow::BuildActions() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* open = file->addAction(tr("&Open tag file..."), this, &MainWindow::OpenTagFile);
  open->setShortcut(QKeySequence::Open);
  QAction* save = file->addAction(tr("&Save tag file..."), this, &MainWindow::SaveTagFile);
  save->setShortcut(QKeySequence::Save);
  file->addSeparator();
  file->addAction(tr("Export &traffic..."), traffic_, &TrafficView::Save);
  file->addAction(tr("Export t&rend..."), trend_, &TrendView::Export);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  QMenu* lineMenu = menuBar()->addMenu(tr("&Line"));
  QAction* connectLine =
      lineMenu->addAction(tr("&Connect..."), this, &MainWindow::ShowConnectionDialog);
  // Goes through EndSession, as quitting does, so that a pending write is asked about before the
  // line is closed.
  QAction* disconnect = lineMenu->addAction(tr("&Disconnect"), this, [this] {
    EndSession(tr("Disconnect"), tr("Disconnect anyway"), [this] { session_->Close(); });
  });
  QAction* once = lineMenu->addAction(tr("Read once"), this, &MainWindow::ReadSelectedOnce);
  once->setShortcut(QKeySequence::Refresh);

  QMenu* tagMenu = menuBar()->addMenu(tr("&Tags"));
  QAction* add = tagMenu->addAction(tr("Add tag..."), this, &MainWindow::AddTag);
  QAction* remove = tagMenu->addAction(tr("Remove tag"), this, &MainWindow::RemoveSelectedTags);
  remove->setShortcut(QKeySequence::Delete);
  // Only while the table itself has the focus, so that Delete in an editor stays the editor's.
  remove->setShortcutContext(Qt::WidgetShortcut);
  QAction* plot = tagMenu->addAction(tr("Plot"), this, &MainWindow::PlotSelected);
  auto* formats = new QMenu(tr("&Display as"), this);
  formats->setObjectName(QStringLiteral("displayAs"));
  // Filled each time it opens, because the formats on offer depend on the tag selected at that
  // moment.
  connect(formats, &QMenu::aboutToShow, this, [this, formats] { ListFormats(formats); });
  // Being on the view puts these in its context menu, and also gives Remove's widget shortcut the
  // table as the widget whose focus counts.
  tagView_->addActions({once, plot, remove, formats->menuAction()});
  AddCopyRows(tagView_);
  connect(session_, &PanelSession::Opened, this, &MainWindow::RestoreFormats);

  QToolBar* tools = addToolBar(tr("Panel"));
  tools->setObjectName(QStringLiteral("panelTools"));
  tools->addActions({connectLine, disconnect});
  tools->addSeparator();
  tools->addActions({open, add, once, plot});

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tools->toggleViewAction());
  view->addMenu(formats);
  view->addSeparator();
  for (int i = 0; i < tabs_->count(); ++i) {
    QAction* show =
        view->addAction(tabs_->tabText(i), tabs_, [this, i] { tabs_->setCurrentIndex(i); });
    // The key codes of the digits follow one another, so tab 0 gets Alt+1 and tab 3 gets Alt+4.
    // This holds for up to nine tabs; a tenth would run past the digit 9.
    show->setShortcut(QKeySequence(Qt::ALT + Qt::Key_1 + i));
  }

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&About rk27panel"), this, &MainWindow::ShowAbout);

  // Connect, Open and Quit are left out, since they must work without a session. The lambda below
  // copies the list, so it stays valid after this method returns.
  const QList<QAction*> needLine = {disconnect,           add, remove, once, plot, save,
                                    formats->menuAction()};
  auto enable = [needLine](bool running) {
    for (QAction* action : needLine) action->setEnabled(running);
  };
  // Sets the state the actions start in; the two signals keep it up to date afterwards.
  enable(session_->IsOpen());
  connect(session_, &PanelSession::Opened, this, [enable] { enable(true); });
  connect(session_, &PanelSession::Closed, this, [enable] { enable(false); });
}

// Settings are saved only after the session has opened, so a failed attempt does not displace the
// remembered connection. `error` is read on failure and must not be null.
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

// Cancelling changes nothing. A failed attempt is told in the status bar by Connect and in a box
// here; the dialog is not shown again.
void MainWindow::AskConnection(const ConnectionSettings& start) {
  ConnectionDialog dialog(start, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!Connect(dialog.Settings(), &error, true)) QMessageBox::warning(this, tr("Connect"), error);
}

void MainWindow::OpenTagFile() {
  // An open session's own settings come first, so that the new tag file is read over the line in
  // use, even where that connection was never remembered.
  ConnectionSettings settings =
      session_->IsOpen() ? session_->Settings() : ConnectionSettings::Load(*settings_);
  const QString path = QFileDialog::getOpenFileName(this, tr("Tag file"), settings.tagsFile,
                                                    tr("Tag files (*.json);;All files (*)"));
  if (path.isEmpty()) return;
  settings.tagsFile = path;
  // Without a line the operator says which one first.
  if (!session_->IsOpen()) {
    AskConnection(settings);
    return;
  }
  QString error;
  if (!Connect(settings, &error, true)) QMessageBox::warning(this, tr("Tag file"), error);
}

void MainWindow::SaveTagFile() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Save tag file"), session_->Settings().tagsFile,
                                   tr("Tag files (*.json);;All files (*)"));
  if (path.isEmpty()) return;
  QString error;
  // Success and failure share the status bar; no box opens for either.
  ShowMessage(session_->SaveTags(path, &error) ? tr("tags saved to %1").arg(path) : error);
}

void MainWindow::RemoveSelectedTags() {
  std::vector<int> tags = SelectedTags();
  // From the last, so that the rows still to go keep their numbers.
  for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
    QString error;
    // The first refusal stops the loop without undoing anything: with rows 2, 5 and 7 selected and
    // 5 refused, 7 is gone while 2 and 5 stay.
    if (!session_->RemoveTag(*it, &error)) {
      ShowMessage(error);
      return;
    }
  }
}

void MainWindow::ShowAbout() {
  QMessageBox::about(
      this, tr("About rk27panel"),
      tr("%1\nOperator panel for the RK27 series PLCs.").arg(PanelVersionText().trimmed()));
}

void MainWindow::AddTag() {
  // Takes the filter's group rather than chosenGroup_: the two differ while the chosen group has
  // no tags and "All" is shown in its place.
  TagDialog dialog(groupFilter_->Group(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!session_->AddTag(dialog.Tag(), &error)) {
    ShowMessage(error);
    QMessageBox::warning(this, tr("Add tag"), error);
  }
}

void MainWindow::ReadSelectedOnce() {
  // Unlike removal, a refusal does not stop the others. Each message replaces the one before, so
  // after several refusals the last one stays in view.
  for (int tag : SelectedTags()) {
    QString reason;
    if (!session_->ReadOnce(tag, &reason)) {
      ShowMessage(AboutTag(session_->Tags()->InfoAt(tag).name, reason));
    }
  }
}

// The row goes to the tag model unmapped, so it must already be a row of that model and not of the
// view. Without a proposal no question is asked.
void MainWindow::AskWrite(int row, const QString& typed) {
  WriteProposal proposal;
  if (session_->Tags()->ProposeWrite(row, typed, &proposal)) {
    ConfirmWrite(proposal, session_->Tags(), this);
  }
}

// Serves both the Plot action and the trend view's signal of the same name; either way the
// selection is the tag table's.
void MainWindow::PlotSelected() {
  session_->Trend()->Select(SelectedTags(), *session_->Tags());
}

// The selected tag with the lowest row decides both the list and the check mark, even when other
// selected tags are shown differently or take other formats. Clearing the menu also deletes the
// actions it made last time.
void MainWindow::ListFormats(QMenu* menu) {
  menu->clear();
  const std::vector<int> tags = SelectedTags();
  if (tags.empty()) {
    menu->addAction(tr("(select a tag)"))->setEnabled(false);
    return;
  }
  const TagTableModel& table = *session_->Tags();
  const DisplayFormat shown = table.FormatAt(tags.front());
  for (const DisplayFormat& format : FormatsFor(table.InfoAt(tags.front()))) {
    // The format is captured by value, as the loop's reference is gone by the time the action is
    // triggered.
    QAction* action =
        menu->addAction(format.Name(), this, [this, format] { ShowSelectedAs(format); });
    action->setCheckable(true);
    action->setChecked(format == shown);
  }
}

// A selected tag that refuses the format is skipped, and what was kept for it stays as it was.
void MainWindow::ShowSelectedAs(const DisplayFormat& format) {
  TagTableModel* table = session_->Tags();
  for (int tag : SelectedTags()) {
    if (!table->SetFormat(tag, format)) continue;
    const QString key = kFormatsGroup + table->InfoAt(tag).name;
    // The default format is kept as no entry at all, so a tag set back to it leaves nothing behind
    // in the settings.
    if (format == DisplayFormat{}) {
      settings_->remove(key);
    } else {
      settings_->setValue(key, format.Key());
    }
  }
}

// Goes over the session's own rows, so tags outside the group shown get their formats too. Entries
// are found by tag name, so the order of tags in the file does not matter.
void MainWindow::RestoreFormats() {
  TagTableModel* table = session_->Tags();
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString key = settings_->value(kFormatsGroup + table->InfoAt(row).name).toString();
    // A kept format the tag no longer takes (its type changed) is left for another tag file.
    if (const std::optional<DisplayFormat> format = DisplayFormat::FromKey(key)) {
      table->SetFormat(row, *format);
    }
  }
}

// Maps each selected row through the proxies to the session's model. If the filter shows session
// rows 4 and 9 as 0 and 1, selecting both gives 4 and 9. The result is sorted because the
// selection model promises no order, while RemoveSelectedTags walks it backwards and ListFormats
// takes its front as the first tag.
std::vector<int> MainWindow::SelectedTags() const {
  std::vector<int> tags;
  for (const QModelIndex& index : tagView_->selectionModel()->selectedRows()) {
    tags.push_back(SourceRow(index));
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

// A newer message replaces the one shown, which otherwise goes after eight seconds. The alarm
// count and the line's description are permanent widgets and stay visible beside it.
void MainWindow::ShowMessage(const QString& message) {
  statusBar()->showMessage(message, kStatusMessageMs);
}

}  // namespace rk27panel
