/*
 * Turns connection settings to and from text, once as a device text and once as entries of a
 * QSettings group. One table ties each link kind to its name and both forms read it, so a saved
 * kind and the scheme of a network device text are the same word. Save and Load must agree on keys
 * and value forms. Load starts from the struct's defaults and replaces a number only after
 * checking it, so a damaged number costs that one setting and not the rest.
 */
#include "rk27panel/model/connection_settings.h"

#include <QUrl>

namespace rk27panel {
namespace {

constexpr const char* kSimDevice = "sim";
constexpr const char* kTcpScheme = "tcp";
constexpr const char* kMbapScheme = "mbap";
struct KindName {
  LinkKind kind;
  const char* name;
};
// Save stores these names, so after renaming one, Load no longer recognises a kind remembered
// under the old name and falls back to the simulated PLC.
constexpr KindName kKindNames[] = {{LinkKind::kSerial, "serial"},
                                   {LinkKind::kTcp, kTcpScheme},
                                   {LinkKind::kMbap, kMbapScheme},
                                   {LinkKind::kSim, kSimDevice}};

// The remembered value when it is a whole number the check takes, else the fallback.
template <typename Check>
int Checked(const QVariant& value, Check takes, int fallback) {
  // A missing entry is an invalid QVariant, for which toInt sets ok to false, so it ends in the
  // fallback just as text such as "fast" does.
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && takes(n) ? n : fallback;
}

// With the TCP port's range of 1 to 65535, a stored 70000 gives the fallback.
int Bounded(const QVariant& value, rk27host::Range range, int fallback) {
  return Checked(
      value, [range](int n) { return range.Holds(n); }, fallback);
}

}  // namespace

using namespace limits;
using rk27host::kAutoBlockSize;

const char* LinkKindName(LinkKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "";
}

QString ConnectionSettings::DeviceText() const {
  switch (kind) {
    case LinkKind::kSerial:
      return serialPort;
    case LinkKind::kTcp:
    case LinkKind::kMbap:
      return QStringLiteral("%1://%2:%3").arg(QLatin1String(LinkKindName(kind)), host).arg(port);
    case LinkKind::kSim:
      return QString::fromLatin1(kSimDevice);
  }
  return QString();
}

// Writes only the fields of the link it recognises: choosing the simulator leaves the serial
// device, host and port as they were, for a later switch back.
void ConnectionSettings::SetDeviceText(const QString& text) {
  if (text == QLatin1String(kSimDevice)) {
    kind = LinkKind::kSim;
    return;
  }
  const QUrl url(text);
  const QString scheme = url.scheme();
  if ((scheme == QLatin1String(kTcpScheme) || scheme == QLatin1String(kMbapScheme)) &&
      !url.host().isEmpty()) {
    kind = scheme == QLatin1String(kTcpScheme) ? LinkKind::kTcp : LinkKind::kMbap;
    host = url.host();
    port = url.port(port);
    return;
  }
  kind = LinkKind::kSerial;
  serialPort = text;
}

QString ConnectionSettings::Summary() const {
  return QStringLiteral("%1 8%2%3, station %4, block %5, retries %6, period %7 ms, timeout %8 ms")
      .arg(baud)
      .arg(QChar(parity))
      .arg(stopBits)
      .arg(defaultStation)
      .arg(autoBlockSize ? QStringLiteral("auto") : QString::number(blockSize))
      .arg(retries)
      .arg(periodMs)
      .arg(responseTimeoutMs);
}

void ConnectionSettings::Save(QSettings& settings) const {
  settings.beginGroup(QStringLiteral("connection"));
  settings.setValue(QStringLiteral("kind"), QString::fromLatin1(LinkKindName(kind)));
  settings.setValue(QStringLiteral("serialPort"), serialPort);
  settings.setValue(QStringLiteral("baud"), baud);
  // Kept as a one-character string, the form Load tests for; a bare char would enter the QVariant
  // as a number.
  settings.setValue(QStringLiteral("parity"), QString(QChar::fromLatin1(parity)));
  settings.setValue(QStringLiteral("stopBits"), stopBits);
  settings.setValue(QStringLiteral("host"), host);
  settings.setValue(QStringLiteral("port"), port);
  settings.setValue(QStringLiteral("defaultStation"), defaultStation);
  // One entry carries both settings: while the size is automatic the word takes the number's
  // place, and blockSize itself is not remembered.
  settings.setValue(QStringLiteral("blockSize"),
                    autoBlockSize ? QVariant(QLatin1String(kAutoBlockSize)) : QVariant(blockSize));
  settings.setValue(QStringLiteral("retries"), retries);
  settings.setValue(QStringLiteral("periodMs"), periodMs);
  settings.setValue(QStringLiteral("responseTimeoutMs"), responseTimeoutMs);
  settings.setValue(QStringLiteral("refreshHz"), refreshHz);
  settings.setValue(QStringLiteral("tagsFile"), tagsFile);
  settings.endGroup();
}

ConnectionSettings ConnectionSettings::Load(QSettings& settings) {
  ConnectionSettings c;
  // Must be paired with endGroup on every path, or the caller's later keys would also land under
  // "connection/".
  settings.beginGroup(QStringLiteral("connection"));
  const QString kindName = settings.value(QStringLiteral("kind")).toString();
  // An unknown or missing name matches no row and leaves the default kind.
  for (const KindName& k : kKindNames) {
    if (kindName == QLatin1String(k.name)) c.kind = k.kind;
  }
  c.serialPort = settings.value(QStringLiteral("serialPort"), c.serialPort).toString();
  c.baud = Checked(settings.value(QStringLiteral("baud")), rk27wire::IsStandardBaud, c.baud);
  const QString parity = settings.value(QStringLiteral("parity")).toString();
  if (parity.size() == 1 && rk27wire::IsParity(parity.at(0).toLatin1())) {
    c.parity = parity.at(0).toLatin1();
  }
  c.stopBits =
      Bounded(settings.value(QStringLiteral("stopBits")), rk27host::kStopBitsRange, c.stopBits);
  c.host = settings.value(QStringLiteral("host"), c.host).toString();
  c.port = Bounded(settings.value(QStringLiteral("port")), kTcpPortRange, c.port);
  c.defaultStation = Bounded(settings.value(QStringLiteral("defaultStation")),
                             rk27host::kStationRange, c.defaultStation);
  const QVariant blockSize = settings.value(QStringLiteral("blockSize"));
  c.autoBlockSize = blockSize.toString() == QLatin1String(kAutoBlockSize);
  c.blockSize = Bounded(blockSize, rk27host::kBlockSizeRange, c.blockSize);
  c.retries =
      Bounded(settings.value(QStringLiteral("retries")), rk27host::kRetriesRange, c.retries);
  c.periodMs =
      Bounded(settings.value(QStringLiteral("periodMs")), rk27host::kPeriodMsRange, c.periodMs);
  c.responseTimeoutMs = Bounded(settings.value(QStringLiteral("responseTimeoutMs")),
                                rk27host::kResponseTimeoutMsRange, c.responseTimeoutMs);
  c.refreshHz = Bounded(settings.value(QStringLiteral("refreshHz")), kRefreshHzRange, c.refreshHz);
  c.tagsFile = settings.value(QStringLiteral("tagsFile"), c.tagsFile).toString();
  settings.endGroup();
  return c;
}

}  // namespace rk27panel
