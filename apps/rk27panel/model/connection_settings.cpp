#include "rk27panel/model/connection_settings.h"

#include <QUrl>

namespace rk27panel {
namespace {

constexpr const char* kSimDevice = "sim";
constexpr const char* kTcpScheme = "tcp";
constexpr const char* kMbapScheme = "mbap";
// Stored in place of a block size, as the command-line tools take it.
constexpr const char* kAutoBlockSize = "auto";

struct KindName {
  LinkKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {{LinkKind::kSerial, "serial"},
                                   {LinkKind::kTcp, kTcpScheme},
                                   {LinkKind::kMbap, kMbapScheme},
                                   {LinkKind::kSim, kSimDevice}};

int Bounded(const QVariant& value, int low, int high, int fallback) {
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && n >= low && n <= high ? n : fallback;
}

}  // namespace

using namespace limits;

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

void ConnectionSettings::Save(QSettings& settings) const {
  settings.beginGroup(QStringLiteral("connection"));
  settings.setValue(QStringLiteral("kind"), QString::fromLatin1(LinkKindName(kind)));
  settings.setValue(QStringLiteral("serialPort"), serialPort);
  settings.setValue(QStringLiteral("baud"), baud);
  settings.setValue(QStringLiteral("parity"), QString(QChar::fromLatin1(parity)));
  settings.setValue(QStringLiteral("stopBits"), stopBits);
  settings.setValue(QStringLiteral("host"), host);
  settings.setValue(QStringLiteral("port"), port);
  settings.setValue(QStringLiteral("defaultStation"), defaultStation);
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
  settings.beginGroup(QStringLiteral("connection"));
  const QString kindName = settings.value(QStringLiteral("kind")).toString();
  for (const KindName& k : kKindNames) {
    if (kindName == QLatin1String(k.name)) c.kind = k.kind;
  }
  c.serialPort = settings.value(QStringLiteral("serialPort"), c.serialPort).toString();
  c.baud = Bounded(settings.value(QStringLiteral("baud")), 1, kMaxBaud, c.baud);
  const QString parity = settings.value(QStringLiteral("parity")).toString();
  if (parity == QLatin1String("N") || parity == QLatin1String("E") ||
      parity == QLatin1String("O")) {
    c.parity = parity.at(0).toLatin1();
  }
  c.stopBits = Bounded(settings.value(QStringLiteral("stopBits")), 1, 2, c.stopBits);
  c.host = settings.value(QStringLiteral("host"), c.host).toString();
  c.port = Bounded(settings.value(QStringLiteral("port")), 1, kMaxTcpPort, c.port);
  c.defaultStation =
      Bounded(settings.value(QStringLiteral("defaultStation")), 1, kMaxStation, c.defaultStation);
  const QVariant blockSize = settings.value(QStringLiteral("blockSize"));
  c.autoBlockSize = blockSize.toString() == QLatin1String(kAutoBlockSize);
  c.blockSize = Bounded(blockSize, 1, kMaxBlockSize, c.blockSize);
  c.retries = Bounded(settings.value(QStringLiteral("retries")), 0, kMaxRetries, c.retries);
  c.periodMs = Bounded(settings.value(QStringLiteral("periodMs")), 0, kMaxPeriodMs, c.periodMs);
  c.responseTimeoutMs = Bounded(settings.value(QStringLiteral("responseTimeoutMs")), 1,
                                kMaxTimeoutMs, c.responseTimeoutMs);
  c.refreshHz = Bounded(settings.value(QStringLiteral("refreshHz")), 1, kMaxRefreshHz, c.refreshHz);
  c.tagsFile = settings.value(QStringLiteral("tagsFile"), c.tagsFile).toString();
  settings.endGroup();
  return c;
}

}  // namespace rk27panel
