#include "rk27panel/model/panel_options.h"

#include <QCommandLineParser>

#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

// Enough for the slowest line to show values; anything longer is a mistake on the command line.
constexpr double kMaxAfterSeconds = 3600;

struct Parser {
  QCommandLineParser parser;
  QCommandLineOption tags{QStringLiteral("tags"), Tr("Tag file (JSON) to open."), Tr("FILE")};
  QCommandLineOption device{QStringLiteral("device"),
                            Tr("Line: sim, a serial device, tcp://HOST:PORT or mbap://HOST:PORT."),
                            Tr("DEVICE")};
  QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                Tr("Save the main window to FILE.png and exit."), Tr("FILE.png")};
  QCommandLineOption after{
      QStringLiteral("after"),
      Tr("Seconds before the screenshot (default %1).").arg(PanelOptions::kDefaultAfterSeconds),
      Tr("SECONDS")};
  QCommandLineOption help = parser.addHelpOption();

  Parser() {
    parser.setApplicationDescription(
        Tr("Operator panel for the RK27 series PLCs. Without --device it opens the last "
           "connection's dialog."));
    parser.addOptions({tags, device, screenshot, after});
  }
};

}  // namespace

bool ParsePanelOptions(const QStringList& arguments, PanelOptions* options, QString* error) {
  Parser p;
  if (!p.parser.parse(arguments)) {
    *error = p.parser.errorText();
    return false;
  }
  if (!p.parser.positionalArguments().isEmpty()) {
    *error = Tr("unexpected argument '%1'").arg(p.parser.positionalArguments().first());
    return false;
  }
  options->help = p.parser.isSet(p.help);
  options->tagsFile = p.parser.value(p.tags);
  options->device = p.parser.value(p.device);
  options->screenshot = p.parser.value(p.screenshot);
  if (p.parser.isSet(p.after)) {
    bool ok = false;
    options->afterSeconds = p.parser.value(p.after).toDouble(&ok);
    if (!ok || options->afterSeconds < 0 || options->afterSeconds > kMaxAfterSeconds) {
      *error = Tr("--after takes seconds from 0 to %1, not '%2'")
                   .arg(kMaxAfterSeconds)
                   .arg(p.parser.value(p.after));
      return false;
    }
  }
  if (!options->screenshot.isEmpty() && options->device.isEmpty()) {
    *error = Tr("--screenshot needs --device");
    return false;
  }
  return true;
}

QString PanelHelpText() {
  Parser p;
  return p.parser.helpText();
}

}  // namespace rk27panel
