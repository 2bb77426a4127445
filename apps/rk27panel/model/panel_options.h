// The panel's command line: a tag file and a device start it without dialogs; a screenshot
// file makes it grab the window after a while and exit.
#ifndef RK27PANEL_MODEL_PANEL_OPTIONS_H
#define RK27PANEL_MODEL_PANEL_OPTIONS_H

#include <QString>
#include <QStringList>

namespace rk27panel {

struct PanelOptions {
  static constexpr double kDefaultAfterSeconds = 3;

  QString tagsFile;
  QString device;  // "sim", a serial device, "tcp://HOST:PORT", "mbap://HOST:PORT"
  QString screenshot;
  double afterSeconds = kDefaultAfterSeconds;
  bool help = false;
};

// Parses the arguments (the program's name first); false with a message naming the bad one.
bool ParsePanelOptions(const QStringList& arguments, PanelOptions* options, QString* error);

QString PanelHelpText();

}  // namespace rk27panel

#endif
