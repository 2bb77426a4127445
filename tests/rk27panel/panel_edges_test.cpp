// What an operator meets at the edges of the window: which tags Add tag offers to write, tooltips
// on cells cut short, Ctrl+C on selected rows, the question before closing on a pending write,
// the read plan's rows in the statistics, and the status bar's messages.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "rk27panel/link/host_session_link.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/ui/main_window.h"
#include "rk27panel/ui/tag_dialog.h"
#include "rk27panel/ui/traffic_view.h"

namespace rk27panel::test {
namespace {

constexpr int kLevel = 0;     // the read-only level of PlantTags
constexpr int kSetpoint = 1;  // its writable f32
constexpr int kPump = 2;      // its writable bit

QMessageBox* Question() {
  return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QStringList Rows(const StatisticsModel& model) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    rows << model.data(model.index(row, 0)).toString() + '=' +
                model.data(model.index(row, 1)).toString();
  }
  return rows;
}

}  // namespace

class PanelEdgesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("panel.ini")),
                                            QSettings::IniFormat);
    session_ = std::make_unique<PanelSession>(
        [this](const ConnectionSettings&, const std::vector<TagSpec>&, QString*) {
          auto port = std::make_unique<FakeSessionPort>(PlantTags());
          port_ = port.get();
          return std::unique_ptr<SessionPort>(std::move(port));
        });
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    window_->show();
    QString error;
    QVERIFY(window_->Connect(ConnectionSettings{}, &error));
  }

  void cleanup() {
    delete Question();
    window_.reset();
    session_.reset();
    settings_.reset();
  }

  // "May be written" is offered only for an address of one value that takes writes.
  void AddTagOffersWritingForOneValueOnly_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("offered");
    QTest::newRow("one register") << "D200@f32" << true;
    QTest::newRow("one of a station") << "2/D100@s16" << true;
    QTest::newRow("registers") << "2/D100:4@s16" << false;
    QTest::newRow("bits") << "M0:8" << false;
    QTest::newRow("an input") << "X17" << false;
    QTest::newRow("not an address yet") << "D" << true;
  }
  void AddTagOffersWritingForOneValueOnly() {
    QFETCH(QString, address);
    QFETCH(bool, offered);
    TagDialog dialog{QString()};
    auto* writable = dialog.findChild<QCheckBox*>(QStringLiteral("writable"));
    auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("address"));
    QVERIFY(writable != nullptr && typed != nullptr);
    writable->setChecked(true);
    typed->setText(address);
    QCOMPARE(writable->isEnabled(), offered);
    QCOMPARE(writable->isChecked(), offered);
    QCOMPARE(dialog.Tag().writable, offered);
  }

  // A tag file may mark a tag over several values writable: its cell does not open an editor, and
  // a write asked for it is refused in the panel.
  void TagsOfSeveralValuesAreReadOnly() {
    const QString path = dir_.filePath(QStringLiteral("block.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"tags": [{"name": "Block", "address": "D100:4", "writable": true},
                            {"name": "One", "address": "D104", "writable": true}]})");
    file.close();
    PanelSession session(HostSessionFactory(QStringLiteral(RK27_DRIVER_PATH)));
    ConnectionSettings settings;
    settings.SetDeviceText(QStringLiteral("sim"));
    settings.tagsFile = path;
    QString error;
    QVERIFY2(session.Open(settings, &error), qPrintable(error));
    TagTableModel& table = *session.Tags();
    QVERIFY(!(table.flags(table.index(0, TagTableModel::kValue)) & Qt::ItemIsEditable));
    QVERIFY(table.flags(table.index(1, TagTableModel::kValue)) & Qt::ItemIsEditable);
    WriteProposal proposal;
    QVERIFY(!table.ProposeWrite(0, QStringLiteral("1"), &proposal));
    QVERIFY(table.ProposeWrite(1, QStringLiteral("1"), &proposal));
    // Saved back as the file had it.
    QVERIFY(session.TagList()[0].writable);
  }

  // A cell cut short shows its whole text as the tooltip, with the model's own tip after it.
  void CellsCutShortHaveTheirTextAsTooltip_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tip");
    QTest::newRow("cut short") << 20 << "Tank1Level\nthe level of tank 1";
    QTest::newRow("whole") << 400 << "the level of tank 1";
  }
  void CellsCutShortHaveTheirTextAsTooltip() {
    QFETCH(int, width);
    QFETCH(QString, tip);
    TagInfo level = PlantTags()[kLevel];
    level.description = QStringLiteral("the level of tank 1");
    std::vector<TagInfo> tags = PlantTags();
    tags[kLevel] = level;
    ConnectionSettings described;
    window_.reset();
    session_ = std::make_unique<PanelSession>(
        [this, tags](const ConnectionSettings&, const std::vector<TagSpec>&, QString*) {
          auto port = std::make_unique<FakeSessionPort>(tags);
          port_ = port.get();
          return std::unique_ptr<SessionPort>(std::move(port));
        });
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(window_->Connect(described, &error_));
    QTableView* view = window_->TagView();
    view->setColumnWidth(TagTableModel::kName, width);
    const QRect cell = view->visualRect(view->model()->index(kLevel, TagTableModel::kName));
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
  }

  // Ctrl+C in the table copies the selected rows as shown, tab-separated, after the titles.
  void CopyTakesTheSelectedRows() {
    port_->SetValue(kLevel, Good(QStringLiteral("1.5"), 1.5, QDateTime()));
    QTRY_COMPARE(session_->Tags()->ValueAt(kLevel).text, QStringLiteral("1.5"));
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTableView* view = window_->TagView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    view->selectRow(kPump);
    view->selectionModel()->select(view->model()->index(kLevel, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Name\tAddress\tValue\tQuality\tLast good read\tWrite\n"
                            "Tank1Level\t1/D100\t1.5 m\tgood\t\t\n"
                            "Pump2Run\t1/Y0\t-\tno value yet\t\t\n"));
  }

  // Ctrl+C in the traffic copies as its Copy button does: the selected rows, whole.
  void CopyInTheTrafficTakesItsRows() {
    for (const char* text : {"first", "second"}) {
      TrafficEvent event;
      event.kind = TrafficKind::kLine;
      event.time = QDateTime::currentDateTimeUtc();
      event.text = QString::fromLatin1(text);
      port_->AddTraffic(event);
    }
    QTRY_COMPARE(session_->Traffic()->rowCount(), 2);
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QVERIFY(window_->ShowTab(QStringLiteral("traffic")));
    auto* view = window_->findChild<TrafficView*>()->findChild<QTableView*>();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    view->selectRow(1);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), session_->Traffic()->Text({1}));
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("second")));
  }

  // Quitting or disconnecting with a write pending asks first, Cancel the default; without one
  // it happens at once. A connect, which would replace the session, is refused meanwhile.
  void EndingWithAWritePendingAsks_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("answer");  // the button clicked, if asked
    QTest::addColumn<bool>("ended");
    QTest::newRow("quit, no write") << "Quit" << false << QString() << true;
    QTest::newRow("quit, cancelled") << "Quit" << true << "Cancel" << false;
    QTest::newRow("quit anyway") << "Quit" << true << "Quit anyway" << true;
    QTest::newRow("disconnect, no write") << "Disconnect" << false << QString() << true;
    QTest::newRow("disconnect, cancelled") << "Disconnect" << true << "Cancel" << false;
    QTest::newRow("disconnect anyway") << "Disconnect" << true << "Disconnect anyway" << true;
  }
  void EndingWithAWritePendingAsks() {
    QFETCH(QString, action);
    QFETCH(bool, pending);
    QFETCH(QString, answer);
    QFETCH(bool, ended);
    if (pending) {
      WriteProposal proposal;
      QVERIFY(session_->Tags()->ProposeWrite(kSetpoint, QStringLiteral("1.5"), &proposal));
      QVERIFY(session_->Tags()->Write(proposal));
      const FakeSessionPort* running = port_;
      QVERIFY(!window_->Connect(ConnectionSettings{}, &error_));
      QVERIFY2(error_.contains(QStringLiteral("pending")), qPrintable(error_));
      QCOMPARE(port_, running);
    }
    if (action == QLatin1String("Quit")) {
      QCOMPARE(window_->close(), !pending);
    } else {
      for (QAction* item : window_->findChildren<QAction*>()) {
        if (item->text().remove('&') == action) item->trigger();
      }
    }
    if (pending) {
      QTRY_VERIFY(Question() != nullptr);
      QMessageBox* question = Question();
      QVERIFY2(question->text().contains(QStringLiteral("Setpoint")), qPrintable(question->text()));
      QCOMPARE(question->defaultButton(), question->button(QMessageBox::Cancel));
      QVERIFY(window_->isVisible() && session_->IsOpen());
      for (QAbstractButton* button : question->buttons()) {
        if (button->text() == answer) button->click();
      }
      QTRY_VERIFY(Question() == nullptr);
    }
    const bool gone = action == QLatin1String("Quit") ? !window_->isVisible() : !session_->IsOpen();
    QCOMPARE(gone, ended);
  }

  // Next to the read plan: its requests, what it assumes of the turnaround, and how often it was
  // made again; that count starts again at a reset, the plan's own figures stay.
  void StatisticsShowTheReadPlan() {
    PortStats stats;
    stats.plan = QStringLiteral("least-time");
    stats.readRequests = 7;
    stats.turnaround = QStringLiteral("turnaround 2.0 ms at station 1 (measured)");
    stats.replans = 3;
    port_->SetStats(stats);
    const StatisticsModel& model = *session_->Statistics();
    QTRY_COMPARE(model.Stats().replans, quint64{3});
    QStringList rows = Rows(model);
    const int plan = rows.indexOf(QStringLiteral("Read plan=least-time"));
    QVERIFY2(plan >= 0, qPrintable(rows.join(';')));
    QCOMPARE(
        rows.mid(plan + 1, 3),
        QStringList({"Read requests=7", "Plan assumes=turnaround 2.0 ms at station 1 (measured)",
                     "Plans made again=3"}));
    session_->ResetStatistics();
    rows = Rows(model);
    QVERIFY(rows.contains(QStringLiteral("Plans made again=0")));
    QVERIFY(rows.contains(QStringLiteral("Read requests=7")));
    stats.replans = 4;
    port_->SetStats(stats);
    QTRY_VERIFY(Rows(model).contains(QStringLiteral("Plans made again=1")));
  }

  // The window's size and the splitter's share come back in the next window.
  void PlaceAndSplitComeBack() {
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    constexpr int kWidth = 900;
    constexpr int kHeight = 640;
    window_->resize(kWidth, kHeight);
    auto* split = window_->findChild<QSplitter*>();
    QVERIFY(split != nullptr);
    QTRY_COMPARE(window_->size(), QSize(kWidth, kHeight));
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({total / 4, total - total / 4});
    const QList<int> sizes = split->sizes();
    window_->SaveLayout();
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_COMPARE(window_->size(), QSize(kWidth, kHeight));
    QTRY_COMPARE(window_->findChild<QSplitter*>()->sizes(), sizes);
  }

  // A refused write names its tag once in the status bar.
  void RefusalNamesItsTagOnce() {
    port_->RefuseChecks(QStringLiteral("'500' is out of range for Setpoint: 0 to 100 degC"));
    WriteProposal proposal;
    QVERIFY(!session_->Tags()->ProposeWrite(kSetpoint, QStringLiteral("500"), &proposal));
    const QString shown = window_->statusBar()->currentMessage();
    QCOMPARE(shown.count(QStringLiteral("Setpoint")), 1);
    QVERIFY2(shown.contains(QStringLiteral("out of range")), qPrintable(shown));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<PanelSession> session_;
  std::unique_ptr<MainWindow> window_;
  FakeSessionPort* port_ = nullptr;
  QString error_;
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelEdgesTest)
#include "panel_edges_test.moc"
