// The panel's window over a session, as each window test starts it: its settings in a file of a
// folder of its own, the window shown, and at the end the window torn down first, then the
// session, as the program does.
#ifndef RK27_TESTS_PANEL_PANEL_FIXTURE_H
#define RK27_TESTS_PANEL_PANEL_FIXTURE_H

#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <utility>

#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/session_factory.h"
#include "rk27panel/ui/main_window.h"

namespace rk27panel::test {

class PanelFixture {
 protected:
  // Shows the window over sessions that `factory` makes; false when the folder for the settings
  // could not be made.
  bool OpenPanel(SessionFactory factory) {
    if (!dir_.isValid()) return false;
    settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("panel.ini")),
                                            QSettings::IniFormat);
    session_ = std::make_unique<PanelSession>(std::move(factory));
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    window_->show();
    return true;
  }

  void ClosePanel() {
    window_.reset();
    session_.reset();
    settings_.reset();
  }

  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<PanelSession> session_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace rk27panel::test

#endif
