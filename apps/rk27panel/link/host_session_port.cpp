#include "rk27panel/link/host_session_port.h"

#include <chrono>

#include "host/result_meaning.h"
#include "rk27panel/model/panel_text.h"
#include "simlink/simulated_backend.h"

namespace rk27panel {
namespace {

// Significant digits of a scaled value: a float's precision, without binary noise
// (100 x 0.1 shows as 10, not 10.000000000000002).
constexpr int kScaledDigits = 7;

bool Unscaled(const rk27host::Tag& tag) {
  return tag.scale == 1 && tag.offset == 0;
}

// Raw values in the type's own form (hex, bits); scaled ones as plain numbers.
QString ValueText(const rk27host::Tag& tag, const std::vector<double>& raw,
                  const std::vector<double>& engineering) {
  QStringList parts;
  for (size_t i = 0; i < raw.size() && i < engineering.size(); ++i) {
    parts << (Unscaled(tag)
                  ? FromStd(rk27host::FormatValue(raw[i], tag.address.areaType, tag.address.type))
                  : QString::number(engineering[i], 'g', kScaledDigits));
  }
  return parts.join(QStringLiteral(", "));
}

double Milliseconds(rk27host::Micros micros) {
  return std::chrono::duration<double, std::milli>(micros).count();
}

}  // namespace

HostSessionPort::HostSessionPort(rk27host::SessionSettings settings)
    : settings_(settings), session_(std::move(settings)) {
  session_.SetObserver(this);
}

HostSessionPort::~HostSessionPort() {
  session_.Stop();
}

bool HostSessionPort::Start(QString* error) {
  std::string why;
  if (session_.Start(&why)) return true;
  *error = FromStd(why);
  return false;
}

std::vector<TagInfo> HostSessionPort::Tags() const {
  std::vector<TagInfo> tags;
  for (const rk27host::Tag& tag : session_.Tags()) {
    const int station =
        tag.address.station >= 0 ? tag.address.station : settings_.driver.defaultStation;
    tags.push_back(TagInfo{
        FromStd(tag.name),
        QStringLiteral("%1/%2").arg(station).arg(FromStd(rk27host::CanonicalText(tag.address))),
        FromStd(tag.unit), FromStd(tag.description), tag.writable});
  }
  return tags;
}

TagValue HostSessionPort::Value(int tag) const {
  const rk27host::TagReading reading = session_.Read(tag);
  TagValue value;
  value.quality = reading.quality;
  value.code = reading.code;
  value.exception = FromStd(reading.exception);
  if (value.quality == Quality::kGood || value.quality == Quality::kStale) {
    value.text =
        ValueText(session_.Tags()[static_cast<size_t>(tag)], reading.raw, reading.engineering);
    value.number = reading.engineering.empty() ? 0 : reading.engineering.front();
    value.lastGood = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.lastGood.time_since_epoch())
            .count(),
        Qt::UTC);
  }
  return value;
}

bool HostSessionPort::ParseWritten(const rk27host::Tag& tag, const QString& text,
                                   double* engineering, QString* reason) const {
  // An unscaled tag takes its type's own notation (0x hex, 0b binary) and range check.
  if (Unscaled(tag)) {
    std::string why;
    if (rk27host::ParseValue(text.toStdString(), tag.address.areaType, tag.address.type,
                             engineering, &why)) {
      return true;
    }
    *reason = FromStd(why);
    return false;
  }
  bool ok = false;
  *engineering = text.toDouble(&ok);
  if (!ok) *reason = Tr("'%1' is not a number").arg(text);
  return ok;
}

bool HostSessionPort::Write(int tag, const QString& value, QString* reason) {
  double engineering = 0;
  if (!ParseWritten(session_.Tags()[static_cast<size_t>(tag)], value, &engineering, reason)) {
    return false;
  }
  std::string why;
  if (session_.Write(tag, engineering, &why)) return true;
  *reason = FromStd(why);
  return false;
}

WriteStatus HostSessionPort::WriteOutcome(int tag) const {
  const rk27host::WriteOutcome outcome = session_.LastWrite(tag);
  return WriteStatus{outcome.state, outcome.code, FromStd(outcome.reason)};
}

bool HostSessionPort::ReadOnce(int tag, QString* reason) {
  std::string why;
  if (session_.ReadOnce(tag, &why)) return true;
  *reason = FromStd(why);
  return false;
}

SessionStats HostSessionPort::Stats() const {
  const rk27host::SessionStats s = session_.Stats();
  SessionStats stats;
  stats.exchanges = static_cast<quint64>(s.loop.exchanges);
  stats.retries = static_cast<quint64>(s.loop.retries);
  stats.accepted = static_cast<quint64>(s.loop.accepted);
  for (const auto& entry : s.loop.givenUpByCode) {
    stats.givenUpByCode[entry.first] = static_cast<quint64>(entry.second);
  }
  for (const auto& entry : s.loop.exceptions) {
    stats.exceptions[FromStd(entry.first)] = static_cast<quint64>(entry.second);
  }
  stats.reconnects = s.reconnects;
  stats.blockSize = s.blockSize;
  stats.autoBlockSize = settings_.autoBlockSize;
  stats.passes = static_cast<quint64>(s.loop.passes);
  stats.passLastMs = Milliseconds(s.loop.lastPass);
  stats.passMeanMs = Milliseconds(s.loop.MeanPass());
  stats.passWorstMs = Milliseconds(s.loop.worstPass);
  stats.lineError = FromStd(s.lineError);
  return stats;
}

std::vector<TrafficEvent> HostSessionPort::TakeTraffic() {
  std::lock_guard<std::mutex> lock(trafficMutex_);
  std::vector<TrafficEvent> events(std::make_move_iterator(traffic_.begin()),
                                   std::make_move_iterator(traffic_.end()));
  traffic_.clear();
  return events;
}

QString HostSessionPort::Meaning(int code) const {
  return FromStd(rk27host::ResultMeaning(code));
}

QString HostSessionPort::Description() const {
  const QString device = FromStd(settings_.device);
  if (device == QLatin1String(rk27simlink::kSimDevice)) return Tr("simulated PLC");
  if (device.contains(QStringLiteral("://"))) return device;
  return device + ' ' + FromStd(rk27host::FramingText(settings_.line));
}

void HostSessionPort::Queue(TrafficEvent event) {
  event.time = QDateTime::currentDateTimeUtc();
  std::lock_guard<std::mutex> lock(trafficMutex_);
  if (traffic_.size() >= kTrafficQueueLimit) traffic_.pop_front();
  traffic_.push_back(std::move(event));
}

QString HostSessionPort::RequestName(const VarInfo& request) const {
  return QStringLiteral("%1/%2")
      .arg(request.station)
      .arg(FromStd(rk27host::RequestText(request, settings_.driver.relayMode)));
}

void HostSessionPort::Discarded(const QByteArray& bytes) {
  TrafficEvent e;
  e.kind = TrafficKind::kLine;
  e.bytes = bytes;
  e.text = Tr("late bytes discarded");
  Queue(std::move(e));
}

void HostSessionPort::FrameSent(const VarInfo& request, const QByteArray& frame) {
  TrafficEvent e;
  e.kind = TrafficKind::kFrameOut;
  e.request = RequestName(request);
  e.bytes = frame;
  Queue(std::move(e));
}

void HostSessionPort::ReplyReceived(const VarInfo& request, const QByteArray& reply, int,
                                    const std::string& exception) {
  TrafficEvent e;
  e.kind = TrafficKind::kReplyIn;
  e.request = RequestName(request);
  e.bytes = reply;
  e.text = FromStd(exception);
  e.failure = !exception.empty();
  Queue(std::move(e));
}

void HostSessionPort::Finished(const VarInfo& request, int code, rk27host::RequestKind) {
  TrafficEvent e;
  e.kind = TrafficKind::kResult;
  e.request = RequestName(request);
  e.code = code;
  e.text = Meaning(code);
  e.failure = !rk27host::IsAccepted(code);
  Queue(std::move(e));
}

void HostSessionPort::LineEvent(const std::string& text) {
  TrafficEvent e;
  e.kind = TrafficKind::kLine;
  e.text = FromStd(text);
  Queue(std::move(e));
}

}  // namespace rk27panel
