/*
 * Adapts the host layer's session to the panel's port. Calls from the panel look a tag up by its
 * position in the session's tag list and turn readings, write outcomes and counters into Qt types.
 * In the other direction the session's exchange thread reports frames, replies and results through
 * the observer callbacks, and each becomes a traffic event that waits in a bounded queue until
 * TakeTraffic empties it. The queue and the station tallies share one mutex; the transaction
 * number is touched on the exchange thread alone.
 */
#include "rk27panel/link/host_session_port.h"

#include <chrono>

#include "host/mbap_transport.h"
#include "host/result_meaning.h"
#include "rk27panel/link/tag_text.h"
#include "rk27panel/model/panel_text.h"
#include "rk27panel/model/tag_specs.h"
#include "simlink/simulated_backend.h"

namespace rk27panel {
namespace {

// Keeps fractions: 1500 microseconds give 1.5.
double Milliseconds(rk27host::Micros micros) {
  return std::chrono::duration<double, std::milli>(micros).count();
}

// Texts outside the panel's QObject classes, in their one context.
QString SimulatedPlcText() {
  return Tr("simulated PLC");
}

QString LateBytesText() {
  return Tr("late bytes discarded");
}

}  // namespace

// settings_ is declared before session_, so the copy is made before the parameter is moved away.
// mbap_ has to read settings_.device for the same reason: by then the parameter has been moved
// from.
HostSessionPort::HostSessionPort(rk27host::SessionSettings settings)
    : settings_(settings),
      session_(std::move(settings)),
      mbap_(QString::fromStdString(settings_.device).startsWith(rk27host::kMbapScheme)) {
  // Set before Start can run, so the first frame already finds its observer.
  session_.SetObserver(this);
}

// The mutex, queue and tallies are declared after session_ and so are destroyed before it.
// Stopping here keeps the callbacks from reaching them once they are gone.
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
    // A negative station means the tag names none and takes the driver's default: with a default
    // of 2, the address text begins "2/". AlarmList cuts the station out of that text again, so
    // the slash form must stay.
    const int station =
        tag.address.station >= 0 ? tag.address.station : settings_.driver.defaultStation;
    TagInfo info;
    info.name = FromStd(tag.name);
    info.address =
        QStringLiteral("%1/%2").arg(station).arg(FromStd(rk27host::CanonicalText(tag.address)));
    info.unit = FromStd(tag.unit);
    info.description = FromStd(tag.description);
    // A tag file may mark a tag over several values writable; the table takes writes of one.
    info.writable = tag.writable && TakesWrites(tag.address);
    info.bit = IsBitTag(tag);
    info.alarm = tag.alarm;
    info.group = FromStd(tag.group);
    info.texts = BitTexts(tag);
    info.integerBits = IntegerBits(tag);
    info.integerSigned = IntegerSigned(tag);
    tags.push_back(std::move(info));
  }
  return tags;
}

TagValue HostSessionPort::Value(int tag) const {
  const rk27host::Tag& t = session_.Tags()[static_cast<size_t>(tag)];
  const rk27host::TagReading reading = session_.Read(tag);
  TagValue value;
  value.quality = reading.quality;
  value.code = reading.code;
  value.exception = FromStd(reading.exception);
  value.cause = FromStd(reading.cause);
  // Without raw values the text, values and number keep their defaults, while quality, code and
  // cause are still filled in, so a failed reading can explain itself.
  if (!reading.raw.empty()) {
    value.text = ValuesText(t, reading.raw);
    value.values = reading.engineering;
    // For a tag over several values, the first one stands for the tag wherever a single number is
    // needed, as in the alarm limits.
    value.number = reading.engineering.empty() ? 0 : reading.engineering.front();
  }
  // A time point at the epoch means no good reading yet; lastGood is then left unset instead of
  // showing 1970.
  if (reading.lastGood != rk27host::WallClock::time_point()) {
    value.lastGood = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.lastGood.time_since_epoch())
            .count(),
        Qt::UTC);
  }
  if (reading.writePending) value.writing = WrittenText(t, reading.writing);
  return value;
}

// Runs in two steps, text to engineering value and that to the raw value, and either can refuse
// with its reason. `check` is filled only once both have passed.
bool HostSessionPort::CheckWrite(int tag, const QString& typed, WriteCheck* check,
                                 QString* reason) const {
  const rk27host::Tag& t = session_.Tags()[static_cast<size_t>(tag)];
  double engineering = 0;
  if (!ParseTyped(t, typed, &engineering, reason)) return false;
  double raw = 0;
  std::string why;
  if (!t.ToRaw(engineering, &raw, &why)) {
    *reason = FromStd(why);
    return false;
  }
  // Write sends this number and does not parse the text again.
  check->engineering = engineering;
  // What lands in the PLC, which the confirmation shows: the raw value it becomes, scaled back.
  check->value = WrittenText(t, t.Engineering(raw));
  check->range = EngineeringRange(t);
  return true;
}

// True means that the session took the write, not that the PLC has it; WriteOutcome tells how it
// ended.
bool HostSessionPort::Write(int tag, const WriteCheck& check, QString* reason) {
  std::string why;
  if (session_.Write(tag, check.engineering, &why)) return true;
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

PortStats HostSessionPort::Stats() const {
  const rk27host::SessionStats s = session_.Stats();
  PortStats stats;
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
  stats.plan = FromStd(s.plan);
  stats.readRequests = s.readRequests;
  stats.turnaround = FromStd(s.turnaround);
  stats.replans = static_cast<quint64>(s.replans);
  {
    // Held only to copy the tallies. The counters above come from an earlier snapshot, so the
    // tallies may already include a slightly later frame.
    std::lock_guard<std::mutex> lock(trafficMutex_);
    stats.stations = stations_.Tallies();
  }
  stats.passes = static_cast<quint64>(s.loop.passes);
  stats.passLastMs = Milliseconds(s.loop.lastPass);
  stats.passMeanMs = Milliseconds(s.loop.MeanPass());
  stats.passWorstMs = Milliseconds(s.loop.worstPass);
  // Whatever error text the session still holds is ignored once the line is up.
  stats.lineError = s.lineDown ? FromStd(s.lineError) : QString();
  return stats;
}

std::vector<TrafficEvent> HostSessionPort::TakeTraffic() {
  std::lock_guard<std::mutex> lock(trafficMutex_);
  std::vector<TrafficEvent> events(std::make_move_iterator(traffic_.begin()),
                                   std::make_move_iterator(traffic_.end()));
  // Moving the events out leaves emptied elements behind, so the clear is needed for each event to
  // be delivered once.
  traffic_.clear();
  return events;
}

// Finished calls this on the exchange thread as well, so it must not come to depend on unguarded
// state.
QString HostSessionPort::Meaning(int code) const {
  return FromStd(rk27host::ResultMeaning(code));
}

QString HostSessionPort::Description() const {
  const QString device = FromStd(settings_.device);
  if (device == QLatin1String(rk27simlink::kSimDevice)) return SimulatedPlcText();
  if (device.contains(QStringLiteral("://"))) return device;
  return device + ' ' + FromStd(rk27host::FramingText(settings_.line));
}

// Takes trafficMutex_ itself, and std::mutex is not recursive. Callbacks that update the tallies
// therefore do so in an inner block that releases the lock before they call this.
void HostSessionPort::Queue(TrafficEvent event) {
  event.time = QDateTime::currentDateTimeUtc();
  std::lock_guard<std::mutex> lock(trafficMutex_);
  // Checked before the push, so the queue never exceeds the limit: with 5000 waiting, the oldest
  // goes and the new one makes 5000 again.
  if (traffic_.size() >= kTrafficQueueLimit) traffic_.pop_front();
  traffic_.push_back(std::move(event));
}

// Reads only the constant settings and so needs no lock.
TrafficEvent HostSessionPort::RequestEvent(TrafficKind kind, const VarInfo& request) const {
  TrafficEvent e;
  e.kind = kind;
  e.request = QStringLiteral("%1/%2")
                  .arg(request.station)
                  .arg(FromStd(rk27host::RequestText(request, settings_.driver.relayMode)));
  e.station = request.station;
  e.work = rk27host::WorkOf(request);
  return e;
}

QByteArray HostSessionPort::OnWire(const QByteArray& rtu) const {
  // An empty reply stays empty, so no header is shown for bytes that did not arrive.
  return mbap_ && !rtu.isEmpty() ? rk27host::MbapWireForm(transaction_, rtu) : rtu;
}

void HostSessionPort::Discarded(const QByteArray& bytes) {
  TrafficEvent e;
  e.kind = TrafficKind::kLine;
  e.bytes = bytes;
  e.text = LateBytesText();
  Queue(std::move(e));
}

void HostSessionPort::FrameSent(const VarInfo& request, const QByteArray& frame) {
  // Every frame the loop reports sent goes to the line next, with the next transaction.
  if (mbap_) transaction_ = rk27host::NextMbapTransaction(transaction_);
  TrafficEvent e = RequestEvent(TrafficKind::kFrameOut, request);
  // Must come after the transaction has advanced. ReplyReceived does not advance it, so a frame
  // shown with transaction 8 has its reply shown with 8 too.
  e.bytes = OnWire(frame);
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    stations_.Sent(request.station);
  }
  Queue(std::move(e));
}

void HostSessionPort::ReplyReceived(const VarInfo& request, const QByteArray& reply, int,
                                    const std::string& exception) {
  TrafficEvent e = RequestEvent(TrafficKind::kReplyIn, request);
  e.bytes = OnWire(reply);
  e.text = FromStd(exception);
  // An exception reply is a well-formed answer, yet it is marked as a failure in the traffic.
  e.failure = !exception.empty();
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    stations_.Replied(reply, exception);
  }
  Queue(std::move(e));
}

void HostSessionPort::Finished(const VarInfo& request, int code, rk27host::WorkKind) {
  TrafficEvent e = RequestEvent(TrafficKind::kResult, request);
  e.code = code;
  e.text = Meaning(code);
  e.failure = !rk27host::IsAccepted(code);
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    stations_.Finished(code);
  }
  Queue(std::move(e));
}

void HostSessionPort::LineEvent(const std::string& text) {
  TrafficEvent e;
  e.kind = TrafficKind::kLine;
  e.text = FromStd(text);
  Queue(std::move(e));
}

}  // namespace rk27panel
