// The connection dialog: the line (serial port from the machine's ports, network address or the
// simulated PLC), the driver's settings and the tag file.
#ifndef RK27PANEL_UI_CONNECTION_DIALOG_H
#define RK27PANEL_UI_CONNECTION_DIALOG_H

#include <QDialog>

#include "rk27panel/model/connection_settings.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace rk27panel {

class ConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ConnectionDialog(const ConnectionSettings& settings, QWidget* parent = nullptr);

  ConnectionSettings Settings() const;

 private:
  LinkKind CurrentKind() const;
  QWidget* SerialPage();
  QWidget* NetworkPage();
  void BrowseTags();

  ConnectionSettings initial_;
  QComboBox* kind_;
  QStackedWidget* linkPages_;
  QComboBox* serialPort_;
  QComboBox* baud_;
  QComboBox* parity_;
  QComboBox* stopBits_;
  QLineEdit* host_;
  QSpinBox* port_;
  QSpinBox* station_;
  QSpinBox* blockSize_;
  QSpinBox* retries_;
  QSpinBox* periodMs_;
  QSpinBox* timeoutMs_;
  QSpinBox* refreshHz_;
  QLineEdit* tagsFile_;
};

}  // namespace rk27panel

#endif
