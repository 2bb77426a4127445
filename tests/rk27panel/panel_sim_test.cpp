// The whole panel (window, models and the host layer's session) against the simulated PLC on a
// pseudo-terminal, under the offscreen platform.
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>
#include <cstring>
#include <memory>

#include "panel_fixture.h"
#include "rk27panel/link/host_session_link.h"
#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/statistics_model.h"
#include "rk27panel/model/tag_specs.h"
#include "rk27panel/ui/connection_dialog.h"
#include "rk27panel/ui/line_banner.h"
#include "rk27panel/ui/main_window.h"
#include "sim_line.h"

namespace rk27panel::test {
namespace {

// Area numbers as SimLine's SetWord, Word and Bit take them: kAreaY reaches the bits behind Y
// addresses such as Y2, kAreaD the words behind D addresses such as D100.
constexpr int kAreaY = 1;
constexpr int kAreaD = 7;
constexpr int kSettleMs = 5000;  // upper bound for values to arrive; the waits end when they do

// D100 is preset to 100 by the simulator.
constexpr const char* kPlantTags = R"({"tags": [
  {"name": "Tank1Level", "address": "D100", "scale": 0.1, "unit": "m"},
  {"name": "Offset", "address": "D10@s16", "unit": "mm", "writable": true},
  {"name": "Setpoint", "address": "D200@f32", "unit": "degC", "writable": true},
  {"name": "Pump2Run", "address": "Y2", "writable": true},
  {"name": "Heater", "address": "D120", "scale": 0.1, "offset": -50, "unit": "%", "writable": true},
  {"name": "Mode", "address": "D20@hex"}
]})";

// Scans for the name and returns its first row, or -1 when the table has no such tag; the tests
// that remove or refuse a tag rely on that -1.
int RowOf(const TagTableModel& table, const QString& name) {
  for (int r = 0; r < table.rowCount(); ++r) {
    if (table.InfoAt(r).name == name) return r;
  }
  return -1;
}

// The row is looked up afresh on each call, so a polling wait keeps following its tag after AddTag
// or RemoveTag has moved the rows.
QString Cell(const TagTableModel& table, const QString& name, int column) {
  return table.data(table.index(RowOf(table, name), column)).toString();
}

// Stores an f32 the way a D...@f32 tag reads it, over two neighbouring words. 21.5 has the bits
// 0x41AC0000, so index 200 gets 0x0000 and index 201 gets 0x41AC. Swapping the halves would make
// the tag show another number.
void PutFloat(SimLine& sim, int index, float value) {
  quint32 bits = 0;
  // Copying the bytes gives the bit pattern; a cast from float to integer would convert the number
  // instead.
  std::memcpy(&bits, &value, sizeof bits);
  sim.SetWord(kAreaD, index, static_cast<uint16_t>(bits & 0xFFFF));  // low word first
  sim.SetWord(kAreaD, index + 1, static_cast<uint16_t>(bits >> 16));
}

// The inverse of PutFloat: 0x0000 at index 200 and 0x4070 at index 201 come back as 3.75. The high
// word is widened to 32 unsigned bits before the shift, so its top bit cannot land in the sign of
// an int.
float FloatAt(const SimLine& sim, int index) {
  const quint32 bits = sim.Word(kAreaD, index) | static_cast<quint32>(sim.Word(kAreaD, index + 1))
                                                     << 16;
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// Each test drives the real window and session, which come from PanelFixture, against its own
// simulator in sim_. Tests set words in the simulator, connect, then poll the table's cells,
// because readings arrive through the event loop. A slot with a _data companion runs once per row,
// with init and cleanup around every row, so no row sees the values or the connection of another.
class PanelSimTest : public QObject, protected PanelFixture {
  Q_OBJECT

 private slots:
  // The simulator must be ready first, since Line() takes the device path from it. A failure here
  // keeps the test function from running. The panel is opened but not connected; each test
  // connects with the settings it needs.
  void init() {
    sim_ = std::make_unique<SimLine>();
    QVERIFY2(sim_->Ready(), sim_->Error().c_str());
    QVERIFY(OpenPanel(HostSessionFactory(QStringLiteral(RK27_DRIVER_PATH))));
  }

  void cleanup() {
    // A failed check returns from the test at once and can leave the modal question open. It goes
    // before the window does; with no question open this deletes a null pointer, which does
    // nothing.
    delete Question();
    ClosePanel();
    // The simulator goes last, so that the panel closes while the line still exists.
    sim_.reset();
  }

  void ValuesAppearWithTheirTypesAndUnits() {
    // -5 is stored as the word 0xFFFB; only the @s16 in the tag's address turns it back into -5
    // rather than 65531.
    sim_->SetWord(kAreaD, 10, static_cast<uint16_t>(-5));
    PutFloat(*sim_, 200, 21.5f);
    sim_->SetWord(kAreaD, 20, 0x00FF);
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    // The one wait of this test. The comparisons below read the table once, so they need the other
    // tags' values to be in by the time Setpoint is good.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Setpoint", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    // The preset 100 times the scale 0.1; the scale also sets the single decimal, hence 10.0 and
    // not 10.
    QCOMPARE(Cell(table, "Tank1Level", TagTableModel::kValue), QStringLiteral("10.0 m"));
    QCOMPARE(Cell(table, "Offset", TagTableModel::kValue), QStringLiteral("-5 mm"));
    QCOMPARE(Cell(table, "Setpoint", TagTableModel::kValue), QStringLiteral("21.5 degC"));
    QCOMPARE(Cell(table, "Pump2Run", TagTableModel::kValue), QStringLiteral("OFF"));
    QCOMPARE(Cell(table, "Mode", TagTableModel::kValue), QStringLiteral("0x00FF"));
    // The tag file gives no station, so the table puts the default one, 1, in front of the
    // address.
    QCOMPARE(Cell(table, "Setpoint", TagTableModel::kAddress), QStringLiteral("1/D200@f32"));
    QVERIFY(!Cell(table, "Setpoint", TagTableModel::kLastGood).isEmpty());
  }

  // Goes the operator's way, by selecting a row and triggering the Plot action, then checks that
  // the trend model follows the polled tag.
  void PlottedTagsCollectSamples() {
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Tank1Level", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    QTableView* view = window_->TagView();
    // The action works on the table's selection, so the row has to be selected before it is
    // triggered.
    view->selectRow(RowOf(table, "Tank1Level"));
    QAction* plot = ActionNamed(QStringLiteral("Plot"));
    QVERIFY(plot != nullptr);
    plot->trigger();
    // Held by reference, so the wait below sees the points that arrive after this line.
    const std::vector<TrendSeries>& series = session_->Trend()->Series();
    QCOMPARE(series.size(), size_t{1});
    QCOMPARE(series[0].name, QStringLiteral("Tank1Level"));
    // The simulator's value never changes, so a second point shows that samples follow the
    // readings and not changes of value.
    QTRY_VERIFY_WITH_TIMEOUT(series[0].points.size() >= 2, kSettleMs);
    // Points are in engineering units: 10.0, not the raw 100.
    QCOMPARE(series[0].points.last().y(), 10.0);
  }

  // The question names the value now, the value the PLC gets and the tag's range, all in
  // engineering units; confirmed, the write reaches the simulator.
  void EditingACellReachesTheSimulator_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question");
    // An unscaled s16 has the whole signed 16-bit range, and the range in the question carries the
    // unit too.
    QTest::newRow("s16") << "Offset"
                         << "-1234"
                         << "Now: 0 mm\nNew: -1234 mm\nRange: -32768 to 32767 mm";
    // The limits are the largest finite floats. 3.75 has an exact binary form, so the test can
    // compare the float it reads back for equality.
    QTest::newRow("f32")
        << "Setpoint"
        << "3.75"
        << "Now: 0 degC\nNew: 3.75 degC\nRange: -3.4028235e+38 to 3.4028235e+38 degC";
    // The range comes from the raw word: 0 x 0.1 - 50 is -50, and 65535 x 0.1 - 50 is 6503.5. The
    // typed 25.5 goes the other way, (25.5 + 50) / 0.1, and must reach the simulator as 755.
    QTest::newRow("scaled with offset") << "Heater"
                                        << "25.5"
                                        << "Now: 12.4 %\nNew: 25.5 %\nRange: -50 to 6503.5 %";
    // A bit takes a word in lower case, but the question and the table show it as ON. It has no
    // unit, and its range is its two states.
    QTest::newRow("bit as ON") << "Pump2Run"
                               << "on"
                               << "Now: OFF\nNew: ON\nRange: OFF or ON";
  }

  void EditingACellReachesTheSimulator() {
    QFETCH(QString, tag);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    // Set before connecting, so that the first good reading already holds the value the question
    // quotes as the present one.
    sim_->SetWord(kAreaD, 120, 624);  // 624 x 0.1 - 50: 12.4 %
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, tag, TagTableModel::kQuality), QStringLiteral("good"),
                              kSettleMs);

    TypeInto(tag, typed);
    // The question must not block: this wait and the click below run while it is open.
    QTRY_VERIFY_WITH_TIMEOUT(Question() != nullptr, kSettleMs);
    QCOMPARE(Question()->informativeText(), question);
    Question()->button(QMessageBox::Ok)->click();

    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, tag, TagTableModel::kWrite), QStringLiteral("done"),
                              kSettleMs);
    // The simulator holds -1234 as the unsigned word 64302, so it is cast back to signed before
    // the comparison.
    if (tag == QLatin1String("Offset"))
      QCOMPARE(static_cast<int16_t>(sim_->Word(kAreaD, 10)), -1234);
    if (tag == QLatin1String("Setpoint")) QCOMPARE(FloatAt(*sim_, 200), 3.75f);
    if (tag == QLatin1String("Heater")) QCOMPARE(sim_->Word(kAreaD, 120), 755);
    if (tag == QLatin1String("Pump2Run")) QVERIFY(sim_->Bit(kAreaY, 2));
    // A number comes back as it was typed, while the bit typed as "on" comes back as "ON".
    const QString shown = tag == QLatin1String("Pump2Run") ? QStringLiteral("ON") : typed;
    // Cuts the unit off at the first space: "25.5 %" gives "25.5", and "ON" stays whole. It waits
    // because the value shown is a reading, which may come after the write is reported as done.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, tag, TagTableModel::kValue).section(' ', 0, 0), shown,
                              kSettleMs);
    QCOMPARE(Cell(table, tag, TagTableModel::kQuality), QStringLiteral("good"));
  }

  // Refused before any question, with the reason in the Write column and the status bar.
  void RefusedEditSaysWhy_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    // The reason column holds only a fragment that the message must contain; here it is the limit
    // that 40000 exceeds.
    QTest::newRow("out of range") << "Offset"
                                  << "40000"
                                  << "32767";
    QTest::newRow("not a whole number") << "Offset"
                                        << "1.5"
                                        << "not a whole number";
    // (12.45 + 50) / 0.1 is 624.5, between two raw words. The edit is refused and not rounded, and
    // the message offers the values of 624 and 625, which are 12.4 and 12.5.
    QTest::newRow("finer than the scale") << "Heater"
                                          << "12.45"
                                          << "the nearest are 12.4 and 12.5";
    // Only the tag's name is asked for, so the wording of this refusal is left open.
    QTest::newRow("not a bit") << "Pump2Run"
                               << "2"
                               << "Pump2Run: ";
  }

  // Nothing here confirms anything: the refusal has to come from the edit alone, before a question
  // could open.
  void RefusedEditSaysWhy() {
    QFETCH(QString, tag);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, tag, TagTableModel::kQuality), QStringLiteral("good"),
                              kSettleMs);
    TypeInto(tag, typed);
    QTRY_VERIFY_WITH_TIMEOUT(
        Cell(table, tag, TagTableModel::kWrite).startsWith(QStringLiteral("refused: ")), kSettleMs);
    QVERIFY(Question() == nullptr);
    // Read after the cell shows the refusal. The message starts with the tag's name, which the
    // cell does not need because it stands in the tag's row.
    const QString message = window_->statusBar()->currentMessage();
    QVERIFY2(message.startsWith(tag + ": ") && message.contains(reason), qPrintable(message));
  }

  // A write while the station is silent: the table keeps the PLC's last value, dimmed, with the
  // value being written beside it, never the new value as the PLC's.
  void PendingWriteShowsThePlcsLastValue() {
    // Three tries of 300 ms keep the write pending for about 900 ms: long enough to look at the
    // table meanwhile, and well inside kSettleMs when the test waits for it to be given up.
    ConnectionSettings line = Line();
    line.responseTimeoutMs = 300;
    line.retries = 2;
    QVERIFY(Connect(line));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Offset", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    // Silenced only after a good reading, so that there is a last value to keep showing.
    sim_->Silence();
    TypeInto(QStringLiteral("Offset"), QStringLiteral("77"));
    QTRY_VERIFY_WITH_TIMEOUT(Question() != nullptr, kSettleMs);
    Question()->button(QMessageBox::Ok)->click();
    // Compared without a wait: the cell must say pending as soon as the click returns. The value
    // and the quality below are checked in the same instant, while the write is still open.
    QCOMPARE(Cell(table, "Offset", TagTableModel::kWrite), QStringLiteral("pending: 77 mm"));
    QCOMPARE(Cell(table, "Offset", TagTableModel::kValue), QStringLiteral("0 mm"));
    QVERIFY(Cell(table, "Offset", TagTableModel::kQuality) != QStringLiteral("good"));
    // Leaves open how the failure is worded; the write only has to stop being pending once its
    // tries have run out.
    QTRY_VERIFY_WITH_TIMEOUT(
        !Cell(table, "Offset", TagTableModel::kWrite).startsWith(QStringLiteral("pending")),
        kSettleMs);
    QVERIFY(Cell(table, "Offset", TagTableModel::kWrite) != QStringLiteral("done"));
    QCOMPARE(Cell(table, "Offset", TagTableModel::kValue), QStringLiteral("0 mm"));
    // The write never got into the simulator, so the 0 still shown is also what the PLC holds.
    QCOMPARE(sim_->Word(kAreaD, 10), 0);
  }

  // The line hangs up: the banner says so at once, the loss counts the outage, and a write is
  // refused with the reason rather than left pending.
  void LineDownShowsTheBannerAndRefusesWrites() {
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Offset", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    auto* banner = window_->findChild<LineBanner*>();
    QVERIFY(banner != nullptr);
    // Hidden while the line is up, so its appearance below is due to the hang-up.
    QVERIFY(!banner->isVisible());
    sim_->HangUp();
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), kSettleMs);
    QVERIFY2(banner->text().contains(sim_->Path()), qPrintable(banner->text()));
    QTRY_VERIFY_WITH_TIMEOUT(Cell(table, "Offset", TagTableModel::kQuality) != "good", kSettleMs);
    // The table still takes an edit with the line down, and the question still opens; the refusal
    // comes only once it is confirmed.
    TypeInto(QStringLiteral("Offset"), QStringLiteral("5"));
    QTRY_VERIFY_WITH_TIMEOUT(Question() != nullptr, kSettleMs);
    Question()->button(QMessageBox::Ok)->click();
    // No wait here: the refusal must be in the cell when the click returns, without a pending
    // state first.
    QVERIFY2(Cell(table, "Offset", TagTableModel::kWrite).startsWith(QStringLiteral("refused: ")),
             qPrintable(Cell(table, "Offset", TagTableModel::kWrite)));
    // Polled, since the loss may still be zero just after the hang-up.
    QTRY_VERIFY_WITH_TIMEOUT(Loss(session_->Statistics()->Stats(), *session_->Line()) > 0,
                             kSettleMs);
  }

  // The line waits out a long timeout on every request while the GUI thread keeps its pace: no
  // gap between two ticks of a fast timer, and no refresh, takes half a timeout. A GUI thread
  // that waited on the line would stall for most of one; a busy machine's pauses stay far below.
  void GuiThreadKeepsItsPaceWhileTheLineTimesOut() {
    ConnectionSettings line = Line();
    // A long timeout sets the limit well apart from ordinary pauses: with 1000 ms, stallMs is 500,
    // a hundred times the 5 ms tick.
    line.responseTimeoutMs = 1000;
    line.retries = 0;  // requests are given up inside the watch as well
    QVERIFY(Connect(line));
    // Connecting and the first readings are over before the clock starts, so their cost does not
    // count as a gap.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(*session_->Tags(), "Tank1Level", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    sim_->Silence();

    constexpr int kTickMs = 5;
    constexpr quint64 kWatchedTimeouts = 2;
    const int stallMs = line.responseTimeoutMs / 2;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worstGap = 0;
    // Declared after the variables its slot captures by reference, so it is destroyed before them
    // and the slot cannot run on dead variables.
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      // A late tick is what shows a stall: ticks at 10 and 600 ms leave a gap of 590, above the
      // limit of 500.
      worstGap = std::max(worstGap, now - last);
      last = now;
    });
    tick.start(kTickMs);
    // This wait runs the event loop that delivers the ticks. Two timeouts of a second each fit
    // into its five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(GivenUp(session_->Statistics()->Stats()) >= kWatchedTimeouts,
                             kSettleMs);
    QVERIFY2(worstGap < stallMs, qPrintable(QString::number(worstGap)));
    QVERIFY2(session_->WorstRefreshMs() < stallMs,
             qPrintable(QString::number(session_->WorstRefreshMs())));
  }

  // With the period far away, only the one-shot read can bring the new value in.
  void ReadOnceBringsAValueBetweenPasses() {
    ConnectionSettings line = Line();
    // The next pass is a minute away, far beyond the five seconds any wait here lasts, so the 0
    // below can only be from the first pass.
    line.periodMs = 60000;
    QVERIFY(Connect(line));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Offset", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    QCOMPARE(Cell(table, "Offset", TagTableModel::kValue), QStringLiteral("0 mm"));
    // Changed behind the panel's back, after the first pass has read the old 0.
    sim_->SetWord(kAreaD, 10, 77);
    window_->TagView()->selectRow(RowOf(table, "Offset"));
    ActionNamed(QStringLiteral("Read once"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Offset", TagTableModel::kValue), QStringLiteral("77 mm"),
                              kSettleMs);
    // The tag that was not selected keeps the value of the first pass.
    QCOMPARE(Cell(table, "Tank1Level", TagTableModel::kValue), QStringLiteral("10.0 m"));
  }

  // Every reply an exception: the monitor and the statistics name it.
  void ExceptionRepliesAreNamed() {
    rk27sim::FaultSettings faults;
    faults.exception = 1;
    // Replaces the simulator that init started, which is possible because the panel has not
    // connected yet. Line() must be called after this, as it takes the path from the new
    // simulator.
    sim_ = std::make_unique<SimLine>(faults);
    QVERIFY(sim_->Ready());
    ConnectionSettings line = Line();
    // Without retries, the first exception settles a request.
    line.retries = 0;
    QVERIFY(Connect(line));
    // No tag gets a good value in this test, so it waits on the statistics and not on a quality.
    QTRY_VERIFY_WITH_TIMEOUT(!session_->Statistics()->Stats().exceptions.empty(), kSettleMs);
    // The name is taken from the statistics rather than written here, so the checks below prove
    // that the traffic log and the table use the very same text.
    const QString name = session_->Statistics()->Stats().exceptions.begin()->first;
    QVERIFY2(name.startsWith(QStringLiteral("exception ")), qPrintable(name));
    const TrafficLog& traffic = *session_->Traffic();
    bool named = false;
    // Stops at the first line that is both incoming and marked with the name; the request that
    // went out does not count.
    for (int r = 0; r < traffic.rowCount() && !named; ++r) {
      named = traffic.data(traffic.index(r, TrafficLog::kResult)).toString() == name &&
              traffic.data(traffic.index(r, TrafficLog::kDirection)).toString() == "in";
    }
    QVERIFY(named);
    QTRY_VERIFY_WITH_TIMEOUT(
        Cell(*session_->Tags(), "Tank1Level", TagTableModel::kQuality).contains(name), kSettleMs);
  }

  // The first tag is valid, so the message has to pick out the second one and the field that
  // spoils it, besides the file's path.
  void BadTagFileNamesTheTagAndTheField() {
    const QString path = WriteTags(
        R"({"tags": [{"name": "Good", "address": "D1"},
                    {"name": "Broken", "address": "D1", "scale": "x"}]})",
        QStringLiteral("bad.json"));
    // Line() writes its own tags.json; the bad file has another name and is not overwritten by it.
    ConnectionSettings line = Line();
    line.tagsFile = path;
    QString error;
    // Calls the window itself and not the Connect helper, because the test needs the error text.
    QVERIFY(!window_->Connect(line, &error));
    QVERIFY2(error.contains(QStringLiteral("Broken")) && error.contains(QStringLiteral("scale")),
             qPrintable(error));
    QVERIFY(error.contains(path));
    QCOMPARE(window_->statusBar()->currentMessage(), error);
    QVERIFY(!session_->IsOpen());
  }

  // Adds tags to an open session: a valid one is polled without a new connect, and an invalid one
  // is refused without disturbing the rest.
  void TagsAddedByHandArePolled() {
    QVERIFY(Connect(Line()));
    TagSpec extra;
    extra.name = QStringLiteral("Extra");
    extra.address = QStringLiteral("D105");  // preset to 105
    extra.scale = 2;
    extra.unit = QStringLiteral("bar");
    QString error;
    QVERIFY2(session_->AddTag(extra, &error), qPrintable(error));
    const TagTableModel& table = *session_->Tags();
    // 105 x 2 is 210; with a whole-number scale the value has no decimals.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Extra", TagTableModel::kValue),
                              QStringLiteral("210 bar"), kSettleMs);
    // A new tag goes to the end, so the rows of the others stay as they were.
    QCOMPARE(RowOf(table, "Extra"), table.rowCount() - 1);

    TagSpec bad;
    bad.name = QStringLiteral("Bad");
    bad.address = QStringLiteral("Q7");
    QVERIFY(!session_->AddTag(bad, &error));
    QVERIFY2(error.contains(QStringLiteral("'Bad'")) && error.contains(QStringLiteral("address")),
             qPrintable(error));
    // A refused tag neither closes the session nor leaves a row behind.
    QVERIFY(session_->IsOpen());
    QCOMPARE(RowOf(table, "Bad"), -1);
  }

  // The built-in simulator's image, the traffic, the statistics and the trend outlive adding and
  // removing tags; the saved tag file holds the list as it is now.
  void ChangingTagsKeepsTheWorkspace() {
    ConnectionSettings line = Line();
    // Here the device is the simulator built into the panel, not the one in sim_. Its memory is
    // where the value written below lives, so a fresh one would lose it.
    line.SetDeviceText(QStringLiteral("sim"));
    QVERIFY(Connect(line));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Setpoint", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    WriteCheck check;
    QString error;
    const int setpoint = RowOf(table, "Setpoint");
    // Writes through the port without the question: CheckWrite turns the text into a check, and
    // Write takes that check, so the two go in this order.
    QVERIFY(session_->Port()->CheckWrite(setpoint, QStringLiteral("1.75"), &check, &error));
    QVERIFY2(session_->Port()->Write(setpoint, check, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Setpoint", TagTableModel::kValue),
                              QStringLiteral("1.75 degC"), kSettleMs);
    // The trend selects by row number, which the name has to be turned into first.
    session_->Trend()->Select({RowOf(table, "Tank1Level")}, table);
    QTRY_VERIFY_WITH_TIMEOUT(session_->Trend()->Series()[0].points.size() >= 2, kSettleMs);
    // Counts from before the change; afterwards they may only have grown, as a restart from zero
    // would show up as a smaller number.
    const int trafficBefore = session_->Traffic()->rowCount();
    const quint64 exchangesBefore = session_->Statistics()->Stats().exchanges;

    TagSpec extra;
    extra.name = QStringLiteral("Extra");
    extra.address = QStringLiteral("D105");
    QVERIFY2(session_->AddTag(extra, &error), qPrintable(error));
    // Offset stands above Setpoint, so Setpoint moves up from row 2 to row 1. The number in
    // setpoint is out of date from here on, and the code below looks rows up by name.
    QVERIFY2(session_->RemoveTag(RowOf(table, "Offset"), &error), qPrintable(error));
    QCOMPARE(RowOf(table, "Offset"), -1);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Extra", TagTableModel::kQuality), QStringLiteral("good"),
                              kSettleMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Setpoint", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    // Still the written 1.75, read again after the change: the simulator's memory was kept.
    QCOMPARE(Cell(table, "Setpoint", TagTableModel::kValue), QStringLiteral("1.75 degC"));
    QVERIFY(session_->Traffic()->rowCount() >= trafficBefore);
    QVERIFY(session_->Statistics()->Stats().exchanges >= exchangesBefore);
    const std::vector<TrendSeries>& series = session_->Trend()->Series();
    QCOMPARE(series.size(), size_t{1});
    // The series must still point at its tag's row in the changed table, and keep the points it
    // had.
    QCOMPARE(series[0].tag, RowOf(table, "Tank1Level"));
    QVERIFY(series[0].points.size() >= 2);

    const QString saved = dir_.filePath(QStringLiteral("saved.json"));
    QVERIFY2(session_->SaveTags(saved, &error), qPrintable(error));
    // Read back with the panel's own reader, so the file is checked as one that can be loaded
    // again.
    std::vector<TagSpec> back;
    QVERIFY2(ReadTagSpecs(saved, &back, &error), qPrintable(error));
    QStringList names;
    for (const TagSpec& tag : back) names << tag.name;
    QCOMPARE(names, QStringList({"Tank1Level", "Setpoint", "Pump2Run", "Heater", "Mode", "Extra"}));
    // The file keeps the address as it was given, without the station that the table puts in
    // front.
    QCOMPARE(back[1].address, QStringLiteral("D200@f32"));
    QCOMPARE(back[1].unit, QStringLiteral("degC"));
    QVERIFY(back[1].writable);
  }

  // A connect that fails, on the line or on its tag file, leaves the working session running as
  // it was, with its logs; and nothing is remembered from a connect the operator did not choose.
  void FailedConnectKeepsTheSession_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("tags");
    // An empty column leaves that part of Line() as it is, so each row has a single thing wrong.
    QTest::newRow("no such line") << "/dev/rk27-no-such-line" << QString();
    // This tag has a name but no address.
    QTest::newRow("bad tag file") << QString() << R"({"tags": [{"name": "X"}]})";
  }
  void FailedConnectKeepsTheSession() {
    QFETCH(QString, device);
    QFETCH(QString, tags);
    QVERIFY(Connect(Line()));
    const TagTableModel& table = *session_->Tags();
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Tank1Level", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    const QString description = session_->Description();
    const int trafficBefore = session_->Traffic()->rowCount();
    // Starts from the working settings and spoils only what the row names.
    ConnectionSettings wrong = Line();
    if (!device.isEmpty()) wrong.SetDeviceText(device);
    if (!tags.isEmpty()) wrong.tagsFile = WriteTags(tags.toUtf8().constData(), "wrong.json");
    QString error;
    QVERIFY(!window_->Connect(wrong, &error, true));
    QVERIFY(session_->IsOpen());
    QCOMPARE(session_->Description(), description);
    // The settings must be those of the line in use, not of the one just tried.
    QCOMPARE(session_->Settings().DeviceText(), sim_->Path());
    QVERIFY(session_->Traffic()->rowCount() >= trafficBefore);
    // Shows that the session is still being polled after the failure, and not merely open.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(table, "Tank1Level", TagTableModel::kQuality),
                              QStringLiteral("good"), kSettleMs);
    // Covers both connects: the good one, made without the third argument, and the failed one,
    // made with true.
    QVERIFY(settings_->allKeys().isEmpty());
  }

  // Passes settings through the dialog's widgets and back without showing it. The numbers all
  // differ, so two fields swapped on the way would be noticed.
  void ConnectionDialogKeepsEverySetting() {
    ConnectionSettings given;
    given.SetDeviceText(QStringLiteral("/dev/ttyS7"));
    given.baud = 9600;
    given.parity = 'O';
    given.stopBits = 2;
    given.defaultStation = 3;
    given.blockSize = 64;
    given.retries = 4;
    given.periodMs = 500;
    given.responseTimeoutMs = 300;
    given.refreshHz = 5;
    given.tagsFile = QStringLiteral("/tmp/plant.json");
    const ConnectionSettings back = ConnectionDialog(given).Settings();
    QCOMPARE(back.DeviceText(), given.DeviceText());
    QCOMPARE(back.baud, given.baud);
    QCOMPARE(back.parity, given.parity);
    QCOMPARE(back.stopBits, given.stopBits);
    QCOMPARE(back.defaultStation, given.defaultStation);
    QCOMPARE(back.blockSize, given.blockSize);
    QCOMPARE(back.retries, given.retries);
    QCOMPARE(back.periodMs, given.periodMs);
    QCOMPARE(back.responseTimeoutMs, given.responseTimeoutMs);
    QCOMPARE(back.refreshHz, given.refreshHz);
    QCOMPARE(back.tagsFile, given.tagsFile);
    QVERIFY(!back.autoBlockSize);
    given.autoBlockSize = true;
    const ConnectionSettings chosen = ConnectionDialog(given).Settings();
    QVERIFY(chosen.autoBlockSize);
    // Choosing the automatic size must not discard the number entered by hand.
    QCOMPARE(chosen.blockSize, given.blockSize);
    // A network device must come back too, although the other settings here are those of a serial
    // line.
    given.SetDeviceText(QStringLiteral("mbap://10.0.0.9:1502"));
    QCOMPARE(ConnectionDialog(given).Settings().DeviceText(), given.DeviceText());
  }

  // --help and --version answer without any display, and so does a slip on the command line.
  void CommandLineWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--baud <RATE>";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "rk27panel 1.";
    // A wrong argument ends with status 2, while the two rows that only ask for information end
    // with 0.
    QTest::newRow("slip") << QStringList{"-b", "7"} << 2 << "not a standard rate";
  }
  void CommandLineWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, text);
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tests' own platform setting would be inherited by the child, so it is removed together
    // with both display variables.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    panel.setProcessEnvironment(env);
    panel.start(QStringLiteral(RK27PANEL_PATH), arguments);
    // False on a timeout and also when the program could not be started.
    QVERIFY(panel.waitForFinished(kSettleMs));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), status);
    // Both streams are joined, so a row need not say which of them carries its text.
    const QString output =
        QString::fromUtf8(panel.readAllStandardOutput() + panel.readAllStandardError());
    QVERIFY2(output.contains(text), qPrintable(output));
  }

  // Runs the panel as a separate process against this test's simulator; the window opened by init
  // stays unconnected and leaves the line to it.
  void ScreenshotFromTheCommandLine() {
    const QString png = dir_.filePath(QStringLiteral("panel.png"));
    QProcess panel;
    panel.setProgram(QStringLiteral(RK27PANEL_PATH));
    panel.setArguments({"--tags", WriteTags(kPlantTags), "--device", sim_->Path(), "--screenshot",
                        png, "--after", "1"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Puts the child's configuration into the temporary directory, away from the user's own; the
    // last check looks for it there.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
    panel.setProcessEnvironment(env);
    panel.start();
    QVERIFY(panel.waitForFinished(kSettleMs * 2));
    QCOMPARE(panel.exitCode(), 0);
    // Null when the file is missing or is not a readable image.
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 0 && image.height() > 0);
    // A run from the command line leaves the remembered connection alone.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("rk27/rk27panel.conf"))));
  }

 private:
  // Writes into the fixture's directory and returns the full path, or an empty string when the
  // file cannot be opened. The same name overwrites the earlier file; the file is closed when the
  // function returns.
  QString WriteTags(const char* json, const QString& name = QStringLiteral("tags.json")) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(json);
    return path;
  }

  // Settings that suit the simulator, with a short timeout and no pause between passes so that
  // values arrive quickly. Each call writes the plant's tag file anew; tests change single fields
  // of the result.
  ConnectionSettings Line() {
    ConnectionSettings line;
    line.SetDeviceText(sim_->Path());
    line.baud = 115200;  // the simulator's own settings
    line.parity = 'N';
    line.periodMs = 0;
    line.responseTimeoutMs = 200;
    line.tagsFile = WriteTags(kPlantTags);
    return line;
  }

  // Types `text` into the value cell of `tag` and presses Enter.
  void TypeInto(const QString& tag, const QString& text) {
    // The row comes from the tag table but is used in the view's model, so the two must list the
    // tags in the same order.
    QTableView* view = window_->TagView();
    const QModelIndex cell =
        view->model()->index(RowOf(*session_->Tags(), tag), TagTableModel::kValue);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // The view creates its editor as a child of the viewport when editing starts. A failed check
    // here leaves only this helper; the calling test goes on and fails at its next wait.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    // Selected first, so that the typed text replaces what the editor holds and is not added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
  }

  // Null when no modal widget is open or when it is something other than a message box, so it
  // serves both to wait for the question and to prove there is none.
  static QMessageBox* Question() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  }

  // Compares the whole text, and gives null when no action of the window has it.
  QAction* ActionNamed(const QString& text) const {
    for (QAction* action : window_->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  // Prints the reason for a failure, which a bare QVERIFY on the result would not show.
  bool Connect(const ConnectionSettings& line) {
    QString error;
    const bool ok = window_->Connect(line, &error);
    if (!ok) qWarning("%s", qPrintable(error));
    return ok;
  }

  // Owned per test: init creates it, cleanup destroys it after the panel has closed, and a test
  // may replace it before connecting.
  std::unique_ptr<SimLine> sim_;
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelSimTest)
#include "panel_sim_test.moc"
