// The main window: wires the views to the panel's models and the actions to the session. It
// holds no state of its own beyond the widgets.
#ifndef RK27PANEL_UI_MAIN_WINDOW_H
#define RK27PANEL_UI_MAIN_WINDOW_H

#include <QMainWindow>
#include <QSettings>
#include <functional>

#include "rk27panel/model/panel_session.h"

class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTableView;

namespace rk27panel {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `settings` keeps the last connection; both outlive the window.
  MainWindow(PanelSession* session, QSettings* settings, QWidget* parent = nullptr);

  // Connects without a dialog; false with the error, which the status bar shows as well. A
  // connection the operator chose (`remember`) is remembered once it works.
  bool Connect(const ConnectionSettings& settings, QString* error, bool remember = false);
  // Asks for the connection in the dialog, starting from the remembered one, or from `start`.
  void ShowConnectionDialog();
  void AskConnection(const ConnectionSettings& start);

  QTableView* TagView() const { return tagView_; }
  // Shows the tab below the tags named "traffic", "statistics", "trend" or "alarms"; false for
  // any other name.
  bool ShowTab(const QString& name);

  // The window's place and size, the splitter, the tag table's columns and the plotted tags, for
  // the next run; the constructor takes them back.
  void SaveLayout();

 protected:
  // While a write is pending, asks first (EndSession).
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildTagTable();
  // One tab for all the tags and one per group, keeping the group shown while it is there.
  void ShowGroups();
  void BuildActions();
  void RestoreLayout();
  void OpenTagFile();
  void SaveTagFile();
  void AddTag();
  void RemoveSelectedTags();
  void ShowAbout();
  void ReadSelectedOnce();
  // Checks a value typed in the table and asks the operator to confirm the write.
  void AskWrite(int row, const QString& typed);
  void PlotSelected();
  // The formats the first selected tag takes, the one it is shown in checked.
  void ListFormats(QMenu* menu);
  // Shows the selected tags that take it in `format`, and keeps it for them.
  void ShowSelectedAs(const DisplayFormat& format);
  // The formats kept for the tags of the session just opened.
  void RestoreFormats();
  std::vector<int> SelectedTags() const;
  void ShowMessage(const QString& message);
  // Runs `end`, which ends the session, at once; while a write is pending, only once the operator
  // chooses `anyway` in the question titled `title` (Cancel the default), as its result is lost.
  void EndSession(const QString& title, const QString& anyway, const std::function<void()>& end);

  PanelSession* session_;
  QSettings* settings_;
  QTableView* tagView_ = nullptr;
  QTabBar* groups_ = nullptr;
  class TagGroupFilter* groupFilter_ = nullptr;
  QString chosenGroup_;  // by the operator, shown again whenever the tags have it
  QSplitter* split_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  class TrafficView* traffic_ = nullptr;
  class TrendView* trend_ = nullptr;
  QLabel* line_ = nullptr;
  // Plotted in the last run, plotted again once a session has them.
  QStringList plotAgain_;
  bool closeAnyway_ = false;  // the operator chose to close with a write pending
};

}  // namespace rk27panel

#endif
