// rk27panel: the operator panel. With --device it connects at once (and with --screenshot it
// saves the window to a PNG after a while and exits); without, it asks in the connection dialog.
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <cstdio>

#include "rk27panel/link/host_session_link.h"
#include "rk27panel/model/panel_options.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/panel_text.h"
#include "rk27panel/ui/logical_pixels.h"
#include "rk27panel/ui/main_window.h"
#include "rk27panel/ui/translation.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kSetupError = 3;
constexpr double kMillisecondsPerSecond = 1000;

int Fail(const QString& message, int status) {
  std::fprintf(stderr, "rk27panel: %s\n", qPrintable(message));
  return status;
}

// Grabs the window to `path` after `seconds`, then ends the event loop with the outcome.
void ScreenshotLater(rk27panel::MainWindow* window, const QString& path, double seconds) {
  QTimer::singleShot(static_cast<int>(seconds * kMillisecondsPerSecond), window, [window, path] {
    if (window->grab().save(path)) {
      QApplication::exit(0);
    } else {
      std::fprintf(stderr, "rk27panel: cannot write %s\n", qPrintable(path));
      QApplication::exit(kSetupError);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Parsed before the application exists, so that --help, --version and a slip need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  rk27panel::PanelOptions options;
  QString error;
  if (!rk27panel::ParsePanelOptions(arguments, &options, &error)) {
    return Fail(error, kUsageError);
  }
  if (options.help) {
    // The help names the program as it was called, which it learns from a core application.
    QCoreApplication core(argc, argv);
    std::fputs(qPrintable(rk27panel::PanelHelpText()), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(qPrintable(rk27panel::PanelVersionText()), stdout);
    return 0;
  }

  rk27panel::UseLogicalPixels();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("rk27"));
  QApplication::setApplicationName(QStringLiteral("rk27panel"));
  rk27panel::InstallTranslation(&app);

  rk27panel::PanelSession session(rk27panel::HostSessionFactory());
  QSettings settings;
  rk27panel::MainWindow window(&session, &settings);
  window.show();

  rk27panel::ConnectionSettings connection = rk27panel::ConnectionSettings::Load(settings);
  // Checked against the defaults when parsed, the options fit any remembered connection too.
  if (!rk27panel::ApplyLineOptions(options, &connection, &error)) return Fail(error, kUsageError);
  if (options.device.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, connection] { window.AskConnection(connection); });
  } else {
    connection.SetDeviceText(options.device);
    if (!options.tagsFile.isEmpty()) connection.tagsFile = options.tagsFile;
    if (!window.Connect(connection, &error)) {
      std::fprintf(stderr, "rk27panel: %s\n", qPrintable(error));
      if (!options.screenshot.isEmpty()) return kSetupError;
    }
  }
  if (!options.tab.isEmpty() && !window.ShowTab(options.tab)) {
    return Fail(rk27panel::Tr("--tab: no tab named '%1'").arg(options.tab), kUsageError);
  }
  if (!options.plot.isEmpty()) {
    const QStringList missing = session.Trend()->SelectNamed(options.plot, *session.Tags());
    if (!missing.isEmpty()) {
      return Fail(rk27panel::Tr("--plot: no tag named '%1'").arg(missing.first()), kUsageError);
    }
  }
  // A screenshot run leaves everything remembered as it found it.
  if (!options.screenshot.isEmpty()) {
    ScreenshotLater(&window, options.screenshot, options.afterSeconds);
    return QApplication::exec();
  }
  const int status = QApplication::exec();
  window.SaveLayout();
  return status;
}
