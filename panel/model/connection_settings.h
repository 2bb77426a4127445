// The connection the panel opens: the line (serial, network or the simulated PLC) and the
// driver's settings, remembered between runs.
#ifndef RK27PANEL_MODEL_CONNECTION_SETTINGS_H
#define RK27PANEL_MODEL_CONNECTION_SETTINGS_H

#include <QSettings>
#include <QString>

namespace rk27panel {

enum class LinkKind { kSerial, kTcp, kMbap, kSim };

struct ConnectionSettings {
  static constexpr int kAutoBlockSize = 0;

  LinkKind kind = LinkKind::kSim;
  QString serialPort;  // "/dev/ttyUSB0"
  int baud = 19200;
  char parity = 'E';  // 'N', 'E' or 'O'
  int stopBits = 1;
  QString host = QStringLiteral("127.0.0.1");
  int port = 502;

  int defaultStation = 1;
  int blockSize = 32;  // kAutoBlockSize: the host layer chooses
  int retries = 2;
  int periodMs = 1000;
  int responseTimeoutMs = 1000;
  int refreshHz = 10;  // how often the screen reads the values
  QString tagsFile;

  // "sim", "/dev/ttyUSB0", "tcp://HOST:PORT", "mbap://HOST:PORT".
  QString DeviceText() const;
  // Takes the link from a device text in the same forms; any other text is a serial device.
  void SetDeviceText(const QString& text);

  void Save(QSettings& settings) const;
  // Missing or unusable entries keep their defaults.
  static ConnectionSettings Load(QSettings& settings);
};

const char* LinkKindName(LinkKind kind);

}  // namespace rk27panel

#endif
