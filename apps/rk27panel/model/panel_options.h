// The panel's command line: a tag file and a device start it without dialogs; a screenshot
// file makes it grab the window after a while and exit.
#ifndef RK27PANEL_MODEL_PANEL_OPTIONS_H
#define RK27PANEL_MODEL_PANEL_OPTIONS_H

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "host/option_help.h"
#include "rk27panel/model/connection_settings.h"

namespace rk27panel {

struct PanelOptions {
  static constexpr double kDefaultAfterSeconds = 3;

  QString tagsFile;
  QString device;  // "sim", a serial device, "tcp://HOST:PORT", "mbap://HOST:PORT"
  QString screenshot;
  double afterSeconds = kDefaultAfterSeconds;
  QString tab;       // the tab shown below the tags, by its name in English: "trend"
  QStringList plot;  // the tags plotted from the start
  bool help = false;
  bool version = false;
  // The line and driver options given, by long name with their values, in the order given.
  std::vector<std::pair<QString, QString>> line;
};

// Parses the arguments (the program's name first); false with a message naming the bad one.
bool ParsePanelOptions(const QStringList& arguments, PanelOptions* options, QString* error);

QString PanelHelpText();
// The options PanelHelpText shows, for the man page.
std::vector<rk27host::OptionHelp> PanelOptionHelp();
// "rk27panel 1.0.0", with its newline.
QString PanelVersionText();

// Sets the line options given on the command line in `settings`; false with the message.
bool ApplyLineOptions(const PanelOptions& options, ConnectionSettings* settings, QString* error);

}  // namespace rk27panel

#endif
