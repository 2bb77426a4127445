// The window on the desktop it finds: in German under a German locale, and with at least as
// many tag rows at a device pixel ratio of 2 as at 1. The ratio is fixed when the application
// starts, so the test runs itself once per ratio (with --rows) and compares what each saw.
#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fake_session_port.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/ui/logical_pixels.h"
#include "rk27panel/ui/main_window.h"
#include "rk27panel/ui/translation.h"

namespace rk27panel::test {
namespace {

// More tags than any window shows.
constexpr int kManyTags = 200;
constexpr int kChildMs = 30000;
const char* const kRowsArgument = "--rows";

// A window over a fake session of `tags` tags, its layout fresh from `dir`.
struct Panel {
  explicit Panel(const QTemporaryDir& dir, int tags)
      : settings(dir.filePath(QStringLiteral("panel.ini")), QSettings::IniFormat),
        session([tags](const ConnectionSettings&, const std::vector<TagSpec>&, QString*) {
          std::vector<TagInfo> infos;
          for (int i = 0; i < tags; ++i) {
            TagInfo info;
            info.name = QStringLiteral("Tag%1").arg(i);
            info.address = QStringLiteral("1/D%1").arg(i);
            info.unit = QStringLiteral("m");
            infos.push_back(info);
          }
          return std::unique_ptr<SessionPort>(std::make_unique<FakeSessionPort>(infos));
        }),
        window(&session, &settings) {
    window.show();
    QString error;
    if (!window.Connect(ConnectionSettings{}, &error)) qFatal("%s", qPrintable(error));
  }

  QSettings settings;
  PanelSession session;
  MainWindow window;
};

// The tag rows the table shows whole.
int VisibleRows(QTableView* view) {
  return view->viewport()->height() / view->verticalHeader()->defaultSectionSize();
}

// The child: prints "<rows> <ratio>" of a fresh window.
int PrintRows(int argc, char** argv) {
  UseLogicalPixels();
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Panel panel(dir, kManyTags);
  if (!QTest::qWaitForWindowExposed(&panel.window)) return 1;
  std::printf("%d %g\n", VisibleRows(panel.window.TagView()),
              panel.window.windowHandle()->devicePixelRatio());
  return 0;
}

struct Seen {
  int rows = 0;
  double ratio = 0;
};

Seen RowsAt(const QString& scale) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRowsArgument)});
  Seen seen;
  if (!child.waitForFinished(kChildMs) || child.exitCode() != 0) return seen;
  const QStringList words = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
  if (words.size() == 2) seen = Seen{words[0].toInt(), words[1].toDouble()};
  return seen;
}

}  // namespace

class PanelDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void HighDensityShowsAsManyRows() {
    const Seen one = RowsAt(QStringLiteral("1"));
    const Seen two = RowsAt(QStringLiteral("2"));
    QCOMPARE(one.ratio, 1.0);
    QCOMPARE(two.ratio, 2.0);
    QVERIFY2(one.rows > 0, "no rows at ratio 1");
    QVERIFY2(two.rows >= one.rows,
             qPrintable(QStringLiteral("%1 rows at ratio 2, %2 at 1").arg(two.rows).arg(one.rows)));
  }

  // Run under LANG=de_DE.UTF-8: the locale alone brings the German texts.
  void GermanLocaleSpeaksGerman() {
    QCOMPARE(QLocale().language(), QLocale::German);
    QVERIFY(InstallTranslation(qApp));
    QTemporaryDir dir;
    Panel panel(dir, 1);
    QStringList menus;
    for (QAction* menu : panel.window.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus.mid(0, 2), QStringList({"&Datei", "&Leitung"}));
    const TagTableModel& table = *panel.session.Tags();
    QCOMPARE(table.headerData(TagTableModel::kValue, Qt::Horizontal).toString(),
             QStringLiteral("Wert"));
    QCOMPARE(table.data(table.index(0, TagTableModel::kQuality)).toString(),
             QStringLiteral("noch kein Wert"));
    auto* tabs = panel.window.findChild<QTabWidget*>();
    QVERIFY(tabs != nullptr);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Verkehr"));
  }
};

}  // namespace rk27panel::test

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], rk27panel::test::kRowsArgument) == 0) {
    return rk27panel::test::PrintRows(argc, argv);
  }
  rk27panel::UseLogicalPixels();
  QApplication app(argc, argv);
  rk27panel::test::PanelDesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "panel_desktop_test.moc"
