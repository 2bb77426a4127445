// rk27panel's --tab and --plot from the command line, on the built-in simulated PLC: a view
// that exists is shown and grabbed, a name the panel does not have is a usage error that says
// which.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace rk27panel::test {
namespace {

// Each row of the data table runs the real panel as a process of its own, on an offscreen platform
// and with a new temporary directory for its settings and its picture. The run ends by itself
// after the grab or on the refused name, and is then judged from outside by its exit code, its
// error output and the picture file.
constexpr int kRunMs = 30000;
constexpr int kUsageError = 2;

}  // namespace

class PanelViewOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void ViewFromTheCommandLine_data() {
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("trend") << QStringList{"--tab", "trend", "--plot", "Tank1Level,OutletTemp"} << 0
                           << "";
    QTest::newRow("alarms") << QStringList{"--tab", "alarms"} << 0 << "";
    // The name differs from the valid "trend" in its capital alone, so tab names are matched by
    // case.
    QTest::newRow("no such tab") << QStringList{"--tab", "Trend"} << kUsageError
                                 << "no tab named 'Trend'";
    QTest::newRow("no such tag") << QStringList{"--plot", "Tank1Level,Tank9"} << kUsageError
                                 << "no tag named 'Tank9'";
  }

  void ViewFromTheCommandLine() {
    QFETCH(QStringList, view);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("view.png"));
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    panel.setProcessEnvironment(env);
    panel.start(QStringLiteral(RK27PANEL_PATH),
                QStringList{"--tags", QStringLiteral(RK27_SOURCE_DIR "/examples/plant.json"),
                            "--device", "sim", "--screenshot", png, "--after", "0.5"} +
                    view);
    // The exit code and the whole error output are there to read only once the process has ended.
    QVERIFY(panel.waitForFinished(kRunMs));
    const QString errors = QString::fromUtf8(panel.readAllStandardError());
    QCOMPARE(panel.exitCode(), status);
    // An empty message is contained in any text, so the rows that succeed do not check the error
    // output.
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // A missing file has size 0 for QFileInfo, so a usage error must leave no picture, or at most
    // an empty one.
    QCOMPARE(QFileInfo(png).size() > 0, status == 0);
  }
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelViewOptionsTest)
#include "panel_view_options_test.moc"
