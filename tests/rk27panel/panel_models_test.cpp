// The panel's models over a fake session: what the table, statistics, traffic and trend show,
// how edits become writes, and the settings and command line the panel starts from.
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "rk27panel/model/alarm_list.h"
#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/line_watch.h"
#include "rk27panel/model/panel_options.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/statistics_model.h"
#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/traffic_log.h"
#include "rk27panel/model/trend_samples.h"

namespace rk27panel::test {
namespace {

// An invalid QVariant turns into an empty string here, so a check for empty text cannot tell a
// blank cell from a role or column the model does not answer for.
QString Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role).toString();
}

// The state travels as an int under kCellStateRole. A cell without that role reads as 0, so
// comparing with the exact state expected says more than comparing with zero.
int StateOf(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column), kCellStateRole).toInt();
}

// "name=value" for each row of the statistics.
QStringList Rows(const QAbstractItemModel& model) {
  // The text is taken as shown, so detail rows keep their leading spaces and the tests below must
  // write them, as in "  meaning of 41 (41)=3".
  QStringList rows;
  for (int r = 0; r < model.rowCount(); ++r) rows << Cell(model, r, 0) + '=' + Cell(model, r, 1);
  return rows;
}

// Name and address are the same text, so a test can find the tag by either; the other fields keep
// the defaults of TagSpec.
TagSpec HandTag(const QString& address) {
  TagSpec tag;
  tag.name = address;
  tag.address = address;
  return tag;
}

// The bytes are the same six in each event, so the tests tell events apart by `request`. Code,
// text and failure stay at their defaults until a test sets them.
TrafficEvent Event(TrafficKind kind, const QString& request) {
  TrafficEvent e;
  e.kind = kind;
  e.time = QDateTime::currentDateTimeUtc();
  e.request = request;
  e.bytes = QByteArray::fromHex("01039c400001");
  return e;
}

}  // namespace

// The cases share no state: each one builds its own port and models. A test puts values into the
// fake port, then hands the models a time of its choosing, so ages and outages come out exact
// without waiting. Qt Test pairs a slot named X_data with X and runs X once per row.
class PanelModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // Takes the three plant tags through no value, good, stale and given up. The values go in at the
  // port and the texts are read back after a Refresh, whose time argument decides the ages shown.
  void TableShowsValuesWithUnitsAndQuality() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(Cell(table, 0, TagTableModel::kAddress), QStringLiteral("1/D100"));
    // Without a value the cell is a bare dash: the unit is not appended to it.
    QCOMPARE(Cell(table, 0, TagTableModel::kValue), QStringLiteral("-"));
    QCOMPARE(Cell(table, 0, TagTableModel::kQuality), QStringLiteral("no value yet"));

    const QDateTime read = QDateTime::currentDateTimeUtc();
    port.SetValue(0, Good(QStringLiteral("12.5"), 12.5, read));
    // A stale value is a good one whose quality is lowered, so its text and read time stay and the
    // table can still show both.
    TagValue stale = Good(QStringLiteral("3.5"), 3.5, read);
    stale.quality = Quality::kStale;
    port.SetValue(1, stale);
    TagValue givenUp;
    givenUp.quality = Quality::kGivenUp;
    givenUp.code = 41;
    port.SetValue(2, givenUp);
    // Read at 0 and refreshed at 12.5 s: the stale age is cut to whole seconds, so the row below
    // expects "stale, 12 s".
    table.Refresh(read.addMSecs(12500));

    QCOMPARE(Cell(table, 0, TagTableModel::kValue), QStringLiteral("12.5 m"));
    QCOMPARE(Cell(table, 0, TagTableModel::kQuality), QStringLiteral("good"));
    QVERIFY(!Cell(table, 0, TagTableModel::kLastGood).isEmpty());
    QCOMPARE(Cell(table, 1, TagTableModel::kValue), QStringLiteral("3.5 degC"));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality), QStringLiteral("stale, 12 s"));
    QCOMPARE(Cell(table, 2, TagTableModel::kQuality),
             QStringLiteral("given up: meaning of 41 (41)"));
    QCOMPARE(Cell(table, 2, TagTableModel::kValue), QStringLiteral("-"));
    // No code was set on the stale value, so the tip falls back to code 0. The wording comes from
    // the fake port, which words a code as "meaning of" its number.
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality, Qt::ToolTipRole),
             QStringLiteral("last read failed: meaning of 0 (0)"));
    // An exception text takes the place of the code's meaning, while the code itself stays in the
    // brackets.
    givenUp.exception = QStringLiteral("exception 2, illegal data address");
    port.SetValue(2, givenUp);
    // 185 s after the read the age is given in whole minutes, "3 min". Tag 1 was not set again;
    // the later refresh time alone changes its text.
    table.Refresh(read.addSecs(3 * 60 + 5));
    QCOMPARE(Cell(table, 2, TagTableModel::kQuality),
             QStringLiteral("given up: exception 2, illegal data address (41)"));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality), QStringLiteral("stale, 3 min"));
    QCOMPARE(StateOf(table, 0, TagTableModel::kQuality), static_cast<int>(CellState::kGood));
    QCOMPARE(StateOf(table, 1, TagTableModel::kQuality), static_cast<int>(CellState::kStale));
    QCOMPARE(StateOf(table, 2, TagTableModel::kQuality), static_cast<int>(CellState::kFailed));
    // Only a good value is shown plain; one kept after a failed read is dimmed with its time.
    QCOMPARE(StateOf(table, 0, TagTableModel::kValue), static_cast<int>(CellState::kPlain));
    QCOMPARE(StateOf(table, 1, TagTableModel::kValue), static_cast<int>(CellState::kDimmed));
    QCOMPARE(StateOf(table, 1, TagTableModel::kLastGood), static_cast<int>(CellState::kDimmed));
  }

  // Any quality but good, whatever the host calls it, is not shown as good.
  void EveryQualityButGoodIsShownNotGood() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    const QDateTime read = QDateTime::currentDateTimeUtc();
    const int good = static_cast<int>(Quality::kGood);
    // The qualities are walked as integers, and the walk goes one past kGivenUp, so that a number
    // beyond that enumerator is covered too.
    for (int q = static_cast<int>(Quality::kNoValue); q <= static_cast<int>(Quality::kGivenUp) + 1;
         ++q) {
      if (q == good) continue;
      // The value starts out good, with text and a fresh read time. The quality is then the one
      // thing that can keep it from being shown as good.
      TagValue value = Good(QStringLiteral("7"), 7, read);
      value.quality = static_cast<Quality>(q);
      port.SetValue(0, value);
      table.Refresh(read.addSecs(2));
      QVERIFY2(Cell(table, 0, TagTableModel::kQuality) != QStringLiteral("good"),
               qPrintable(QString::number(q)));
      QVERIFY(StateOf(table, 0, TagTableModel::kQuality) != static_cast<int>(CellState::kGood));
      QCOMPARE(StateOf(table, 0, TagTableModel::kValue), static_cast<int>(CellState::kDimmed));
    }
  }

  // Counts dataChanged signals over a series of refreshes. A view repaints on these signals, so a
  // row that signals without a visible change costs work and one that misses a change shows old
  // text.
  void RefreshSignalsOnlyTheRowsThatChanged() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    // Nothing was set since Attach, so this refresh must stay silent.
    table.Refresh(t0);
    QCOMPARE(changed.count(), 0);

    port.SetValue(1, Good(QStringLiteral("1"), 1, t0));
    table.Refresh(t0);
    QCOMPARE(changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index; both on row
    // 1 means that its neighbours were not included.
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), 1);
    // A good value shows no age, so five seconds passing change nothing in its row.
    table.Refresh(t0.addSecs(5));
    QCOMPARE(changed.count(), 1);

    // A stale value's age changes the row once a second, not on every refresh.
    TagValue stale = Good(QStringLiteral("1"), 1, t0);
    stale.quality = Quality::kStale;
    port.SetValue(1, stale);
    // The value was read at t0. At 1100 ms the row turns stale with an age of 1 s, at 1900 ms the
    // age is still 1 s, and at 2000 ms it becomes 2 s. That makes two signals for the three
    // refreshes.
    table.Refresh(t0.addMSecs(1100));
    QCOMPARE(changed.count(), 2);
    table.Refresh(t0.addMSecs(1900));
    QCOMPARE(changed.count(), 2);
    table.Refresh(t0.addMSecs(2000));
    QCOMPARE(changed.count(), 3);
  }

  // Follows a write through its two steps: ProposeWrite checks the typed text and fills in what
  // the operator is asked to confirm, and Write queues it. Then the port reports the result and
  // the row changes back.
  void AConfirmedProposalQueuesTheWrite() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    port.SetValue(1, Good(QStringLiteral("20"), 20, t0));
    port.SetValue(2, Good(QStringLiteral("0"), 0, t0));
    table.Refresh(t0);
    // Editing needs both a writable tag and the value column: row 0 fails the first condition, the
    // name cell of row 1 the second, and the value cell of row 1 meets both.
    QVERIFY(!(table.flags(table.index(0, TagTableModel::kValue)) & Qt::ItemIsEditable));
    QVERIFY(!(table.flags(table.index(1, TagTableModel::kName)) & Qt::ItemIsEditable));
    QVERIFY(table.flags(table.index(1, TagTableModel::kValue)) & Qt::ItemIsEditable);
    WriteProposal proposal;
    // A refused proposal leaves its reason in the Write column of the row, even though no write
    // was queued.
    QVERIFY(!table.ProposeWrite(0, QStringLiteral("5"), &proposal));
    QCOMPARE(Cell(table, 0, TagTableModel::kWrite), QStringLiteral("refused: not writable"));

    port.SetRange(QStringLiteral("-10 to 90"));
    // The typed text loses its surrounding blanks and gains the tag's unit. The range came from
    // the port without a unit and gets the same one.
    QVERIFY(table.ProposeWrite(1, QStringLiteral(" 21.5 "), &proposal));
    QCOMPARE(proposal.tag, QStringLiteral("Setpoint"));
    QCOMPARE(proposal.current, QStringLiteral("20 degC"));
    QCOMPARE(proposal.value, QStringLiteral("21.5 degC"));
    QCOMPARE(proposal.range, QStringLiteral("-10 to 90 degC"));
    QVERIFY(port.Written().empty());  // a proposal queues nothing

    QVERIFY(table.Write(proposal));
    // The port receives the row and the number: tag 1 and 21.5, without the unit that the proposal
    // shows.
    QCOMPARE(port.Written(), (std::vector<std::pair<int, double>>{{1, 21.5}}));
    // Pending: the PLC's last value, dimmed, and the value being written beside it.
    QCOMPARE(Cell(table, 1, TagTableModel::kValue), QStringLiteral("20 degC"));
    // The quality of the last read is still good here; the pending write alone dims the value,
    // because the PLC may soon hold another one.
    QCOMPARE(StateOf(table, 1, TagTableModel::kValue), static_cast<int>(CellState::kDimmed));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality), QStringLiteral("write pending"));
    QCOMPARE(Cell(table, 1, TagTableModel::kWrite), QStringLiteral("pending: 21.5 degC"));
    // A refresh must not put the value being written in place of the one last read, nor drop the
    // pending state.
    table.Refresh(t0.addSecs(1));
    QCOMPARE(Cell(table, 1, TagTableModel::kValue), QStringLiteral("20 degC"));

    // The write fails, not the reading. The Write column therefore turns to failed, and the
    // quality goes back to "good" from "write pending".
    port.SetWrite(1, WriteStatus{WriteState::kGivenUp, 41, QString()});
    table.Refresh(t0.addSecs(2));
    QCOMPARE(Cell(table, 1, TagTableModel::kWrite), QStringLiteral("given up: meaning of 41 (41)"));
    QCOMPARE(StateOf(table, 1, TagTableModel::kWrite), static_cast<int>(CellState::kFailed));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality), QStringLiteral("good"));

    // A bit is confirmed as ON or OFF, and its value's doubt is named.
    TagValue stale = Good(QStringLiteral("0"), 0, t0);
    stale.quality = Quality::kStale;
    port.SetValue(2, stale);
    // The value was read at t0, so at 4 s the proposal gives the doubt as "stale, 4 s" beside OFF,
    // and the operator sees that the current value may be out of date.
    table.Refresh(t0.addSecs(4));
    QVERIFY(table.ProposeWrite(2, QStringLiteral("1"), &proposal));
    QCOMPARE(proposal.current, QStringLiteral("OFF (stale, 4 s)"));
  }

  // Refused when checked or when queued (the session refuses a write while the line is down):
  // the Write column and the message say why, and nothing shows as pending.
  void RefusedWriteNamesTheTagAndReason_data() {
    QTest::addColumn<bool>("atCheck");
    QTest::newRow("checked") << true;
    QTest::newRow("queued") << false;
  }

  // Both rows must end the same way, whichever step refuses. The middle part picks the step, and
  // all checks after it are shared.
  void RefusedWriteNamesTheTagAndReason() {
    QFETCH(bool, atCheck);
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    const QString reason = QStringLiteral("the line is down");
    // The signal carries one text, "tag: reason", while the Write column says "refused: reason"
    // because the row already names the tag.
    QSignalSpy refused(&table, &TagTableModel::WriteRefused);
    WriteProposal proposal;
    if (atCheck) {
      port.RefuseChecks(reason);
      QVERIFY(!table.ProposeWrite(2, QStringLiteral("1"), &proposal));
    } else {
      // Here the check passes and the port turns the write down when it is queued, so ProposeWrite
      // succeeds and Write returns false.
      port.RefuseWrites(reason);
      QVERIFY(table.ProposeWrite(2, QStringLiteral("1"), &proposal));
      QVERIFY(!table.Write(proposal));
    }
    QVERIFY(port.Written().empty());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused[0][0].toString(), QStringLiteral("Pump2Run: the line is down"));
    QCOMPARE(Cell(table, 2, TagTableModel::kWrite), QStringLiteral("refused: the line is down"));
    QCOMPARE(StateOf(table, 2, TagTableModel::kWrite), static_cast<int>(CellState::kFailed));
    // The refusal has to outlast a refresh, or the operator could miss it.
    table.Refresh(QDateTime::currentDateTimeUtc());
    QCOMPARE(Cell(table, 2, TagTableModel::kWrite), QStringLiteral("refused: the line is down"));

    // The next write queued clears the refusal.
    port.RefuseChecks(QString());
    // Both refusals are lifted, whichever of them the data row used, so the rest runs alike for
    // both.
    port.RefuseWrites(QString());
    QVERIFY(table.ProposeWrite(2, QStringLiteral("1"), &proposal));
    QVERIFY(table.Write(proposal));
    // The pump has no unit, so the pending text ends with the value as typed.
    QCOMPARE(Cell(table, 2, TagTableModel::kWrite), QStringLiteral("pending: 1"));
  }

  void StatisticsCountGiveUpsByCode() {
    FakeSessionPort port(PlantTags());
    PortStats stats;
    // 200 exchanges with 150 accepted leave 50 lost, and 50 / 200 gives the 25.0 % expected below.
    // The loss is thus not taken from the five give-ups.
    stats.exchanges = 200;
    stats.accepted = 150;
    // The total row adds up the codes, 3 + 2 = 5, and each code gets an indented row of its own
    // under it.
    stats.givenUpByCode = {{41, 3}, {71, 2}};
    stats.exceptions = {{QStringLiteral("exception 2, illegal data address"), 4}};
    stats.plan = QStringLiteral("driver, block size 61 (auto)");
    rk27host::StationTally station;
    station.requests = 7;
    station.answered = 5;
    station.retries = 1;
    station.givenUp = 1;
    station.exceptions["exception 2, illegal data address"] = 4;
    stats.stations[3] = station;
    StatisticsModel model;
    model.Attach(&port);
    // A fresh LineWatch has seen no outage, so the loss here comes from failed exchanges alone.
    model.Show(stats, LineWatch());
    const QStringList rows = Rows(model);
    QVERIFY2(rows.contains(QStringLiteral("Given up=5")), qPrintable(rows.join(';')));
    QVERIFY(rows.contains(QStringLiteral("  meaning of 41 (41)=3")));
    QVERIFY(rows.contains(QStringLiteral("  meaning of 71 (71)=2")));
    QVERIFY(rows.contains(QStringLiteral("Loss=25.0 %")));
    QVERIFY(rows.contains(QStringLiteral("Outages=0 (0.0 s down)")));
    QVERIFY(rows.contains(QStringLiteral("Read plan=driver, block size 61 (auto)")));
    // Exception replies are counted apart from the give-ups, not as one of them.
    const int exceptions = rows.indexOf(QStringLiteral("Exceptions=4"));
    // indexOf gives -1 for a row that is not there, so this comparison also fails if the
    // exceptions row is absent.
    QVERIFY(exceptions > rows.indexOf(QStringLiteral("  meaning of 71 (71)=2")));
    // value() returns an empty string past the end of the list, so a missing detail row fails the
    // comparison instead of stopping the program.
    QCOMPARE(rows.value(exceptions + 1), QStringLiteral("  exception 2, illegal data address=4"));
    QVERIFY(rows.contains(
        QStringLiteral("Station 3=7 requests, 5 answered, 1 retries, 1 given up; 4 x exception 2, "
                       "illegal data address")));
  }

  // The time the line is down counts as lost at the rate the line ran while up.
  void LossCountsOutages_data() {
    QTest::addColumn<int>("exchanges");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("upSeconds");
    QTest::addColumn<int>("downSeconds");
    QTest::addColumn<QString>("loss");
    QTest::newRow("failures only") << 200 << 150 << 20 << 0 << "25.0 %";
    // 100 exchanges in 10 s up are 10 a second. The 10 s down count as 100 more, all lost: 100 of
    // 200.
    QTest::newRow("half the time down") << 100 << 100 << 10 << 10 << "50.0 %";
    // 200 exchanges in 15 s make about 13.3 a second, so 5 s down add about 66.7 lost ones. With
    // the 50 failures that is 116.7 of 266.7, or 43.75 %, shown as 43.8 %.
    QTest::newRow("failures and an outage") << 200 << 150 << 15 << 5 << "43.8 %";
    // There was no time up to take a rate from, yet the whole time watched was an outage, so the
    // loss must come out as 100 % and not as zero.
    QTest::newRow("down from the start") << 0 << 0 << 0 << 30 << "100.0 %";
    // With no exchanges and no time watched, the division must not show up as a NaN or an
    // infinity.
    QTest::newRow("nothing yet") << 0 << 0 << 0 << 0 << "0.0 %";
  }

  void LossCountsOutages() {
    QFETCH(int, exchanges);
    QFETCH(int, accepted);
    QFETCH(int, upSeconds);
    QFETCH(int, downSeconds);
    QFETCH(QString, loss);
    PortStats stats;
    stats.exchanges = static_cast<quint64>(exchanges);
    stats.accepted = static_cast<quint64>(accepted);
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    LineWatch line;
    // The first report starts the clock and the second one closes the time up. With upSeconds at 0
    // both fall on t0, and the outage begins at once.
    line.Update(QString(), t0);
    line.Update(QString(), t0.addSecs(upSeconds));
    if (downSeconds > 0) {
      // The outage starts at the very instant the time up ends, so that the two spans add up to
      // the whole time watched.
      line.Update(QStringLiteral("no device"), t0.addSecs(upSeconds));
      line.Update(QString(), t0.addSecs(upSeconds + downSeconds));
    }
    StatisticsModel model;
    // No port is attached: the numbers hold no give-up codes that would need wording.
    model.Show(stats, line);
    const QStringList rows = Rows(model);
    QVERIFY2(rows.contains(QStringLiteral("Loss=") + loss), qPrintable(rows.join(';')));
    if (downSeconds > 0) {
      QVERIFY(rows.contains(QStringLiteral("Outages=1 (%1.0 s down)").arg(downSeconds)));
    }
  }

  // An empty report means that the line is up, and a text means that it is down for that reason.
  // The test steps a second at a time through two outages and counts what is signalled.
  void LineWatchFollowsTheSessionsReports() {
    LineWatch line;
    QSignalSpy changed(&line, &LineWatch::Changed);
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    line.Update(QString(), t0);
    QVERIFY(!line.Down());
    // A first report of a line that is up is no change, so a listener hears nothing at the start.
    QCOMPARE(changed.count(), 0);
    line.Update(QStringLiteral("cannot open /dev/ttyUSB0"), t0.addSecs(1));
    QVERIFY(line.Down());
    QCOMPARE(line.DownSince(), t0.addSecs(1));
    QCOMPARE(changed.count(), 1);
    // The same reason reported again is silent, though the session may repeat it at each refresh.
    line.Update(QStringLiteral("cannot open /dev/ttyUSB0"), t0.addSecs(2));
    QCOMPARE(changed.count(), 1);
    // Another reason within the same outage: one outage, the banner follows the reason.
    line.Update(QStringLiteral("no such device"), t0.addSecs(3));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(line.Error(), QStringLiteral("no such device"));
    // A new reason does not restart the outage: it still counts from second 1.
    QCOMPARE(line.DownSince(), t0.addSecs(1));
    line.Update(QString(), t0.addSecs(4));
    QVERIFY(!line.Down());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(line.Outages(), 1);
    // Down from second 1 to second 4 is 3000 ms. The watch itself runs from t0, which gives 4000
    // ms on the next line.
    QCOMPARE(line.DownMs(), 3000);
    QCOMPARE(line.WatchedMs(), 4000);
    line.Update(QStringLiteral("gone"), t0.addSecs(5));
    QCOMPARE(line.Outages(), 2);
    // Reset is called in the middle of the second outage and must end that as well, not just clear
    // the totals.
    line.Reset();
    QVERIFY(!line.Down());
    QCOMPARE(line.Outages(), 0);
    // The five signals are: down, another reason, up, down again, and the reset.
    QCOMPARE(changed.count(), 5);
  }

  // Paused, the rows stand still and the events are still recorded; saved files start with a
  // header.
  void TrafficKeepsTheNewestAndHoldsWhilePaused() {
    TrafficLog log(3);
    std::vector<TrafficEvent> events;
    // Five events, 0 to 4, go into a log of three in one batch; 0 and 1 drop out and row 0 shows
    // 2.
    for (int i = 0; i < 5; ++i) events.push_back(Event(TrafficKind::kFrameOut, QString::number(i)));
    log.Append(events);
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(Cell(log, 0, TrafficLog::kRequest), QStringLiteral("2"));
    // One more event pushes out 2, so the rows are now 3, 4 and 5 and the newest stands last.
    log.Append({Event(TrafficKind::kReplyIn, QStringLiteral("5"))});
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(Cell(log, 2, TrafficLog::kRequest), QStringLiteral("5"));
    QCOMPARE(Cell(log, 2, TrafficLog::kBytes), QStringLiteral("01 03 9C 40 00 01"));

    log.SetPaused(true);
    log.Append({Event(TrafficKind::kFrameOut, QStringLiteral("6"))});
    // Event 6 was appended while paused. Row 2 must still show 5, or the rows would slip away
    // under the reader.
    QCOMPARE(Cell(log, 2, TrafficLog::kRequest), QStringLiteral("5"));

    // Text takes row numbers as shown, so row 2 is event 5 even though 6 has been recorded. Its
    // line ends in a tab because the result column is empty.
    const QStringList lines = log.Text({2}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].endsWith(QStringLiteral("\tin\t5\t01 03 9C 40 00 01\t")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.txt"));
    // Each header entry becomes one line marked with "# ", after the line that the log writes
    // itself.
    log.SetHeader({QStringLiteral("line: sim")});
    QString error;
    QVERIFY2(log.Save(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(saved.size(), 6);
    QVERIFY(saved[0].startsWith(QStringLiteral("# rk27panel traffic, saved ")));
    QCOMPARE(saved[1], QStringLiteral("# line: sim"));
    // The file ends with event 6, although the paused rows do not show it: saving takes what was
    // recorded, not what is displayed.
    QVERIFY(saved[5].contains(QStringLiteral("\t6\t")));

    // On resuming, the rows catch up with what came in meanwhile and still keep to the limit of
    // three.
    log.SetPaused(false);
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(Cell(log, 2, TrafficLog::kRequest), QStringLiteral("6"));
  }

  // The result cell joins the number and the text as "71 exception 2, illegal data address". Its
  // colour follows from the failure mark of the event.
  void TrafficResultShowsCodeAndMeaning() {
    TrafficLog log;
    TrafficEvent e = Event(TrafficKind::kResult, QStringLiteral("1/D100:4"));
    e.code = 71;
    e.text = QStringLiteral("exception 2, illegal data address");
    e.failure = true;
    log.Append({e});
    QCOMPARE(Cell(log, 0, TrafficLog::kResult),
             QStringLiteral("71 exception 2, illegal data address"));
    QCOMPARE(StateOf(log, 0, TrafficLog::kResult), static_cast<int>(CellState::kFailed));
  }

  void TrendSamplesGoodValuesAndExportsCsv() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    // The limit counts points per series, not over the whole trend.
    TrendSamples trend(2);
    // The table has rows 0 to 2, so 7 names no tag. It is dropped, which leaves two series.
    trend.Select({0, 2, 7}, table);
    QCOMPARE(trend.Series().size(), size_t{2});

    // Three readings, each taken at its read time by the refresh after it.
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    // The values are read at 1000, 1100 and 1200 ms and sampled 50 ms after each. Refresh must
    // come before Sample, which takes the values from the table.
    for (int i = 0; i < 3; ++i) {
      port.SetValue(0, Good(QStringLiteral("1"), 1, t0.addMSecs(100 * i)));
      table.Refresh(t0.addMSecs(100 * i + 50));
      trend.Sample(t0.addMSecs(100 * i + 50), table);
    }
    QCOMPARE(trend.Series()[0].points.size(), 2);  // capacity 2 keeps the newest
    // The oldest point left is the read at 1100 ms. The x value is the read time in milliseconds
    // since the epoch, not the 1150 ms at which it was sampled.
    QCOMPARE(trend.Series()[0].points[0].x(), 1100.0);
    QVERIFY(trend.Series()[1].points.isEmpty());  // no value yet: nothing plotted

    // Tag 0 stays selected while tag 2 goes, so the export below holds the rows of one tag.
    trend.Select({0}, table);
    QCOMPARE(trend.Series()[0].points.size(), 2);  // kept across a new selection

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    QString error;
    QVERIFY2(trend.ExportCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("time,tag,value,unit,quality\n"
                            "1970-01-01T00:00:01.100Z,Tank1Level,1,m,good\n"
                            "1970-01-01T00:00:01.200Z,Tank1Level,1,m,good\n"));
    // The folder does not exist, so the file cannot be opened. The failure must be reported with
    // the path and not lost.
    QVERIFY(!trend.ExportCsv(dir.filePath(QStringLiteral("no/such/dir.csv")), &error));
    QVERIFY(error.contains(QStringLiteral("no/such/dir.csv")));
  }

  void DeviceText_data() {
    QTest::addColumn<QString>("text");
    // The kind is passed as an int, so the enum needs no registration as a Qt metatype to serve as
    // a test column.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("back");
    QTest::newRow("sim") << "sim" << static_cast<int>(LinkKind::kSim) << "sim";
    QTest::newRow("serial") << "/dev/ttyUSB0" << static_cast<int>(LinkKind::kSerial)
                            << "/dev/ttyUSB0";
    QTest::newRow("tcp") << "tcp://10.0.0.5:4001" << static_cast<int>(LinkKind::kTcp)
                         << "tcp://10.0.0.5:4001";
    // Without a port the text gets 502, the registered Modbus TCP port, and reading it back shows
    // that port written out.
    QTest::newRow("mbap without port")
        << "mbap://plc1" << static_cast<int>(LinkKind::kMbap) << "mbap://plc1:502";
  }

  // Goes both ways: the text sets the kind and its fields, and the text built again from them must
  // match the expected form.
  void DeviceText() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, back);
    ConnectionSettings settings;
    settings.SetDeviceText(text);
    QCOMPARE(static_cast<int>(settings.kind), kind);
    QCOMPARE(settings.DeviceText(), back);
  }

  void SettingsAreRememberedAndDamageIgnored() {
    QTemporaryDir dir;
    // The store is an INI file in a temporary folder, so the test does not touch the user's own
    // settings.
    QSettings store(dir.filePath(QStringLiteral("panel.ini")), QSettings::IniFormat);
    ConnectionSettings saved;
    saved.SetDeviceText(QStringLiteral("/dev/ttyS3"));
    saved.baud = 9600;
    saved.parity = 'N';
    saved.blockSize = 64;
    saved.refreshHz = 5;
    saved.tagsFile = QStringLiteral("/tmp/plant.json");
    saved.Save(store);
    ConnectionSettings loaded = ConnectionSettings::Load(store);
    QCOMPARE(loaded.DeviceText(), QStringLiteral("/dev/ttyS3"));
    QCOMPARE(loaded.baud, 9600);
    QCOMPARE(loaded.parity, 'N');
    QCOMPARE(loaded.blockSize, 64);
    QCOMPARE(loaded.refreshHz, 5);
    QCOMPARE(loaded.tagsFile, QStringLiteral("/tmp/plant.json"));
    // A number in the block size entry turns the automatic choice off when it is loaded.
    QVERIFY(!loaded.autoBlockSize);

    // "auto" and the number share one entry, so saving it overwrites the 64. After loading,
    // blockSize is back at its default, as checked below.
    saved.autoBlockSize = true;
    saved.Save(store);
    QCOMPARE(store.value(QStringLiteral("connection/blockSize")).toString(),
             QStringLiteral("auto"));
    loaded = ConnectionSettings::Load(store);
    QVERIFY(loaded.autoBlockSize);
    QCOMPARE(loaded.blockSize, ConnectionSettings().blockSize);

    // Three entries are damaged in different ways: a word for a number, an unknown letter and a
    // rate of zero. Each falls back to its own default, and loading goes on.
    store.setValue(QStringLiteral("connection/baud"), QStringLiteral("fast"));
    store.setValue(QStringLiteral("connection/parity"), QStringLiteral("X"));
    store.setValue(QStringLiteral("connection/refreshHz"), 0);
    loaded = ConnectionSettings::Load(store);
    // Comparing with a default object keeps the test valid when a default is changed.
    const ConnectionSettings defaults;
    QCOMPARE(loaded.baud, defaults.baud);
    QCOMPARE(loaded.parity, defaults.parity);
    QCOMPARE(loaded.refreshHz, defaults.refreshHz);
  }

  // A remembered value is taken as the command lines take it: within their ranges, a baud rate
  // of the standard list; anything else is damage and leaves the default.
  void RememberedSettingsTakeTheCommandLineRanges_data() {
    // Most rows stand at the edge of a range, some with a partner just beyond it: 247 and 248 for
    // the station, 123 and 124 for the block size, 100 and 101 for the retries.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("taken");
    QTest::newRow("highest baud") << "baud" << QVariant(230400) << true;
    // 9601 lies between accepted rates, so a plain range check would let it through; the value
    // must be in the list.
    QTest::newRow("baud between the rates") << "baud" << QVariant(9601) << false;
    QTest::newRow("baud above the list") << "baud" << QVariant(4000000) << false;
    QTest::newRow("two stop bits") << "stopBits" << QVariant(2) << true;
    QTest::newRow("three stop bits") << "stopBits" << QVariant(3) << false;
    QTest::newRow("last station") << "defaultStation" << QVariant(247) << true;
    QTest::newRow("broadcast station") << "defaultStation" << QVariant(0) << false;
    QTest::newRow("station 248") << "defaultStation" << QVariant(248) << false;
    QTest::newRow("largest block") << "blockSize" << QVariant(123) << true;
    QTest::newRow("block of 124") << "blockSize" << QVariant(124) << false;
    QTest::newRow("most retries") << "retries" << QVariant(100) << true;
    QTest::newRow("101 retries") << "retries" << QVariant(101) << false;
    QTest::newRow("an hour's period") << "periodMs" << QVariant(3600000) << true;
    QTest::newRow("negative period") << "periodMs" << QVariant(-1) << false;
    QTest::newRow("shortest timeout") << "responseTimeoutMs" << QVariant(1) << true;
    QTest::newRow("timeout over a minute") << "responseTimeoutMs" << QVariant(60001) << false;
    QTest::newRow("odd parity") << "parity" << QVariant(QStringLiteral("O")) << true;
    // The store holds parity as a single letter, so a word is damage here, although -P takes "odd"
    // on the command line.
    QTest::newRow("parity word") << "parity" << QVariant(QStringLiteral("Odd")) << false;
  }

  // Stores one entry, loads it and saves the result to a second file. What comes out there shows
  // whether the value was taken, and one comparison serves all the keys.
  void RememberedSettingsTakeTheCommandLineRanges() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString entry = QStringLiteral("connection/") + key;
    QSettings store(dir.filePath(QStringLiteral("panel.ini")), QSettings::IniFormat);
    store.setValue(entry, stored);
    QSettings back(dir.filePath(QStringLiteral("back.ini")), QSettings::IniFormat);
    ConnectionSettings::Load(store).Save(back);
    QSettings defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // The defaults are written by the same Save, so the expected text has the same form as the one
    // under test.
    ConnectionSettings().Save(defaults);
    QCOMPARE(back.value(entry).toString(),
             taken ? stored.toString() : defaults.value(entry).toString());
  }

  void CommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    // The error column holds a part of the message, enough to show that it names the option or the
    // value at fault.
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("start") << QStringList{"--tags", "plant.json", "--device", "sim"} << "";
    QTest::newRow("screenshot") << QStringList{"--device", "sim",     "--screenshot",
                                               "a.png",    "--after", "1.5"}
                                << "";
    QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    QTest::newRow("stray argument") << QStringList{"sim"} << "'sim'";
    QTest::newRow("bad after") << QStringList{"--device", "sim", "--after", "soon"} << "soon";
    // The -1 has to be read as the value of --after and then refused, not taken for an option of
    // its own.
    QTest::newRow("negative after") << QStringList{"--device", "sim", "--after", "-1"} << "-1";
    // A screenshot needs a connection to show, so the message must point to the option that is
    // missing.
    QTest::newRow("screenshot without device")
        << QStringList{"--screenshot", "a.png"} << "--device";
    QTest::newRow("line options") << QStringList{"-b", "9600", "-P", "odd", "--block-size", "auto"}
                                  << "";
    // The option was given in its short form; the message still names both spellings and quotes
    // the value.
    QTest::newRow("bad baud") << QStringList{"-b", "7"} << "--baud (-b): '7'";
    QTest::newRow("bad station") << QStringList{"--station", "0"} << "--station (-a)";
    QTest::newRow("version") << QStringList{"--version"} << "";
    QTest::newRow("tab and plot") << QStringList{"--device", "sim",    "--tab",
                                                 "trend",    "--plot", "A,B"}
                                  << "";
    QTest::newRow("plot without device") << QStringList{"--plot", "A"} << "--device";
  }

  // The line options given set the connection the panel opens, over the remembered one.
  void LineOptionsSetTheConnection() {
    PanelOptions options;
    QString error;
    // 0.25 for -o and 250 for -l both end as 250 in the millisecond fields checked below: -o is
    // given in seconds, -l in milliseconds.
    QVERIFY(ParsePanelOptions({"rk27panel", "-b", "9600", "-P", "odd", "-s", "2", "-o", "0.25",
                               "-a", "7", "--block-size", "auto", "--retries", "5", "-l", "250"},
                              &options, &error));
    ConnectionSettings settings;
    // A fixed block size is remembered, so that "auto" has something to override.
    settings.blockSize = 16;
    QVERIFY2(ApplyLineOptions(options, &settings, &error), qPrintable(error));
    QCOMPARE(settings.baud, 9600);
    QCOMPARE(settings.parity, 'O');
    QCOMPARE(settings.stopBits, 2);
    QCOMPARE(settings.responseTimeoutMs, 250);
    QCOMPARE(settings.defaultStation, 7);
    QVERIFY(settings.autoBlockSize);
    QCOMPARE(settings.retries, 5);
    QCOMPARE(settings.periodMs, 250);
    ConnectionSettings untouched;
    untouched.baud = 38400;
    // Options that were not given must leave the remembered values alone, so 38400 survives an
    // empty set.
    QVERIFY(ApplyLineOptions(PanelOptions{}, &untouched, &error));
    QCOMPARE(untouched.baud, 38400);
  }

  void CommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // The parser expects the program's name as the first argument, as in argv, and would otherwise
    // take the first option for it.
    arguments.prepend(QStringLiteral("rk27panel"));
    PanelOptions options;
    QString message;
    QCOMPARE(ParsePanelOptions(arguments, &options, &message), error.isEmpty());
    // For accepted rows no error text is expected, which fits whatever the message holds; there
    // the return value checked above decides.
    QVERIFY2(message.contains(error), qPrintable(message));
  }

  // A limit's alarm is raised beyond it, stays within the deadband, clears inside it and stays
  // listed until acknowledged; a bit raises in its alarm state; values not good change nothing;
  // a station whose every tag lost its value raises its own alarm.
  void AlarmsRaiseClearAndAreAcknowledged_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QList<double>>("values");  // a NaN: the value goes stale
    QTest::addColumn<QStringList>("states");    // the list after each value, "" when empty
    // The limit is 10 with a deadband of 1. 11 raises the alarm, 9.5 is back under the limit but
    // not under 9, so it stays active, and 8.9 clears it.
    QTest::newRow("high with deadband")
        << 0 << QList<double>{5, 11, 9.5, 8.9} << QStringList{"", "active", "active", "cleared"};
    // The low limit of 0 mirrors this: -1 raises the alarm, 0.5 lies within the deadband up to 1
    // and keeps it, and 2 clears it.
    QTest::newRow("low") << 0 << QList<double>{1, -1, 0.5, 2}
                         << QStringList{"", "active", "active", "cleared"};
    // The stale step leaves the alarm active: a failed read says nothing about the level. The next
    // good value, 5, clears it.
    QTest::newRow("stale values judge nothing")
        << 0 << QList<double>{11, qQNaN(), 5} << QStringList{"active", "active", "cleared"};
    // A bit has no deadband: it is active at 1, its alarm state, and cleared as soon as it reads
    // 0.
    QTest::newRow("bit state") << 2 << QList<double>{0, 1, 0}
                               << QStringList{"", "active", "cleared"};
  }
  void AlarmsRaiseClearAndAreAcknowledged() {
    QFETCH(int, tag);
    QFETCH(QList<double>, values);
    QFETCH(QStringList, states);
    std::vector<TagInfo> tags = PlantTags();
    // The limits go onto tag 0 and the alarm state onto tag 2, so the same setup serves all the
    // data rows. It has to be done before the port is made from these tags.
    tags[0].alarm.high = 10;
    tags[0].alarm.low = 0;
    tags[0].alarm.deadband = 1;
    tags[2].alarm.state = true;
    FakeSessionPort port(tags);
    port.SetValue(1, Good(QStringLiteral("1"), 1));  // keeps the station in reach
    TagTableModel table;
    table.Attach(&port);
    AlarmList alarms;
    QSignalSpy counts(&alarms, &AlarmList::CountsChanged);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < values.size(); ++i) {
      // NaN stands for a failed read: the port's present value is kept and just its quality
      // lowered.
      if (qIsNaN(values[i])) {
        TagValue stale = port.Value(tag);
        stale.quality = Quality::kStale;
        port.SetValue(tag, stale);
      } else {
        port.SetValue(tag, Good(QString::number(values[i]), values[i]));
      }
      // The order matters: the alarms judge what the table holds, so without the Refresh they
      // would see the value of the step before.
      table.Refresh(now);
      alarms.Update(table, now);
      const QString state = alarms.rowCount() == 0
                                ? QString()
                                : alarms.data(alarms.index(0, AlarmList::kState)).toString();
      QCOMPARE(state, states[i]);
      // A repeated violation must not add a second entry for the same alarm.
      QVERIFY(alarms.rowCount() <= 1);
    }
    QCOMPARE(alarms.At(0).source, tags[static_cast<size_t>(tag)].name);
    // Each data row ends with a cleared alarm, so nothing is active, yet one entry still waits to
    // be acknowledged.
    QCOMPARE(alarms.ActiveCount(), 0);
    QCOMPARE(alarms.UnacknowledgedCount(), 1);
    // At least the raising and the clearing must have been signalled.
    QVERIFY(counts.count() >= 2);
    alarms.Acknowledge(0, now);
    QCOMPARE(alarms.UnacknowledgedCount(), 0);
    QVERIFY(!alarms.data(alarms.index(0, AlarmList::kAcknowledged)).toString().isEmpty());
    // Purge drops the entry now that it is both cleared and acknowledged.
    alarms.Purge();
    QCOMPARE(alarms.rowCount(), 0);
  }

  // The plant's tags carry no alarm of their own here, so whatever appears in the list comes from
  // the loss of the station.
  void AStationOutOfReachRaisesAnAlarm() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    AlarmList alarms;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int tag = 0; tag < 3; ++tag) port.SetValue(tag, Good(QStringLiteral("1"), 1));
    table.Refresh(now);
    alarms.Update(table, now);
    QCOMPARE(alarms.rowCount(), 0);
    // The tags go stale one at a time. After the first and second the station still has a good
    // value, and the alarm comes with the third.
    for (int tag = 0; tag < 3; ++tag) {
      TagValue stale = port.Value(tag);
      stale.quality = Quality::kStale;
      stale.cause = QStringLiteral("no reply (41)");
      port.SetValue(tag, stale);
      table.Refresh(now);
      alarms.Update(table, now);
      QCOMPARE(alarms.ActiveCount(), tag == 2 ? 1 : 0);
    }
    QCOMPARE(alarms.At(0).source, QStringLiteral("station 1"));
    // The alarm's value is the cause of the failed reads, so the operator sees why the station is
    // gone.
    QCOMPARE(alarms.At(0).value, QStringLiteral("no reply (41)"));
    // One good value is enough to bring the station back. The entry is no longer active but stays
    // listed, since nobody has acknowledged it.
    port.SetValue(1, Good(QStringLiteral("2"), 2));
    table.Refresh(now);
    alarms.Update(table, now);
    QCOMPARE(alarms.ActiveCount(), 0);
    QCOMPARE(alarms.rowCount(), 1);
  }

  // A value typed in the operator's locale reaches the tag in the plain form; other texts pass.
  void TypedNumbersInTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken");
    QTest::newRow("de_DE decimal comma") << "de_DE"
                                         << " 2,5 "
                                         << "2.5";
    QTest::newRow("de_DE negative") << "de_DE"
                                    << "-0,125"
                                    << "-0.125";
    // In German the point is the group sign, but a single plain decimal number is still taken as
    // it stands and not read as 25.
    QTest::newRow("de_DE plain point") << "de_DE"
                                       << "2.5"
                                       << "2.5";
    // Group and decimal signs together are not converted; the text passes unchanged, so no wrong
    // number is made of it.
    QTest::newRow("de_DE group sign not guessed") << "de_DE"
                                                  << "1.000,5"
                                                  << "1.000,5";
    QTest::newRow("de_DE hex") << "de_DE"
                               << "0x1F"
                               << "0x1F";
    QTest::newRow("de_DE bit") << "de_DE"
                               << "ON"
                               << "ON";
    // In en_US the comma groups digits, so 2,5 becomes neither 2.5 nor 25.
    QTest::newRow("en_US comma is not a decimal") << "en_US"
                                                  << "2,5"
                                                  << "2,5";
  }
  // The locale is passed in, so these rows run without changing the program's default.
  void TypedNumbersInTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    QCOMPARE(LocaleNumberAsTyped(typed, QLocale(locale)), taken);
  }

  // The editor in de_DE takes 2,5 for the f32 setpoint and proposes 2.5.
  void GermanEditorAcceptsADecimalComma() {
    // A default-constructed QLocale holds the current default, kept here to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    WriteProposal proposal;
    const bool proposed = table.ProposeWrite(1, QStringLiteral("2,5"), &proposal);
    // The default is restored before the first check. A failing QVERIFY returns at once and would
    // leave the later tests running in German.
    QLocale::setDefault(before);
    QVERIFY(proposed);
    QCOMPARE(proposal.check.engineering, 2.5);
  }

  // Reset: the statistics count from then on, across a change of tags too.
  void StatisticsCountFromAReset() {
    // Points at the port made last. The session owns it and makes another on a restart, so the
    // pointer has to be read anew after AddTag.
    FakeSessionPort* port = nullptr;
    PanelSession session([&port](const ConnectionSettings&, const std::vector<TagSpec>&, QString*) {
      auto made = std::make_unique<FakeSessionPort>(PlantTags());
      port = made.get();
      return std::unique_ptr<SessionPort>(std::move(made));
    });
    QString error;
    QVERIFY(session.Open(ConnectionSettings{}, &error));
    PortStats stats;
    stats.exchanges = 10;
    stats.givenUpByCode[41] = 2;
    stats.stations[1].requests = 10;
    port->SetStats(stats);
    session.Refresh();
    QCOMPARE(session.Statistics()->Stats().exchanges, quint64{10});
    // Reset takes the present counts as the starting point; the port itself goes on counting from
    // 10.
    session.ResetStatistics();
    QCOMPARE(session.Statistics()->Stats().exchanges, quint64{0});
    QVERIFY(session.Statistics()->Stats().givenUpByCode.empty());
    // The port now reports 15, 3 and 15. Less the 10, 2 and 10 at the reset, that shows as 5
    // exchanges, 1 give-up and 5 requests.
    stats.exchanges = 15;
    stats.givenUpByCode[41] = 3;
    stats.stations[1].requests = 15;
    port->SetStats(stats);
    session.Refresh();
    QCOMPARE(session.Statistics()->Stats().exchanges, quint64{5});
    QCOMPARE(session.Statistics()->Stats().stations.at(1).requests, 5L);
    QCOMPARE(session.Statistics()->Stats().givenUpByCode.at(41), quint64{1});
    // A restart for a new tag carries the counts on.
    QVERIFY(session.AddTag(HandTag(QStringLiteral("D5")), &error));
    // The new port counts from zero. Its 4 come on top of the 5 shown before the restart, which
    // makes 9, for the station as well.
    stats.exchanges = 4;
    stats.givenUpByCode.clear();
    stats.stations[1].requests = 4;
    port->SetStats(stats);
    session.Refresh();
    QCOMPARE(session.Statistics()->Stats().exchanges, quint64{9});
    QCOMPARE(session.Statistics()->Stats().stations.at(1).requests, 9L);

    // Not while a write waits for its result: the restart would end it unseen.
    TagValue writing = Good(QStringLiteral("1"), 1);
    writing.writing = QStringLiteral("2");
    port->SetValue(1, writing);
    // If the port is still the same one afterwards, the factory was not called and the session
    // with the pending write went on. The refusal holds although the tag to be removed is not the
    // one being written.
    FakeSessionPort* before = port;
    QVERIFY(!session.RemoveTag(0, &error));
    QVERIFY2(error.contains(QStringLiteral("Setpoint")), qPrintable(error));
    QCOMPARE(port, before);
  }

  // The factory stands in for a line that rejects one address. It notes how many hand-added tags
  // each successful opening had, which shows the order in which sessions were made.
  void FailedTagAdditionBringsThePreviousSessionBack() {
    std::vector<size_t> opened;
    SessionFactory factory = [&opened](const ConnectionSettings&, const std::vector<TagSpec>& hand,
                                       QString* error) {
      // The refusal comes before the count is noted, so a failed opening leaves no entry in
      // `opened`.
      if (!hand.empty() && hand.back().address == QLatin1String("Q1")) {
        *error = QStringLiteral("bad address");
        return std::unique_ptr<SessionPort>();
      }
      opened.push_back(hand.size());
      std::vector<TagInfo> tags = PlantTags();
      for (const TagSpec& t : hand) tags.push_back(Info(t.name, t.address, t.unit));
      return std::unique_ptr<SessionPort>(std::make_unique<FakeSessionPort>(tags));
    };
    PanelSession session(factory);
    QString error;
    QVERIFY(session.Open(ConnectionSettings{}, &error));
    QVERIFY(session.AddTag(HandTag(QStringLiteral("D5")), &error));
    QCOMPARE(session.Tags()->rowCount(), 4);
    QVERIFY(!session.AddTag(HandTag(QStringLiteral("Q1")), &error));
    // Opening the previous session again succeeds, and that must not wipe the reason why the
    // addition failed.
    QCOMPARE(error, QStringLiteral("bad address"));
    QVERIFY(session.IsOpen());
    // Three plant tags and D5: the tag added before stays, and the refused one is gone.
    QCOMPARE(session.Tags()->rowCount(), 4);
    // The entries are the first opening with no added tag, the one with D5, and the return to D5
    // alone after Q1 failed.
    QCOMPARE(opened, (std::vector<size_t>{0, 1, 1}));
  }
};

}  // namespace rk27panel::test

// Runs on a QCoreApplication, without a display. The models tested here must therefore get by
// without widgets.
QTEST_GUILESS_MAIN(rk27panel::test::PanelModelsTest)
#include "panel_models_test.moc"
