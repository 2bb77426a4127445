// The window's views over a fake session: the tag groups as tabs, the display formats a tag is
// shown and typed in, and the traffic's filter and how it follows the newest row.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "fake_sessions.h"
#include "panel_fixture.h"
#include "rk27panel/model/display_format.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/tag_specs.h"
#include "rk27panel/model/traffic_filter.h"
#include "rk27panel/ui/main_window.h"
#include "rk27panel/ui/traffic_view.h"

// Runs the real window and session over a fake port: a test puts values and traffic into the port,
// then looks at the tables, menus and tabs, and at what the port was asked to read or write.
// init() opens an unconnected panel for every test and data row; the tests that need tags call
// Connect(), which writes a tag file and opens it, and touch port_ only after that. The tests of
// formats and of the traffic filter call the model directly. The metatype lets a TagInfo be a
// column of a QTest data table.
Q_DECLARE_METATYPE(rk27panel::TagInfo)

namespace rk27panel::test {
namespace {

// The two Boiler tags are the first and the last, so on the Boiler tab a row's number is not its
// tag's number. Level has no group and appears under All alone.
constexpr const char* kGroupedTags = R"({"tags": [
  {"name": "Flame", "address": "X0", "group": "Boiler", "texts": ["out", "burning"]},
  {"name": "Level", "address": "D100"},
  {"name": "Pump1", "address": "Y0", "group": "Pumps", "writable": true},
  {"name": "Pressure", "address": "D101", "group": "Boiler"}
]})";

QStringList Tabs(const QTabBar& bar) {
  QStringList tabs;
  for (int i = 0; i < bar.count(); ++i) tabs << bar.tabText(i);
  return tabs;
}

// The names of the rows the view shows.
QStringList Shown(const QTableView& view) {
  // Read from the view's own model, not from the session's table, so rows hidden by the chosen tab
  // are missing and the order is the one on screen.
  QStringList names;
  for (int row = 0; row < view.model()->rowCount(); ++row) {
    names << view.model()->index(row, TagTableModel::kName).data().toString();
  }
  return names;
}

TrafficEvent Event(TrafficKind kind, int station, rk27host::WorkKind work, bool failure) {
  TrafficEvent e;
  e.kind = kind;
  e.time = QDateTime::currentDateTimeUtc();
  e.station = station;
  e.work = work;
  e.failure = failure;
  return e;
}

// An unscaled integer tag of `bits`, signed or not.
TagInfo Integer(int bits, bool isSigned) {
  TagInfo info = Info(QStringLiteral("Word"), QStringLiteral("1/D0"), QString(), true);
  info.integerBits = bits;
  info.integerSigned = isSigned;
  return info;
}

// Sets no integer width, unlike Integer(), so the hex format does not apply to this tag.
TagInfo Scaled() {
  return Info(QStringLiteral("Level"), QStringLiteral("1/D0"), QStringLiteral("m"));
}

// texts holds the word for 0 first and the word for 1 second; left empty, the bit is shown as OFF
// and ON.
TagInfo Bit(const QStringList& texts) {
  TagInfo info = Info(QStringLiteral("Burner"), QStringLiteral("1/Y0"), QString(), true, true);
  info.texts = texts;
  return info;
}

// The value's own text is the fixed word "own", which no format would produce from the numbers, so
// a test can tell whether the text or the numbers were shown. values must not be empty, because
// front() is taken.
TagValue Values(const std::vector<double>& values) {
  TagValue value = Good(QStringLiteral("own"), values.front());
  value.values = values;
  return value;
}

// Null when no modal widget is open or when it is not a message box, so the tests also use it to
// check that the question has gone.
QMessageBox* Question() {
  return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

}  // namespace

class PanelViewsTest : public QObject, protected PanelFixture {
  Q_OBJECT

 private slots:
  void init() {
    // The lambda reads infos_ when it is called, not now, so a test can still fill infos_ after
    // init() as long as it does so before Connect().
    QVERIFY(OpenPanel(FakeSessions(
        &port_, [this](std::vector<TagInfo> infos) { return infos_.empty() ? infos : infos_; })));
  }

  void cleanup() {
    // A test that fails halfway can leave its question open, and it has to go before the window
    // does. With none open this deletes null, which does nothing.
    delete Question();
    infos_.clear();
    ClosePanel();
  }

  // One tab for all and one per group in the file's order; a group's tab shows its tags, and
  // what is done to a selected row is done to that tag.
  void GroupsShowAsTabs() {
    Connect(kGroupedTags);
    auto* bar = window_->findChild<QTabBar*>(QStringLiteral("tagGroups"));
    QVERIFY(bar != nullptr);
    QVERIFY(bar->isVisible());
    QCOMPARE(Tabs(*bar), QStringList({"All", "Boiler", "Pumps"}));
    QTableView* view = window_->TagView();
    QCOMPARE(Shown(*view), QStringList({"Flame", "Level", "Pump1", "Pressure"}));
    bar->setCurrentIndex(1);
    QCOMPARE(Shown(*view), QStringList({"Flame", "Pressure"}));
    view->selectRow(1);
    ActionNamed(QStringLiteral("Read once"))->trigger();
    // Row 1 of the Boiler tab is Pressure, the fourth tag of the file, so the port must be asked
    // for tag 3 and not for 1.
    QCOMPARE(port_->ReadOnceAsked(), std::vector<int>{3});

    // A change of tags keeps the group shown while it has tags.
    TagSpec hand;
    hand.name = hand.address = QStringLiteral("D5");
    hand.group = QStringLiteral("Boiler");
    QVERIFY2(session_->AddTag(hand, &error_), qPrintable(error_));
    QCOMPARE(bar->currentIndex(), 1);
    QCOMPARE(Shown(*view), QStringList({"Flame", "Pressure", "D5"}));

    // Saved, the groups and a bit's texts stay with their tags.
    const QString saved = dir_.filePath(QStringLiteral("saved.json"));
    QVERIFY2(session_->SaveTags(saved, &error_), qPrintable(error_));
    std::vector<TagSpec> back;
    QVERIFY2(ReadTagSpecs(saved, &back, &error_), qPrintable(error_));
    QStringList groups;
    for (const TagSpec& tag : back) groups << tag.group;
    // All five tags are saved in the table's order although only Boiler is on show: Level keeps
    // its empty group and D5, added by hand, comes last.
    QCOMPARE(groups, QStringList({"Boiler", "", "Pumps", "Boiler", "Boiler"}));
    QCOMPARE(back[0].texts, QStringList({"out", "burning"}));
  }

  // Shown in the format and typed back in it; a value typed that the format cannot read goes to
  // the session as typed, which refuses it.
  void FormatsShowAndReadValues_data() {
    QTest::addColumn<TagInfo>("info");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken");
    const std::vector<double> minusOne = {-1};
    // Hex is padded to the tag's width, four digits for 16 bits, and the typed 1F needs no prefix.
    // What is taken is decimal text, 31.
    QTest::newRow("u16 hex") << Integer(16, false) << std::vector<double>{31} << "hex"
                             << "0x001F"
                             << "1F"
                             << "31";
    QTest::newRow("u16 hex with 0x") << Integer(16, false) << std::vector<double>{31} << "hex"
                                     << "0x001F"
                                     << "0x1f"
                                     << "31";
    // A negative value is shown as its two's complement in the tag's width. Typed back, FFFE is
    // 65534, which is above 32767 and so stands for 65534 - 65536 = -2.
    QTest::newRow("s16 hex negative") << Integer(16, true) << minusOne << "hex"
                                      << "0xFFFF"
                                      << "FFFE"
                                      << "-2";
    QTest::newRow("s16 binary") << Integer(16, true) << minusOne << "binary"
                                << "1111111111111111"
                                << "0b101"
                                << "5";
    // 1FFFF is 131071, more than the 65535 that 16 bits hold, so the text comes back as typed
    // instead of being cut to FFFF.
    QTest::newRow("u16 hex too wide") << Integer(16, false) << std::vector<double>{1} << "hex"
                                      << "0x0001"
                                      << "1FFFF"
                                      << "1FFFF";
    // The largest unsigned 32-bit value, 2^32 - 1, which would not fit a signed 32-bit integer on
    // the way to the text.
    QTest::newRow("u32 decimal") << Integer(32, false) << std::vector<double>{4294967295.0}
                                 << "decimal"
                                 << "4294967295"
                                 << "7"
                                 << "7";
    QTest::newRow("s32 hex") << Integer(32, true) << std::vector<double>{-2} << "hex"
                             << "0xFFFFFFFE"
                             << "FFFFFFFF"
                             << "-1";
    // The values of one tag are joined with a comma, while the typed text is a single value.
    QTest::newRow("several values") << Integer(16, true) << std::vector<double>{1, -2} << "decimal"
                                    << "1, -2"
                                    << "3"
                                    << "3";
    // Rounded to seven significant digits: 1234.5678 becomes 1234.568.
    QTest::newRow("float") << Scaled() << std::vector<double>{1234.5678} << "float"
                           << "1234.568"
                           << "1.5"
                           << "1.5";
    QTest::newRow("2 decimals") << Scaled() << std::vector<double>{3.14159} << "decimals:2"
                                << "3.14"
                                << "2"
                                << "2";
    QTest::newRow("own") << Scaled() << std::vector<double>{3.14159} << "own"
                         << "own"
                         << "2"
                         << "2";
    // Hex does not apply to a scaled value, so the value's own text is shown, and the typed 0x1F
    // is passed on as it stands rather than turned into 31.
    QTest::newRow("hex not for a scaled value") << Scaled() << std::vector<double>{3} << "hex"
                                                << "own"
                                                << "0x1F"
                                                << "0x1F";
    QTest::newRow("bit") << Bit({}) << std::vector<double>{1} << "own"
                         << "ON"
                         << "off"
                         << "0";
    QTest::newRow("bits") << Bit({}) << std::vector<double>{1, 0} << "own"
                          << "ON, OFF"
                          << "on"
                          << "1";
    QTest::newRow("bit's texts") << Bit({"Off", "Running"}) << std::vector<double>{1} << "own"
                                 << "Running"
                                 << "off"
                                 << "0";
    // A typed text is matched without regard to case, and its place in the list is the value:
    // "running" is the second text, so 1.
    QTest::newRow("bit's texts typed") << Bit({"Off", "Running"}) << std::vector<double>{0} << "own"
                                       << "Off"
                                       << "running"
                                       << "1";
  }
  void FormatsShowAndReadValues() {
    QFETCH(TagInfo, info);
    QFETCH(std::vector<double>, values);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    const std::optional<DisplayFormat> f = DisplayFormat::FromKey(format);
    QVERIFY(f.has_value());
    QCOMPARE(FormattedValue(info, Values(values), *f), shown);
    QCOMPARE(TypedValue(info, *f, typed), taken);
  }

  // Every format offered for an integer, a scaled value and a bit must survive being turned into
  // its key and back, since a chosen format has to be found again in the next run.
  void FormatKeysReadBack() {
    for (const TagInfo& info : {Integer(16, true), Scaled(), Bit({})}) {
      for (const DisplayFormat& format : FormatsFor(info)) {
        QCOMPARE(DisplayFormat::FromKey(format.Key()), std::optional<DisplayFormat>(format));
      }
    }
    // Refused are an empty or unknown key, an argument on a format that takes none, and a count of
    // decimals that is missing, not a number or as high as 10.
    for (const char* damaged : {"", "bogus", "hex:2", "decimals", "decimals:x", "decimals:10"}) {
      QVERIFY2(!DisplayFormat::FromKey(QString::fromLatin1(damaged)), damaged);
    }
  }

  // Chosen in the menu, a format shows at once, is kept for the next run, and the editor opens
  // and writes in it.
  void ChosenFormatIsKeptAndTypedIn() {
    // Set before Connect(), so that the tag comes up as an unsigned 16-bit integer, for which the
    // menu offers Hex.
    infos_ = {Integer(16, false)};
    Connect(R"({"tags": [{"name": "Word", "address": "D0", "writable": true}]})");
    port_->SetValue(0, Values({31}));
    TagTableModel& table = *session_->Tags();
    QTRY_COMPARE(table.data(table.index(0, TagTableModel::kValue)).toString(),
                 QStringLiteral("own"));
    QTableView* view = window_->TagView();
    view->selectRow(0);
    QMenu* menu = window_->findChild<QMenu*>(QStringLiteral("displayAs"));
    QVERIFY(menu != nullptr);
    // The menu is never popped up here, so the signal that precedes its showing is sent by hand,
    // after the row is selected and before the entries are searched.
    emit menu->aboutToShow();
    QAction* hex = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == QLatin1String("Hex")) hex = action;
    }
    QVERIFY(hex != nullptr);
    hex->trigger();
    // Compared without waiting: the format must change the text of the value already held, with no
    // new value from the port.
    QCOMPARE(table.data(table.index(0, TagTableModel::kValue)).toString(),
             QStringLiteral("0x001F"));

    const QModelIndex cell = view->model()->index(0, TagTableModel::kValue);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("0x001F"));
    // Selecting everything makes the typed FF replace 0x001F instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("FF"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The question comes up from the event loop after the Enter key has been handled, so it has to
    // be waited for.
    QTRY_VERIFY(Question() != nullptr);
    Question()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(Question() == nullptr);
    // FF was read in the tag's format, so tag 0 is written with the number 255.
    QCOMPARE(port_->Written(), (std::vector<std::pair<int, double>>{{0, 255}}));

    // The next window of the next run shows the tag in hex again.
    window_.reset();
    session_->Close();
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    Connect(R"({"tags": [{"name": "Word", "address": "D0", "writable": true}]})");
    QCOMPARE(session_->Tags()->FormatAt(0), DisplayFormat::FromKey(QStringLiteral("hex")));
  }

  void TrafficFilterTakesTheRowsAsked_data() {
    using rk27host::WorkKind;
    QTest::addColumn<int>("station");  // 0: any
    QTest::addColumn<int>("work");     // -1: any
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");  // of the rows below, by letter
    // a: 1 cyclic out, b: 1 cyclic failed result, c: 2 write out, d: 2 write accepted result,
    // e: 2 once exception reply, f: a line event
    const int any = static_cast<int>(ResultFilter::kAny);
    QTest::newRow("all") << 0 << -1 << any << "abcdef";
    QTest::newRow("station 2") << 2 << -1 << any << "cde";
    QTest::newRow("writes") << 0 << static_cast<int>(WorkKind::kWrite) << any << "cd";
    QTest::newRow("one-shot reads") << 0 << static_cast<int>(WorkKind::kOnce) << any << "e";
    // Row f belongs to no station and no known kind of work, yet it counts as a failure when any
    // station is asked for.
    QTest::newRow("failures") << 0 << -1 << static_cast<int>(ResultFilter::kFailures) << "bef";
    // Rows a and c did not fail either, but they are frames sent and not results, so d alone is
    // accepted.
    QTest::newRow("accepted") << 0 << -1 << static_cast<int>(ResultFilter::kAccepted) << "d";
    // Station and result must both match: e also failed but is station 2's, and f has no station.
    QTest::newRow("station 1 failures")
        << 1 << -1 << static_cast<int>(ResultFilter::kFailures) << "b";
  }
  void TrafficFilterTakesTheRowsAsked() {
    using rk27host::WorkKind;
    QFETCH(int, station);
    QFETCH(int, work);
    QFETCH(int, result);
    QFETCH(QString, shown);
    TrafficLog log;
    log.Append({Event(TrafficKind::kFrameOut, 1, WorkKind::kCyclic, false),
                Event(TrafficKind::kResult, 1, WorkKind::kCyclic, true),
                Event(TrafficKind::kFrameOut, 2, WorkKind::kWrite, false),
                Event(TrafficKind::kResult, 2, WorkKind::kWrite, false),
                Event(TrafficKind::kReplyIn, 2, WorkKind::kOnce, true),
                Event(TrafficKind::kLine, -1, WorkKind::kUnknown, true)});
    TrafficFilter filter(&log);
    TrafficCriteria criteria;
    if (station > 0) criteria.station = station;
    if (work >= 0) criteria.work = static_cast<WorkKind>(work);
    criteria.result = static_cast<ResultFilter>(result);
    // The rows are already in the log at this point, so setting the criteria has to filter the
    // existing rows anew.
    filter.SetCriteria(criteria);
    QString rows;
    for (int row = 0; row < filter.rowCount(); ++row) {
      // The row's number in the log becomes its letter, 0 for a up to 5 for f, so the string shows
      // both which rows passed and in what order.
      rows += QChar('a' + filter.mapToSource(filter.index(row, 0)).row());
    }
    QCOMPARE(rows, shown);
    // New rows are filtered as they come.
    log.Append({Event(TrafficKind::kFrameOut, 1, WorkKind::kCyclic, false)});
    // The new row is a copy of a, so it must show exactly when a does: one more row for "all",
    // none for "station 2".
    QCOMPARE(filter.rowCount() - rows.size(), shown.startsWith('a') ? 1 : 0);
  }

  // The newest row stays in sight as rows come and the window changes size, until the operator
  // scrolls away from it.
  void TrafficFollowsUnlessScrolledAway() {
    Connect(R"({"tags": [{"name": "Level", "address": "D100"}]})");
    auto* view = window_->findChild<TrafficView*>();
    QVERIFY(view != nullptr);
    QScrollBar* bar = view->Table()->verticalScrollBar();
    constexpr int kRows = 300;
    for (int i = 0; i < kRows; ++i) {
      port_->AddTraffic(Event(TrafficKind::kFrameOut, 1, rk27host::WorkKind::kCyclic, false));
    }
    QTRY_VERIFY(session_->Traffic()->rowCount() >= kRows);
    // Until the table has more rows than fit, the bar's value and maximum are both 0 and the
    // comparison below would hold without any following.
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    // At half the height fewer rows fit and the maximum grows, so the bar has to be moved again to
    // stay at the end.
    window_->resize(window_->width(), window_->height() / 2);
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    port_->AddTraffic(Event(TrafficKind::kFrameOut, 1, rk27host::WorkKind::kCyclic, false));
    QTRY_VERIFY(session_->Traffic()->rowCount() > kRows);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Going to the oldest row stands for the operator scrolling away. From here neither a new row
    // nor a change of size may move the bar.
    bar->setValue(0);
    const int rows = session_->Traffic()->rowCount();
    port_->AddTraffic(Event(TrafficKind::kFrameOut, 1, rk27host::WorkKind::kCyclic, false));
    QTRY_VERIFY(session_->Traffic()->rowCount() > rows);
    window_->resize(window_->width(), window_->height() * 2);
    QTRY_VERIFY(view->Table()->viewport()->height() > 0);
    QCOMPARE(bar->value(), 0);
  }

  // Without groups the tab bar still exists and can be found; it is merely hidden, and the table
  // shows all tags.
  void NoGroupsNoTabs() {
    Connect(R"({"tags": [{"name": "Level", "address": "D100"}]})");
    auto* bar = window_->findChild<QTabBar*>(QStringLiteral("tagGroups"));
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isVisible());
    QCOMPARE(Shown(*window_->TagView()), QStringList({"Level"}));
  }

 private:
  void Connect(const char* json) {
    const QString path = dir_.filePath(QStringLiteral("tags.json"));
    QFile file(path);
    // Truncated because a test may connect twice through the same path, and closed before
    // Connect() so that the whole text is on disk when the window reads it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    file.close();
    ConnectionSettings settings;
    settings.tagsFile = path;
    QVERIFY2(window_->Connect(settings, &error_), qPrintable(error_));
  }

  QAction* ActionNamed(const QString& text) const {
    for (QAction* action : window_->findChildren<QAction*>()) {
      // The & that marks a menu letter is taken out of a copy of the text, so the caller gives the
      // plain name and the action keeps its own. Null if no action has that name.
      if (action->text().remove('&') == text) return action;
    }
    return nullptr;
  }

  // Filled in through the address that init() hands to FakeSessions; nothing in this class deletes
  // it.
  FakeSessionPort* port_ = nullptr;
  std::vector<TagInfo> infos_;  // the tags the fake shows, when not those of the tag file
  QString error_;
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelViewsTest)
#include "panel_views_test.moc"
