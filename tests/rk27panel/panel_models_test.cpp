// The panel's models over a fake session: what the table, statistics, traffic and trend show,
// how edits become writes, and the settings and command line the panel starts from.
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/panel_options.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/statistics_model.h"
#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/traffic_log.h"
#include "rk27panel/model/trend_samples.h"

namespace rk27panel::test {
namespace {

std::vector<TagInfo> PlantTags() {
  return {{QStringLiteral("Tank1Level"), QStringLiteral("1/D100"), QStringLiteral("m"), QString(),
           false},
          {QStringLiteral("Setpoint"), QStringLiteral("1/D200@f32"), QStringLiteral("degC"),
           QString(), true},
          {QStringLiteral("Pump2Run"), QStringLiteral("1/Y0"), QString(), QString(), true}};
}

QString Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role).toString();
}

int StateOf(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column), kCellStateRole).toInt();
}

TagSpec HandTag(const QString& address) {
  TagSpec tag;
  tag.name = address;
  tag.address = address;
  return tag;
}

TrafficEvent Event(TrafficKind kind, const QString& request) {
  TrafficEvent e;
  e.kind = kind;
  e.time = QDateTime::currentDateTimeUtc();
  e.request = request;
  e.bytes = QByteArray::fromHex("01039c400001");
  return e;
}

}  // namespace

class PanelModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void TableShowsValuesWithUnitsAndQuality() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(Cell(table, 0, TagTableModel::kAddress), QStringLiteral("1/D100"));
    QCOMPARE(Cell(table, 0, TagTableModel::kValue), QStringLiteral("-"));
    QCOMPARE(Cell(table, 0, TagTableModel::kQuality), QStringLiteral("no value yet"));

    port.SetValue(0, Good(QStringLiteral("12.5"), 12.5));
    TagValue stale = Good(QStringLiteral("3.5"), 3.5);
    stale.quality = Quality::kStale;
    port.SetValue(1, stale);
    TagValue givenUp;
    givenUp.quality = Quality::kGivenUp;
    givenUp.code = 41;
    port.SetValue(2, givenUp);
    table.Refresh();

    QCOMPARE(Cell(table, 0, TagTableModel::kValue), QStringLiteral("12.5 m"));
    QCOMPARE(Cell(table, 0, TagTableModel::kQuality), QStringLiteral("good"));
    QVERIFY(!Cell(table, 0, TagTableModel::kLastGood).isEmpty());
    QCOMPARE(Cell(table, 1, TagTableModel::kValue), QStringLiteral("3.5 degC"));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality), QStringLiteral("stale"));
    QCOMPARE(Cell(table, 2, TagTableModel::kQuality),
             QStringLiteral("given up: meaning of 41 (41)"));
    QCOMPARE(Cell(table, 2, TagTableModel::kValue), QStringLiteral("-"));
    QCOMPARE(Cell(table, 1, TagTableModel::kQuality, Qt::ToolTipRole),
             QStringLiteral("last read failed: meaning of 0 (0)"));
    givenUp.exception = QStringLiteral("exception 2, illegal data address");
    port.SetValue(2, givenUp);
    table.Refresh();
    QCOMPARE(Cell(table, 2, TagTableModel::kQuality),
             QStringLiteral("given up: exception 2, illegal data address (41)"));
    QCOMPARE(StateOf(table, 0, TagTableModel::kQuality), static_cast<int>(CellState::kGood));
    QCOMPARE(StateOf(table, 1, TagTableModel::kQuality), static_cast<int>(CellState::kStale));
    QCOMPARE(StateOf(table, 2, TagTableModel::kQuality), static_cast<int>(CellState::kFailed));
  }

  void RefreshSignalsOnlyTheRowsThatChanged() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.Refresh();
    QCOMPARE(changed.count(), 0);

    port.SetValue(1, Good(QStringLiteral("1"), 1));
    table.Refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), 1);
    table.Refresh();
    QCOMPARE(changed.count(), 1);
  }

  void EditingAWritableValueQueuesAWrite() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    QVERIFY(!(table.flags(table.index(0, TagTableModel::kValue)) & Qt::ItemIsEditable));
    QVERIFY(!table.setData(table.index(0, TagTableModel::kValue), QStringLiteral("5")));
    QVERIFY(!(table.flags(table.index(1, TagTableModel::kName)) & Qt::ItemIsEditable));

    QVERIFY(table.setData(table.index(1, TagTableModel::kValue), QStringLiteral(" 21.5 ")));
    QCOMPARE(port.Written().size(), size_t{1});
    QCOMPARE(port.Written()[0].first, 1);
    QCOMPARE(port.Written()[0].second, QStringLiteral("21.5"));
    QCOMPARE(Cell(table, 1, TagTableModel::kWrite), QStringLiteral("pending"));

    port.SetWrite(1, WriteStatus{WriteState::kGivenUp, 41, QString()});
    table.Refresh();
    QCOMPARE(Cell(table, 1, TagTableModel::kWrite), QStringLiteral("given up: meaning of 41 (41)"));
    QCOMPARE(StateOf(table, 1, TagTableModel::kWrite), static_cast<int>(CellState::kFailed));
  }

  void RefusedWriteNamesTheTagAndReason() {
    FakeSessionPort port(PlantTags());
    TagTableModel table;
    table.Attach(&port);
    port.RefuseWrites(QStringLiteral("0 to 1"));
    QSignalSpy refused(&table, &TagTableModel::WriteRefused);
    QVERIFY(!table.setData(table.index(2, TagTableModel::kValue), QStringLiteral("7")));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused[0][0].toString(), QStringLiteral("Pump2Run: 0 to 1"));
  }

  void StatisticsCountGiveUpsByCodeAndLoss() {
    FakeSessionPort port(PlantTags());
    SessionStats stats;
    stats.exchanges = 200;
    stats.accepted = 150;
    stats.givenUpByCode = {{41, 3}, {71, 2}};
    stats.blockSize = 61;
    stats.autoBlockSize = true;
    port.SetStats(stats);
    StatisticsModel model;
    model.Attach(&port);
    model.Refresh();
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
      rows << Cell(model, r, 0) + '=' + Cell(model, r, 1);
    }
    QVERIFY2(rows.contains(QStringLiteral("Given up=5")), qPrintable(rows.join(';')));
    QVERIFY(rows.contains(QStringLiteral("  meaning of 41 (41)=3")));
    QVERIFY(rows.contains(QStringLiteral("  meaning of 71 (71)=2")));
    QVERIFY(rows.contains(QStringLiteral("Loss=25.0 %")));
    QVERIFY(rows.contains(QStringLiteral("Block size=61 (auto)")));
  }

  void TrafficKeepsTheNewestAndSkipsWhilePaused() {
    TrafficLog log(3);
    std::vector<TrafficEvent> events;
    for (int i = 0; i < 5; ++i) events.push_back(Event(TrafficKind::kFrameOut, QString::number(i)));
    log.Append(events);
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(Cell(log, 0, TrafficLog::kRequest), QStringLiteral("2"));
    log.Append({Event(TrafficKind::kReplyIn, QStringLiteral("5"))});
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(Cell(log, 2, TrafficLog::kRequest), QStringLiteral("5"));
    QCOMPARE(Cell(log, 2, TrafficLog::kBytes), QStringLiteral("01 03 9C 40 00 01"));

    log.SetPaused(true);
    log.Append({Event(TrafficKind::kFrameOut, QStringLiteral("6"))});
    QCOMPARE(Cell(log, 2, TrafficLog::kRequest), QStringLiteral("5"));

    const QStringList lines = log.Text({2}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].endsWith(QStringLiteral("\tin\t5\t01 03 9C 40 00 01\t")));
  }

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
    TrendSamples trend(2);
    trend.Select({0, 2, 7}, table);
    QCOMPARE(trend.Series().size(), size_t{2});

    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    port.SetValue(0, Good(QStringLiteral("1"), 1));
    table.Refresh();
    for (int i = 0; i < 3; ++i) trend.Sample(t0.addMSecs(100 * i), table);
    QCOMPARE(trend.Series()[0].points.size(), 2);  // capacity 2 keeps the newest
    QCOMPARE(trend.Series()[0].points[0].x(), 1100.0);
    QVERIFY(trend.Series()[1].points.isEmpty());  // no value yet: nothing plotted

    trend.Select({0}, table);
    QCOMPARE(trend.Series()[0].points.size(), 2);  // kept across a new selection

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    QString error;
    QVERIFY2(trend.ExportCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("time,tag,value\n1970-01-01T00:00:01.100Z,Tank1Level,1\n"
                            "1970-01-01T00:00:01.200Z,Tank1Level,1\n"));
    QVERIFY(!trend.ExportCsv(dir.filePath(QStringLiteral("no/such/dir.csv")), &error));
    QVERIFY(error.contains(QStringLiteral("no/such/dir.csv")));
  }

  void DeviceText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("back");
    QTest::newRow("sim") << "sim" << static_cast<int>(LinkKind::kSim) << "sim";
    QTest::newRow("serial") << "/dev/ttyUSB0" << static_cast<int>(LinkKind::kSerial)
                            << "/dev/ttyUSB0";
    QTest::newRow("tcp") << "tcp://10.0.0.5:4001" << static_cast<int>(LinkKind::kTcp)
                         << "tcp://10.0.0.5:4001";
    QTest::newRow("mbap without port")
        << "mbap://plc1" << static_cast<int>(LinkKind::kMbap) << "mbap://plc1:502";
  }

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
    QVERIFY(!loaded.autoBlockSize);

    saved.autoBlockSize = true;
    saved.Save(store);
    QCOMPARE(store.value(QStringLiteral("connection/blockSize")).toString(),
             QStringLiteral("auto"));
    loaded = ConnectionSettings::Load(store);
    QVERIFY(loaded.autoBlockSize);
    QCOMPARE(loaded.blockSize, ConnectionSettings().blockSize);

    store.setValue(QStringLiteral("connection/baud"), QStringLiteral("fast"));
    store.setValue(QStringLiteral("connection/parity"), QStringLiteral("X"));
    store.setValue(QStringLiteral("connection/refreshHz"), 0);
    loaded = ConnectionSettings::Load(store);
    const ConnectionSettings defaults;
    QCOMPARE(loaded.baud, defaults.baud);
    QCOMPARE(loaded.parity, defaults.parity);
    QCOMPARE(loaded.refreshHz, defaults.refreshHz);
  }

  // A remembered value is taken as the command lines take it: within their ranges, a baud rate
  // of the standard list; anything else is damage and leaves the default.
  void RememberedSettingsTakeTheCommandLineRanges_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("taken");
    QTest::newRow("highest baud") << "baud" << QVariant(230400) << true;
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
    QTest::newRow("parity word") << "parity" << QVariant(QStringLiteral("Odd")) << false;
  }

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
    ConnectionSettings().Save(defaults);
    QCOMPARE(back.value(entry).toString(),
             taken ? stored.toString() : defaults.value(entry).toString());
  }

  void CommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("start") << QStringList{"--tags", "plant.json", "--device", "sim"} << "";
    QTest::newRow("screenshot") << QStringList{"--device", "sim",     "--screenshot",
                                               "a.png",    "--after", "1.5"}
                                << "";
    QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    QTest::newRow("stray argument") << QStringList{"sim"} << "'sim'";
    QTest::newRow("bad after") << QStringList{"--device", "sim", "--after", "soon"} << "soon";
    QTest::newRow("negative after") << QStringList{"--device", "sim", "--after", "-1"} << "-1";
    QTest::newRow("screenshot without device")
        << QStringList{"--screenshot", "a.png"} << "--device";
  }

  void CommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    arguments.prepend(QStringLiteral("rk27panel"));
    PanelOptions options;
    QString message;
    QCOMPARE(ParsePanelOptions(arguments, &options, &message), error.isEmpty());
    QVERIFY2(message.contains(error), qPrintable(message));
  }

  void FailedTagAdditionBringsThePreviousSessionBack() {
    std::vector<size_t> opened;
    SessionFactory factory = [&opened](const ConnectionSettings&, const std::vector<TagSpec>& hand,
                                       QString* error) {
      if (!hand.empty() && hand.back().address == QLatin1String("Q1")) {
        *error = QStringLiteral("bad address");
        return std::unique_ptr<SessionPort>();
      }
      opened.push_back(hand.size());
      std::vector<TagInfo> tags = PlantTags();
      for (const TagSpec& t : hand) tags.push_back(TagInfo{t.name, t.address, t.unit, {}, false});
      return std::unique_ptr<SessionPort>(std::make_unique<FakeSessionPort>(tags));
    };
    PanelSession session(factory);
    QString error;
    QVERIFY(session.Open(ConnectionSettings{}, &error));
    QVERIFY(session.AddTag(HandTag(QStringLiteral("D5")), &error));
    QCOMPARE(session.Tags()->rowCount(), 4);
    QVERIFY(!session.AddTag(HandTag(QStringLiteral("Q1")), &error));
    QCOMPARE(error, QStringLiteral("bad address"));
    QVERIFY(session.IsOpen());
    QCOMPARE(session.Tags()->rowCount(), 4);
    QCOMPARE(opened, (std::vector<size_t>{0, 1, 1}));
  }
};

}  // namespace rk27panel::test

QTEST_GUILESS_MAIN(rk27panel::test::PanelModelsTest)
#include "panel_models_test.moc"
