// The window over a fake session: the value editor against the refreshes under it, the question
// before a write, and the banner while the line is down.
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "fake_sessions.h"
#include "panel_fixture.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/ui/line_banner.h"
#include "rk27panel/ui/main_window.h"
#include "rk27panel/ui/state_colours.h"

namespace rk27panel::test {
namespace {

constexpr int kSetpoint = 1;  // the writable f32 of PlantTags

QString Cell(const TagTableModel& table, int row, int column) {
  return table.data(table.index(row, column)).toString();
}

QMessageBox* Question() {
  return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

}  // namespace

class PanelWindowTest : public QObject, protected PanelFixture {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(OpenPanel(FakeSessions(
        &port_, [](std::vector<TagInfo> infos) { return infos.empty() ? PlantTags() : infos; })));
    QString error;
    QVERIFY(window_->Connect(ConnectionSettings{}, &error));
    port_->SetValue(kSetpoint, Good(QStringLiteral("20"), 20));
    QTRY_COMPARE(Cell(*session_->Tags(), kSetpoint, TagTableModel::kValue),
                 QStringLiteral("20 degC"));
  }

  void cleanup() {
    delete Question();
    ClosePanel();
  }

  // The PLC's value changes under the open editor: the refreshes show it in the table and leave
  // the typed text alone, and the question offers what was typed.
  void OpenEditorKeepsItsTextAcrossRefreshes_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("written") << true;
    QTest::newRow("cancelled") << false;
  }

  void OpenEditorKeepsItsTextAcrossRefreshes() {
    QFETCH(bool, confirm);
    QLineEdit* editor = OpenEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("20"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1.5"));
    port_->SetValue(kSetpoint, Good(QStringLiteral("0"), 0));
    QSignalSpy refreshed(session_.get(), &PanelSession::Refreshed);
    QTRY_COMPARE(Cell(*session_->Tags(), kSetpoint, TagTableModel::kValue),
                 QStringLiteral("0 degC"));
    QTRY_VERIFY(refreshed.count() >= 3);
    QCOMPARE(editor->text(), QStringLiteral("1.5"));

    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(Question() != nullptr);
    QMessageBox* question = Question();
    QCOMPARE(question->text(), QStringLiteral("Write Setpoint?"));
    QCOMPARE(question->informativeText(),
             QStringLiteral("Now: 0 degC\nNew: 1.5 degC\nRange: 0 to 100 degC"));
    QVERIFY(port_->Written().empty());  // nothing queued before the answer
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::Cancel));
    question->button(confirm ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    QTRY_VERIFY(Question() == nullptr);
    if (confirm) {
      QCOMPARE(port_->Written(), (std::vector<std::pair<int, double>>{{kSetpoint, 1.5}}));
      QCOMPARE(Cell(*session_->Tags(), kSetpoint, TagTableModel::kWrite),
               QStringLiteral("pending: 1.5 degC"));
    } else {
      QVERIFY(port_->Written().empty());
      QCOMPARE(Cell(*session_->Tags(), kSetpoint, TagTableModel::kWrite), QString());
    }
  }

  // Opened on 20 and left so while the PLC moved to 0: Enter writes nothing and asks nothing.
  void EnterOnAnUnchangedEditorWritesNothing() {
    QPointer<QLineEdit> editor = OpenEditor();
    QVERIFY(editor != nullptr);
    port_->SetValue(kSetpoint, Good(QStringLiteral("0"), 0));
    QTRY_COMPARE(Cell(*session_->Tags(), kSetpoint, TagTableModel::kValue),
                 QStringLiteral("0 degC"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(editor.isNull() || !editor->isVisible());
    QCoreApplication::processEvents();  // what the editor's commit queued
    QVERIFY(Question() == nullptr);
    QVERIFY(port_->Written().empty());
  }

  void BannerShowsWhileTheLineIsDown() {
    auto* banner = window_->findChild<LineBanner*>();
    QVERIFY(banner != nullptr);
    QVERIFY(!banner->isVisible());
    PortStats stats;
    stats.lineError = QStringLiteral("tcp://10.0.0.5:4001: connection refused");
    port_->SetStats(stats);
    QTRY_VERIFY(banner->isVisible());
    QVERIFY2(banner->text().contains(stats.lineError), qPrintable(banner->text()));
    port_->SetStats(PortStats{});
    QTRY_VERIFY(!banner->isVisible());
    QVERIFY(session_->Line()->Outages() == 1);
  }

  // Delete in the table (also in its context menu) removes the selected tag; the traffic stays.
  void DeleteRemovesTheSelectedTag() {
    QVERIFY(window_->Connect(WithTags({"A", "B", "C"}), &error_));
    TrafficEvent seen;
    seen.kind = TrafficKind::kLine;
    seen.time = QDateTime::currentDateTimeUtc();
    seen.text = QStringLiteral("seen");
    port_->AddTraffic(seen);
    QTRY_COMPARE(session_->Traffic()->rowCount(), 1);
    QTableView* view = window_->TagView();
    QVERIFY(Named(view->actions(), QStringLiteral("Remove tag")) != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    view->setFocus();
    view->selectRow(1);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(session_->Tags()->rowCount(), 2);
    QCOMPARE(session_->Tags()->InfoAt(1).name, QStringLiteral("C"));
    QVERIFY(session_->Traffic()->rowCount() >= 1);
    QCOMPARE(session_->Traffic()->data(session_->Traffic()->index(0, TrafficLog::kResult)),
             QVariant(QStringLiteral("seen")));
  }

  void MenusAndKeys() {
    QStringList menus;
    for (QAction* menu : window_->menuBar()->actions()) menus << menu->text().remove('&');
    QCOMPARE(menus, QStringList({"File", "Line", "Tags", "View", "Help"}));
    const QList<QAction*> actions = window_->findChildren<QAction*>();
    QCOMPARE(Named(actions, "Open tag file...")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(Named(actions, "Save tag file...")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(Named(actions, "Quit")->shortcut(), QKeySequence(QKeySequence::Quit));
    // Tab leaves the table for the next widget.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTableView* view = window_->TagView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Tab);
    QTRY_VERIFY(!view->hasFocus());
  }

  // The layout and the plotted tags come back in the next window.
  void LayoutComesBack() {
    constexpr int kWidth = 333;
    window_->TagView()->setColumnWidth(0, kWidth);
    session_->Trend()->Select({kSetpoint}, *session_->Tags());
    window_->SaveLayout();
    window_.reset();
    session_->Close();
    session_->Trend()->Select({}, *session_->Tags());
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    QCOMPARE(window_->TagView()->columnWidth(0), kWidth);
    QVERIFY(window_->Connect(ConnectionSettings{}, &error_));
    QCOMPARE(session_->Trend()->Series().size(), size_t{1});
    QCOMPARE(session_->Trend()->Series()[0].tag, kSetpoint);
  }

  // A tag's active alarm marks its row in the table, loud until acknowledged and quiet after,
  // and its name and value name the condition; once cleared the row is plain again.
  void AnAlarmMarksItsTagsRow() {
    QVERIFY(window_->Connect(WithTagFile({QStringLiteral(
                                 R"({"name": "Level", "address": "D1", "alarm": {"high": 90}})")}),
                             &error_));
    const QAbstractItemModel* shown = window_->TagView()->model();
    const QModelIndex name = shown->index(0, TagTableModel::kName);
    const QModelIndex value = shown->index(0, TagTableModel::kValue);
    auto background = [&shown](const QModelIndex& cell) {
      return shown->data(cell, Qt::BackgroundRole).value<QBrush>().color();
    };
    port_->SetValue(0, Good(QStringLiteral("95"), 95));
    QTRY_COMPARE(background(name), AlarmBackground(AlarmMark::kRaised));
    QCOMPARE(background(value), AlarmBackground(AlarmMark::kRaised));
    QVERIFY(shown->data(value, Qt::ToolTipRole).toString().contains(QStringLiteral("above 90")));

    session_->Alarms()->Acknowledge(0, QDateTime::currentDateTimeUtc());
    QCOMPARE(background(value), AlarmBackground(AlarmMark::kAcknowledged));
    QVERIFY(shown->data(name, Qt::ToolTipRole).toString().contains(QStringLiteral("acknowledged")));

    port_->SetValue(0, Good(QStringLiteral("50"), 50));
    QTRY_VERIFY(!shown->data(value, Qt::BackgroundRole).isValid());
    QVERIFY(!shown->data(value, Qt::ToolTipRole).isValid());
  }

  // On a dark palette the state colours are shades that stay readable on its base, and the
  // alarms' backgrounds keep its text readable, the acknowledged one nearer the base.
  void StateColoursFollowTheTheme_data() {
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(0xe0, 0xe0, 0xe0);
  }
  void StateColoursFollowTheTheme() {
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Base, base);
    QApplication::setPalette(palette);
    constexpr int kReadable = 60;  // lightness apart, on QColor's scale of 255
    for (CellState state : {CellState::kGood, CellState::kStale, CellState::kFailed,
                            CellState::kOutgoing, CellState::kIdle}) {
      const int apart = std::abs(StateColour(state).lightness() - base.lightness());
      QVERIFY2(apart >= kReadable, qPrintable(QString::number(static_cast<int>(state))));
    }
    auto fromBase = [&base](AlarmMark mark) {
      return std::abs(AlarmBackground(mark).lightness() - base.lightness());
    };
    for (AlarmMark mark : {AlarmMark::kRaised, AlarmMark::kAcknowledged}) {
      QVERIFY(std::abs(AlarmBackground(mark).lightness() - text.lightness()) >= kReadable);
    }
    QVERIFY(fromBase(AlarmMark::kAcknowledged) < fromBase(AlarmMark::kRaised));
    QApplication::setPalette(before);
  }

 private:
  static QAction* Named(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions) {
      if (action->text().remove('&') == text) return action;
    }
    return nullptr;
  }

  // A connection whose tag file holds tags of these names.
  ConnectionSettings WithTags(const QStringList& names) {
    QStringList tags;
    for (const QString& name : names) {
      tags << QStringLiteral(R"({"name": "%1", "address": "D1"})").arg(name);
    }
    return WithTagFile(tags);
  }

  // A connection whose tag file holds these tags, each as its JSON object.
  ConnectionSettings WithTagFile(const QStringList& tags) {
    const QString path = dir_.filePath(QStringLiteral("tags.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QStringLiteral(R"({"tags": [%1]})").arg(tags.join(',')).toUtf8());
    }
    ConnectionSettings settings;
    settings.tagsFile = path;
    return settings;
  }

  QLineEdit* OpenEditor() {
    QTableView* view = window_->TagView();
    const QModelIndex cell = view->model()->index(kSetpoint, TagTableModel::kValue);
    view->setCurrentIndex(cell);
    view->edit(cell);
    return view->viewport()->findChild<QLineEdit*>();
  }

  FakeSessionPort* port_ = nullptr;
  QString error_;
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelWindowTest)
#include "panel_window_test.moc"
