// The connection the panel opens: the line (serial, network or the simulated PLC) and the
// driver's settings, remembered between runs.
#ifndef RK27PANEL_MODEL_CONNECTION_SETTINGS_H
#define RK27PANEL_MODEL_CONNECTION_SETTINGS_H

#include <QSettings>
#include <QString>

#include "host/line_options.h"

namespace rk27panel {

enum class LinkKind { kSerial, kTcp, kMbap, kSim };

// The ranges the panel takes: the line and the driver those of the command lines, and its own.
// A remembered value outside them is taken for damage and ignored.
namespace limits {
using rk27host::kBlockSizeRange;
using rk27host::kPeriodMsRange;
using rk27host::kResponseTimeoutMsRange;
using rk27host::kRetriesRange;
using rk27host::kStationRange;
using rk27host::kStopBitsRange;
using rk27host::Range;
using rk27wire::kStandardBauds;
constexpr Range kTcpPortRange{1, 65535};
constexpr Range kRefreshHzRange{1, 50};
}  // namespace limits

struct ConnectionSettings {
  LinkKind kind = LinkKind::kSim;
  QString serialPort;  // "/dev/ttyUSB0"
  int baud = rk27wire::kDefaultBaud;
  char parity = rk27wire::kDefaultParity;  // 'N', 'E' or 'O'
  int stopBits = rk27wire::kDefaultStopBits;
  QString host = QStringLiteral("127.0.0.1");
  int port = rk27wire::kModbusTcpPort;

  int defaultStation = rk27host::kDefaultStation;
  int blockSize = rk27host::kDefaultBlockSize;  // registers (or bits / 16) in one cyclic read
  // The session chooses the block size at connect: the driver's plan with the least wire time.
  bool autoBlockSize = false;
  int retries = rk27host::kDefaultRetries;
  int periodMs = static_cast<int>(rk27host::kDefaultPeriod.count());
  int responseTimeoutMs = static_cast<int>(rk27host::kDefaultResponseTimeout.count());
  int refreshHz = 10;  // how often the screen reads the values
  QString tagsFile;

  // "sim", "/dev/ttyUSB0", "tcp://HOST:PORT", "mbap://HOST:PORT".
  QString DeviceText() const;
  // Takes the link from a device text in the same forms; any other text is a serial device.
  void SetDeviceText(const QString& text);

  // "19200 8E1, station 1, block 32, retries 2, period 1000 ms, timeout 1000 ms".
  QString Summary() const;

  void Save(QSettings& settings) const;
  // Missing or unusable entries keep their defaults.
  static ConnectionSettings Load(QSettings& settings);
};

const char* LinkKindName(LinkKind kind);

}  // namespace rk27panel

#endif
