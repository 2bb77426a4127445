// The panel against its lines: one that is not there when it connects (the panel starts with the
// line down, says why, and polls once the line comes), and a Modbus TCP gateway, whose frames the
// traffic shows as they went over the wire.
#include <QFile>
#include <QtTest>

#include "panel_fixture.h"
#include "rk27panel/link/host_session_link.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/statistics_model.h"
#include "rk27panel/ui/line_banner.h"
#include "rk27panel/ui/main_window.h"
#include "sim_line.h"
#include "simulator/simulated_plc.h"

namespace rk27panel::test {
namespace {

constexpr int kSettleMs = 5000;  // upper bound for the line to come; the waits end when it does

constexpr const char* kTags = R"({"tags": [{"name": "Tank1Level", "address": "D100"}]})";

}  // namespace

class PanelLineTest : public QObject, protected PanelFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(OpenPanel(HostSessionFactory(QStringLiteral(RK27_DRIVER_PATH)))); }

  void cleanup() { ClosePanel(); }

  void StartsWithTheLineDownAndConnectsWhenItComes() {
    // The line's name comes first; the simulator's terminal appears under it later, as an
    // adapter plugged in after the panel started.
    const QString line = dir_.filePath(QStringLiteral("ttyPLC"));
    ConnectionSettings settings;
    settings.SetDeviceText(line);
    settings.tagsFile = TagFile();
    QString error;
    QVERIFY2(window_->Connect(settings, &error), qPrintable(error));
    QVERIFY(session_->IsOpen());
    const TagTableModel& table = *session_->Tags();
    QCOMPARE(table.rowCount(), 1);
    auto* banner = window_->findChild<LineBanner*>();
    QVERIFY(banner != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), kSettleMs);
    QVERIFY2(session_->Line()->Error().contains(line), qPrintable(session_->Line()->Error()));
    QVERIFY(table.ValueAt(0).quality != Quality::kGood);

    SimLine sim;
    QVERIFY2(sim.Ready(), sim.Error().c_str());
    sim.SetWord(kAreaD, 100, 42);
    QVERIFY(QFile::link(sim.Path(), line));
    QTRY_COMPARE_WITH_TIMEOUT(table.ValueAt(0).quality, Quality::kGood, kSettleMs * 2);
    QCOMPARE(table.ValueAt(0).text, QStringLiteral("42"));
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), kSettleMs);
    // Its first opening is no reconnect.
    QCOMPARE(session_->Statistics()->Stats().reconnects, quint64{0});
  }

  // Over a gateway the frames have the Modbus TCP header (transaction, protocol, length, unit)
  // and no CRC, each request the next transaction and its reply the same one.
  void MbapTrafficIsWhatWentOverTheWire() {
    rk27sim::SimSettings sim;
    sim.network = rk27sim::Network::kModbusTcp;
    sim.stations = {1};
    sim.live = false;
    rk27sim::SimulatedPlc gateway(sim);
    std::string why;
    QVERIFY2(gateway.Start(&why), why.c_str());
    ConnectionSettings settings;
    settings.SetDeviceText(QStringLiteral("mbap://127.0.0.1:%1").arg(gateway.ListeningPort()));
    settings.tagsFile = TagFile();
    QString error;
    QVERIFY2(window_->Connect(settings, &error), qPrintable(error));
    const TrafficLog& traffic = *session_->Traffic();
    constexpr int kExchanges = 3;  // out, in and the result of each
    QTRY_VERIFY_WITH_TIMEOUT(traffic.rowCount() >= 3 * kExchanges, kSettleMs);
    int transaction = 0;
    for (int row = 0; row < 3 * kExchanges; ++row) {
      const TrafficEvent& e = traffic.EventAt(row);
      if (e.kind == TrafficKind::kFrameOut) ++transaction;
      if (e.kind == TrafficKind::kResult) continue;
      // A read of D100 (holding registers) from unit 1, and its reply.
      QCOMPARE(static_cast<quint8>(e.bytes[0]) << 8 | static_cast<quint8>(e.bytes[1]), transaction);
      QCOMPARE(e.bytes.mid(2, 2), QByteArray::fromHex("0000"));  // protocol 0
      const int length = static_cast<quint8>(e.bytes[4]) << 8 | static_cast<quint8>(e.bytes[5]);
      QCOMPARE(e.bytes.size(), kMbapHeaderBeforeUnit + length);
      QCOMPARE(static_cast<int>(e.bytes[6]), 1);  // the unit: the station
      QCOMPARE(static_cast<int>(e.bytes[7]), kReadHolding);
    }
    // The statistics count the station's exchanges and name the plan.
    QTRY_VERIFY_WITH_TIMEOUT(session_->Statistics()->Stats().stations.count(1) == 1, kSettleMs);
    const PortStats stats = session_->Statistics()->Stats();
    QVERIFY(stats.stations.at(1).answered > 0);
    QVERIFY(stats.stations.at(1).answered <= stats.stations.at(1).requests);
    QCOMPARE(stats.plan, QStringLiteral("least-time"));
  }

 private:
  static constexpr int kAreaD = 7;
  // Transaction, protocol and length come before the unit id the length counts from.
  static constexpr int kMbapHeaderBeforeUnit = 6;
  static constexpr int kReadHolding = 3;

  QString TagFile() {
    const QString path = dir_.filePath(QStringLiteral("tags.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(kTags);
    return path;
  }
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelLineTest)
#include "panel_line_test.moc"
