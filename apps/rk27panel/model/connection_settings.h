// The connection the panel opens: the line (serial, network or the simulated PLC) and the
// driver's settings, remembered between runs.
#ifndef RK27PANEL_MODEL_CONNECTION_SETTINGS_H
#define RK27PANEL_MODEL_CONNECTION_SETTINGS_H

#include <QSettings>
#include <QString>

namespace rk27panel {

enum class LinkKind { kSerial, kTcp, kMbap, kSim };

// The ranges the panel takes; a remembered value outside them is taken for damage and ignored.
namespace limits {
constexpr int kMaxStation = 247;
constexpr int kMaxTcpPort = 65535;
constexpr int kMaxBaud = 4000000;
constexpr int kMaxBlockSize = 123;  // registers in one read the driver plans
constexpr int kMaxRetries = 100;
constexpr int kMaxPeriodMs = 3600000;
constexpr int kMaxTimeoutMs = 60000;
constexpr int kMaxRefreshHz = 50;
}  // namespace limits

struct ConnectionSettings {
  LinkKind kind = LinkKind::kSim;
  QString serialPort;  // "/dev/ttyUSB0"
  int baud = 19200;
  char parity = 'E';  // 'N', 'E' or 'O'
  int stopBits = 1;
  QString host = QStringLiteral("127.0.0.1");
  int port = 502;

  int defaultStation = 1;
  int blockSize = 32;  // registers (or bits / 16) in one cyclic read
  // The session chooses the block size at connect: the driver's plan with the least wire time.
  bool autoBlockSize = false;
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
