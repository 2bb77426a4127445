// The trend over a fake session: one sample per reading at its read time, gaps where the tag had
// no good value, the CSV export, the axis scales and the chart's axes, legend and runs.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtCharts/QLegendMarker>
#include <QtTest>

#include "fake_session_port.h"
#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/trend_samples.h"
#include "rk27panel/model/trend_scale.h"
#include "rk27panel/ui/trend_view.h"

namespace rk27panel::test {
namespace {

// Refreshes fall on whole seconds and readings 50 ms earlier, so a point's time shows which of the
// two it was taken from.
constexpr qint64 kRefreshMs = 1000;
constexpr qint64 kReadBeforeRefreshMs = 50;

// Plays `steps` on `tag`, one refresh each, a second apart: "g" a new good reading, "G" the
// same reading again, "s" stale, "p" a write pending, "n" no value, "r" the session restarted.
void Play(const QString& steps, FakeSessionPort* port, TagTableModel* table, TrendSamples* trend,
          int tag = 0) {
  // The clock starts at zero and moves on before each step, so the first refresh is at 1000 and
  // its reading at 950.
  qint64 now = 0;
  // Lives across the steps: "G" sends it again unchanged, and "s", "n" and "p" alter only its
  // state, not its number or read time.
  TagValue value;
  for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
    now += kRefreshMs;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    // A restart only tells the trend to follow the table again; nothing is refreshed or sampled in
    // this step.
    if (step == "r") {
      trend->Follow(*table, at);
      continue;
    }
    if (step == "g") {
      // The value is the refresh time in milliseconds, so every new reading differs: the first is
      // 1000, read at 950.
      value =
          Good(QString::number(now), static_cast<double>(now), at.addMSecs(-kReadBeforeRefreshMs));
    } else if (step == "s" || step == "n") {
      value.quality = step == "s" ? Quality::kStale : Quality::kNoValue;
    } else if (step == "p") {
      value.writing = QStringLiteral("5");
    } else if (step != "G") {
      QFAIL(qPrintable("unknown step " + step));
    }
    // The port gets the value with its state first. The two lines below then clear that state in
    // the local copy, so a following "G" is the old reading, good again.
    port->SetValue(tag, value);
    value.quality = Quality::kGood;
    value.writing.clear();
    // The trend samples the table and not the port, so the table has to be refreshed first.
    table->Refresh(at);
    trend->Sample(at, *table);
  }
}

// "2,1": the number of points of each run.
QString RunSizes(const TrendSeries& series) {
  QStringList sizes;
  for (const QVector<QPointF>& run : series.Runs()) sizes << QString::number(run.size());
  return sizes.join(',');
}

// The qualities in the order of their gaps; an empty string means there are none.
QString GapQualities(const TrendSeries& series) {
  QStringList qualities;
  for (const TrendGap& gap : series.gaps) qualities << gap.quality;
  return qualities.join(',');
}

}  // namespace

// Tests the trend without a line or a driver: a fake port holds the tag values, the table is
// refreshed from it by hand, and the times are made up, so every result is exact.
class PanelTrendTest : public QObject {
  Q_OBJECT

 private slots:
  void SamplesReadingsAndLeavesGapsOpen_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("gaps");
    // Four refreshes but two readings: the repeated one adds no point.
    QTest::newRow("each reading once") << 0 << "g G G g" << 10 << "2"
                                       << "";
    QTest::newRow("stale cuts") << 0 << "g s g g" << 10 << "1,2"
                                << "stale";
    // Three bad refreshes in a row make one gap, named after the first of them; the change from
    // stale to no value opens no second one.
    QTest::newRow("one gap a stretch") << 0 << "g s s n g" << 10 << "1,1"
                                       << "stale";
    QTest::newRow("write pending cuts") << 0 << "g p g" << 10 << "1,1"
                                        << "write pending";
    // The "G" brings back the reading from before the gap. Its point exists already, so the line
    // resumes only with the new reading.
    QTest::newRow("old reading after a gap") << 0 << "g s G g" << 10 << "1,1"
                                             << "stale";
    // Before the first point there is nothing to interrupt, so no gap is recorded.
    QTest::newRow("nothing to cut yet") << 0 << "s n g g" << 10 << "2"
                                        << "";
    QTest::newRow("restart cuts") << 0 << "g r g" << 10 << "1,1"
                                  << "no value";
    // Three readings with room for two: the first point is dropped, and the gap after it goes too,
    // since it no longer separates anything.
    QTest::newRow("trimmed with its gap") << 0 << "g s g g" << 2 << "2"
                                          << "";
    // A bit holds its state until its next reading: a step before each.
    QTest::newRow("bit in steps") << 2 << "g g s g" << 10 << "3,1"
                                  << "stale";
  }

  void SamplesReadingsAndLeavesGapsOpen() {
    QFETCH(int, tag);
    QFETCH(QString, steps);
    QFETCH(int, capacity);
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    TrendSamples trend(capacity);
    // Selected before playing, as the trend collects only for the tags it has been given.
    trend.Select({tag}, table);
    Play(steps, &port, &table, &trend, tag);
    QFETCH(QString, runs);
    QFETCH(QString, gaps);
    QCOMPARE(RunSizes(trend.Series()[0]), runs);
    QCOMPARE(GapQualities(trend.Series()[0]), gaps);
    // A refresh that finds nothing new leaves the chart alone.
    QSignalSpy sampled(&trend, &TrendSamples::Sampled);
    // The time is new but the table is not, and its last reading is already in the trend.
    trend.Sample(QDateTime::currentDateTimeUtc(), table);
    QCOMPARE(sampled.count(), 0);
    // Every point is the reading's own time, before the refresh that took it.
    for (const QPointF& p : trend.Series()[0].points) {
      // Readings lie at 950, 1950 and so on, so the remainder is 950; a refresh time would leave
      // 0. The extra points of a bit's steps have to meet this as well.
      QCOMPARE(static_cast<qint64>(p.x()) % kRefreshMs, kRefreshMs - kReadBeforeRefreshMs);
    }
  }

  void ExportsUnitAndQualityWithAGap() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    TrendSamples trend;
    trend.Select({0}, table);
    // The refreshes are at 1000, 2000 and 3000 ms. The two readings are exported at 0.950 and
    // 2.950 s, while the gap has no reading and takes the time of its refresh, 2.000 s, with an
    // empty value.
    Play(QStringLiteral("g s g"), &port, &table, &trend);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    QString error;
    QVERIFY2(trend.ExportCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("time,tag,value,unit,quality\n"
                            "1970-01-01T00:00:00.950Z,Tank1Level,1000,m,good\n"
                            "1970-01-01T00:00:02.000Z,Tank1Level,,m,stale\n"
                            "1970-01-01T00:00:02.950Z,Tank1Level,3000,m,good\n"));
  }

  void SuggestsAFileName_data() {
    QTest::addColumn<std::vector<int>>("tags");
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("name");
    // With a single tag its name is used, even though a plant name is given.
    QTest::newRow("one tag") << std::vector<int>{0} << "plant"
                             << "Tank1Level_2026-03-04_0506.csv";
    // With several tags the plant's name is used, its space turned into an underscore; without a
    // plant name the word trend takes its place.
    QTest::newRow("the plant") << std::vector<int>{0, 1} << "boiler house"
                               << "boiler_house_2026-03-04_0506.csv";
    QTest::newRow("no plant") << std::vector<int>{0, 1} << ""
                              << "trend_2026-03-04_0506.csv";
  }

  void SuggestsAFileName() {
    QFETCH(std::vector<int>, tags);
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    TrendSamples trend;
    trend.Select(tags, table);
    // The seven seconds do not appear in the name, which stops at the minute.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    QFETCH(QString, plant);
    QFETCH(QString, name);
    QCOMPARE(trend.SuggestedFileName(plant, at), name);
  }

  void ValueTicksAreRound_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("decimals");
    // The range widens outwards to multiples of the step: 3 to 47 with steps of 10 becomes 0 to
    // 50, which makes six ticks.
    QTest::newRow("tens") << 3.0 << 47.0 << 0.0 << 50.0 << 6 << 0;
    QTest::newRow("fractions") << 0.12 << 0.93 << 0.0 << 1.0 << 6 << 1;
    QTest::newRow("negative") << -13.0 << 4.0 << -15.0 << 5.0 << 5 << 0;
    // A flat line has no span to divide, so room is made on both sides: 18 to 22 in steps of 1,
    // with the value in the middle.
    QTest::newRow("flat") << 20.0 << 20.0 << 18.0 << 22.0 << 5 << 0;
    QTest::newRow("flat at zero") << 0.0 << 0.0 << -1.0 << 1.0 << 5 << 1;
    // Both ends lie on ticks of 20000 already, so nothing is added to them.
    QTest::newRow("large") << 100000.0 << 180000.0 << 100000.0 << 180000.0 << 5 << 0;
  }

  void ValueTicksAreRound() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, ticks);
    QFETCH(int, decimals);
    // Six is the number of ticks asked for, and none of the rows expects more.
    const ValueScale scale = NiceValueScale(low, high, 6);
    // QCOMPARE allows doubles a relative error, which is nothing at zero: where 0.0 is expected,
    // the scale must return exactly that.
    QCOMPARE(scale.min, min);
    QCOMPARE(scale.max, max);
    QCOMPARE(scale.ticks, ticks);
    QCOMPARE(scale.decimals, decimals);
  }

  void TimeTicksFallOnTheClock_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("format");
    QTest::newRow("seconds") << qint64{1200} << qint64{4700} << 0 << qint64{1000} << qint64{5000}
                             << 5 << "HH:mm:ss";
    // A single moment is given a span as well: from the whole second before it, 1000, up to 3000.
    QTest::newRow("one sample") << qint64{1200} << qint64{1200} << 0 << qint64{1000} << qint64{3000}
                                << 3 << "HH:mm:ss";
    // 70 to 290 s widens to whole minutes, 60 to 300 s, and with steps of a minute the labels need
    // no seconds.
    QTest::newRow("minutes") << qint64{70000} << qint64{290000} << 0 << qint64{60000}
                             << qint64{300000} << 5 << "HH:mm";
    // Hour steps fall on the local clock's whole hours, five and a half hours off UTC.
    QTest::newRow("local hours") << qint64{0} << qint64{20000000} << 19800 << qint64{-1800000}
                                 << qint64{23400000} << 8 << "HH:mm";
  }

  void TimeTicksFallOnTheClock() {
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, offset);
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(int, ticks);
    QFETCH(QString, format);
    // The offset is in seconds east of UTC. With 19800, time 0 is 05:30 local, so the axis starts
    // at 05:00, which is -1800000 ms. The last time, 20000000 ms, is 11:03:20 local, so it ends at
    // 12:00, which is 23400000 ms. Hourly steps make eight ticks.
    const TimeScale scale = NiceTimeScale(first, last, 8, offset);
    QCOMPARE(scale.min, min);
    QCOMPARE(scale.max, max);
    QCOMPARE(scale.ticks, ticks);
    QCOMPARE(scale.format, format);
  }

  // Tags of two units on two axes, named with their units in the legend; a gap splits a tag's
  // line in two, of one colour and one legend entry.
  void ChartHasAnAxisPerUnitAndOpenGaps() {
    std::vector<TagInfo> tags = PlantTags();
    // A copy of the first tag has the same unit under another name, so two tags must share one
    // axis.
    tags.push_back(tags[0]);
    tags.back().name = QStringLiteral("Tank2Level");
    FakeSessionPort port(tags);
    TagTableModel table;
    table.Attach(&port);
    TrendSamples trend;
    // Declared after the trend it points to, and so destroyed before it.
    TrendView view(&trend);
    view.resize(800, 600);  // room for the legend, which hides the entries that do not fit
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    trend.Select({0, 1, 3}, table);
    // Only tag 0 is played; the other two are there for their axes and legend entries.
    Play(QStringLiteral("g s g"), &port, &table, &trend);

    // The axes are expected in the order in which their units first occur among the selected tags.
    QtCharts::QChart* chart = view.Chart();
    QStringList titles;
    for (QtCharts::QAbstractAxis* axis : chart->axes(Qt::Vertical)) titles << axis->titleText();
    QCOMPARE(titles, QStringList({"m", "degC"}));
    // The legend lays its entries out once the chart has been laid out.
    auto legend = [chart] {
      QStringList shown;
      for (QtCharts::QLegendMarker* marker : chart->legend()->markers()) {
        if (marker->isVisible()) shown << marker->label();
      }
      return shown;
    };
    QTRY_COMPARE(legend(), QStringList({"Tank1Level [m]", "Setpoint [degC]", "Tank2Level [m]"}));
    // Collects the lines of Tank1Level: those with points, on the first axis, and either named
    // after the tag or without a name. Unnamed lines are let in because a tag has one legend entry
    // for all its runs; Tank2Level shares the axis but is left out by its name.
    QList<QtCharts::QLineSeries*> tank1;
    for (QtCharts::QAbstractSeries* s : chart->series()) {
      auto* line = qobject_cast<QtCharts::QLineSeries*>(s);
      if (line != nullptr && line->count() > 0 &&
          line->attachedAxes().contains(chart->axes(Qt::Vertical)[0]) &&
          (line->name().isEmpty() || line->name() == "Tank1Level [m]")) {
        tank1 << line;
      }
    }
    // One line for each run of "g s g", a single point on either side of the stale refresh.
    QCOMPARE(tank1.size(), 2);
    QCOMPARE(tank1[0]->color(), tank1[1]->color());
  }
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelTrendTest)
#include "panel_trend_test.moc"
