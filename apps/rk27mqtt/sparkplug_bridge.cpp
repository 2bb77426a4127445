/*
 * Publishes a line's tags as Sparkplug metrics and turns Sparkplug commands into writes. Network
 * and line threads only leave events in loop_; Run sleeps until an event or a due time, and Step
 * then does the work on one thread. Each Step takes the events, refreshes changed readings,
 * handles commands, and publishes the node's birth first, then its health, then births, deaths or
 * data per device. Publishing needs both the broker connection and, if one is configured, the
 * primary host. A message the sink refuses leaves its state unmarked and sets a retry time.
 */
#include "rk27mqtt/sparkplug_bridge.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <map>

#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

constexpr const char* kNamespace = "spBv1.0";
constexpr const char* kBdSeq = "bdSeq";
constexpr const char* kRebirth = "Node Control/Rebirth";
constexpr uint64_t kSeqModulo = 256;  // seq and bdSeq both run 0 to 255
// Sparkplug's data messages are not retained: a host learns the state from the births.
constexpr bool kRetained = false;

// Stale readings do not count as live, although AddSlotValue still publishes their last value.
bool Live(Quality quality) {
  return quality == Quality::kGood || quality == Quality::kUncertain;
}

int64_t NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// Metrics are appended in call order; DeathWith and PublishNodeBirth rely on this when they change
// metric 0 afterwards.
void AddNodeMetric(SparkplugPayload* payload, const char* name, uint64_t value) {
  SparkplugMetric* metric = payload->add_metrics();
  metric->set_name(name);
  metric->set_datatype(sparkplug::UInt64);
  metric->set_long_value(value);
}

void AddNodeMetric(SparkplugPayload* payload, const char* name, const std::string& value) {
  SparkplugMetric* metric = payload->add_metrics();
  metric->set_name(name);
  metric->set_datatype(sparkplug::String);
  metric->set_string_value(value);
}

}  // namespace

// Lays out devices and metric slots once; the indices stay fixed afterwards. For three tags
// holding 1, 3 and 1 values, firstSlot_ becomes 0, 1, 4 and the aliases are 1, 2 to 4, and 5.
SparkplugBridge::SparkplugBridge(SparkplugSettings settings, LinePort& port, MessageSink& sink)
    : settings_(std::move(settings)),
      port_(port),
      sink_(sink),
      // Sparkplug has no answer to a command: its outcome is in the log, and a written value in
      // the next DDATA once a read brings it back.
      writes_(settings_.writes, port, "DCMD", nullptr),
      hostOnline_(settings_.primaryHost.isEmpty()) {
  const std::vector<PortTag>& tags = port.Tags();
  // One tag that names its station is enough to give every device a station suffix. With device
  // "press", default station 1 and tags on station 3 and on none, the devices are press-3 and
  // press-1.
  const bool perStation =
      std::any_of(tags.begin(), tags.end(), [](const PortTag& tag) { return tag.station >= 0; });
  published_.resize(tags.size());
  readings_.resize(tags.size());
  std::map<int, size_t> deviceOfStation;
  for (size_t i = 0; i < tags.size(); ++i) {
    const int station = tags[i].station >= 0 ? tags[i].station : settings_.defaultStation;
    auto found = deviceOfStation.find(station);
    if (found == deviceOfStation.end()) {
      Device device;
      device.id = perStation ? settings_.device + '-' + QString::number(station) : settings_.device;
      device.station = station;
      found = deviceOfStation.emplace(station, devices_.size()).first;
      devices_.push_back(device);
    }
    // Taken only after the push_back above, which may move the elements and invalidate earlier
    // references.
    Device& device = devices_[found->second];
    device.tags.push_back(int(i));
    device.unread += 1;  // readings_ start with no value
    deviceOf_.push_back(int(found->second));
    firstSlot_.push_back(int(slots_.size()));
    // A tag of several values is one metric per value, TAG/0, TAG/1, ...
    const int count = tags[i].count;
    for (int element = 0; element < count; ++element) {
      Slot slot;
      slot.tag = int(i);
      slot.element = element;
      // The alias is the slot's index plus one, and Write subtracts one to find the slot again.
      slot.alias = slots_.size() + 1;  // unique over the node, as its devices share it
      slot.name = count == 1 ? tags[i].name : tags[i].name + '/' + QString::number(element);
      slot.type = MetricType(tags[i]);
      device.metrics.push_back(int(slots_.size()));
      slotByName_.insert(slot.name, int(slots_.size()));
      slots_.push_back(slot);
    }
  }
  // Registered before the first Refresh, so that a change between the two is not missed; at worst
  // a tag is read twice. The callback only queues tag numbers, since it may run on the line's
  // thread.
  port_.SetChangeNotifier([this](const std::vector<int>& changed) { loop_.LineChanged(changed); });
  // What the line read before the notifier was in place.
  for (size_t i = 0; i < tags.size(); ++i) Refresh(int(i));
}

SparkplugBridge::~SparkplugBridge() {
  // The callback captures this and uses loop_, so it is removed before the members are destroyed.
  port_.SetChangeNotifier(nullptr);
}

void SparkplugBridge::Run() {
  while (loop_.WaitUntil(NextDue(Clock::now()))) Step();
}

// Gives the latest moment Run may sleep to; an event in loop_ can wake it sooner. Write deadlines
// count even while offline, because a write can run out of time without a broker.
SparkplugBridge::Clock::time_point SparkplugBridge::NextDue(Clock::time_point now) const {
  Clock::time_point due = now + settings_.healthInterval;
  const auto earlier = [&due](Clock::time_point at) { due = std::min(due, at); };
  if (const std::optional<Clock::time_point> write = writes_.NextDue()) earlier(*write);
  // Nothing can be published in this state, so only write deadlines and the health interval as an
  // upper bound matter.
  if (!online_ || !hostOnline_) return due;
  // After a refusal the next timed look waits for the retry pause; without this branch an unborn
  // node would make Run spin on the return of now below.
  if (refused_) {
    earlier(refusedAt_ + kRetryAfterRefusal);
    return due;
  }
  if (!nodeBorn_) return now;
  earlier(healthSent_ + settings_.healthInterval);
  return due;
}

QString SparkplugSettings::NodeTopic(const char* type) const {
  return QString("%1/%2/%3/%4").arg(kNamespace, group, type, node);
}

QString SparkplugSettings::DeviceTopic(const char* type, const QString& id) const {
  return NodeTopic(type) + '/' + id;
}

QString SparkplugSettings::StateTopic() const {
  return QString("%1/STATE/%2").arg(kNamespace, primaryHost);
}

QStringList SparkplugSettings::Subscriptions() const {
  // One DCMD filter covers all devices of the node, since + matches exactly one topic level.
  QStringList topics{NodeTopic("NCMD"), DeviceTopic("DCMD", "+")};
  if (!primaryHost.isEmpty()) topics << StateTopic();
  return topics;
}

// bdSeq_ starts at -1, so the first connection gets 0, and 255 is followed by 0. Call it once per
// connection: the will and the birth that follows must carry the same number.
QByteArray SparkplugBridge::NextDeath() {
  return DeathWith(uint64_t(++bdSeq_) % kSeqModulo);
}

// Reads the number without advancing it. Before the first NextDeath the stored -1 is raised to 0,
// so that the unsigned conversion does not wrap.
QByteArray SparkplugBridge::Death() const {
  return DeathWith(uint64_t(std::max<int64_t>(0, bdSeq_)) % kSeqModulo);
}

QByteArray SparkplugBridge::DeathWith(uint64_t bdSeq) const {
  SparkplugPayload payload;
  payload.set_timestamp(uint64_t(NowMs()));
  AddNodeMetric(&payload, kBdSeq, bdSeq);
  // Metric 0 is the bdSeq added just above. Only its declared type changes; the number stays in
  // long_value.
  payload.mutable_metrics(0)->set_datatype(sparkplug::Int64);
  return Serialised(payload);
}

// The order matters: readings are refreshed and commands handled before anything is published, so
// a rebirth command or a changed value takes effect in the same look.
void SparkplugBridge::Step() {
  const Clock::time_point now = Clock::now();
  Arrivals arrived = loop_.Take();
  // A loss is handled before a connection, so a look that takes both ends online with the node to
  // be born again.
  if (arrived.lost) {
    online_ = false;
    writes_.BrokerLost(now);
  }
  if (arrived.connected) {
    // A new connection is a new session for the host: everything is born again.
    online_ = true;
    nodeBorn_ = false;
  }
  for (const int tag : arrived.tags) Refresh(tag);
  for (const InboundMessage& message : arrived.messages) HandleCommand(message, now);
  std::vector<int> handed;
  writes_.Advance(now, &handed);
  // Tags that the write queue hands back are read again here, so their readings are current before
  // the devices are stepped.
  for (const int tag : handed) Refresh(tag);
  // Cleared at each look, so that afterwards it tells whether this look had a message refused.
  refused_ = false;
  if (online_ && hostOnline_) {
    const LineHealth health = port_.Health();
    // A refused birth leaves nodeBorn_ false, and then neither health nor device messages go out.
    // An accepted one resets every device, so their births follow it, in this same look when they
    // are ready.
    if (!nodeBorn_ && PublishNodeBirth(health)) {
      nodeBorn_ = true;
      for (Device& device : devices_) device.born = false;
    }
    if (nodeBorn_) {
      PublishHealth(health);
      for (Device& device : devices_) StepDevice(device, health);
    }
  }
  // A birth declares every value, so changes are news only to a device born and online.
  for (Device& device : devices_) device.changed.clear();
  if (refused_) refusedAt_ = now;
}

// Keeps the device's counters in step by adding the difference between new and old quality,
// without recounting its tags. A tag going from kNoValue to kGood adds 1 to live and takes 1 from
// unread. Numbers out of range are ignored; duplicates in changed are removed by
// PublishDeviceData.
void SparkplugBridge::Refresh(int tag) {
  if (tag < 0 || size_t(tag) >= readings_.size()) return;
  PortReading& reading = readings_[size_t(tag)];
  Device& device = devices_[size_t(deviceOf_[size_t(tag)])];
  const Quality before = reading.quality;
  reading = port_.Read(tag);
  device.live += int(Live(reading.quality)) - int(Live(before));
  device.unread += int(reading.quality == Quality::kNoValue) - int(before == Quality::kNoValue);
  device.changed.push_back(tag);
}

// Moves one device between unborn and born, with at most one message per look. A line error ends
// every device, even one whose tags still count as live.
void SparkplugBridge::StepDevice(Device& device, const LineHealth& health) {
  // The device is there while the line works and its station answers: some tag read now. Its
  // birth waits for the first read of every tag, so that it declares values, not nulls.
  const bool alive = device.live > 0 && health.error.empty();
  if (alive && !device.born) {
    if (device.unread == 0) device.born = PublishDeviceBirth(device);
  } else if (!alive && device.born) {
    // If the death is refused the device stays born, so a later look tries the death again while
    // the device is still not alive.
    device.born = !PublishDeviceDeath(device);
  } else if (device.born) {
    PublishDeviceData(device);
  }
}

// The sequence number advances only when the sink accepts the message, so a refusal leaves no gap
// in the numbering. After 255 comes 0.
bool SparkplugBridge::Send(const QString& topic, SparkplugPayload* payload) {
  payload->set_seq(seq_);
  if (!sink_.Publish(topic, Serialised(*payload), kRetained)) {
    refused_ = true;
    return false;
  }
  seq_ = (seq_ + 1) % kSeqModulo;
  return true;
}

void SparkplugBridge::AddHealth(SparkplugPayload* payload, const LineHealth& health) {
  AddNodeMetric(payload, "Line/Passes", health.passes);
  AddNodeMetric(payload, "Line/Retries", health.retries);
  AddNodeMetric(payload, "Line/Give ups", health.giveUps);
  AddNodeMetric(payload, "Line/Reconnects", health.reconnects);
  AddNodeMetric(payload, "Line/Last pass us", health.lastPassUs);
  AddNodeMetric(payload, "Line/Mean pass us", health.meanPassUs);
  AddNodeMetric(payload, "Line/Error", health.error);
}

// Sends when the error text changed or the interval has passed. The two markers are set only after
// an accepted message, so a refused one is due again at the next look.
void SparkplugBridge::PublishHealth(const LineHealth& health) {
  const Clock::time_point now = Clock::now();
  if (health.error == shownError_ && now - healthSent_ < settings_.healthInterval) return;
  SparkplugPayload payload;
  payload.set_timestamp(uint64_t(NowMs()));
  AddHealth(&payload, health);
  if (!Send(settings_.NodeTopic("NDATA"), &payload)) return;
  shownError_ = health.error;
  healthSent_ = now;
}

bool SparkplugBridge::PublishNodeBirth(const LineHealth& health) {
  SparkplugPayload payload;
  payload.set_timestamp(uint64_t(NowMs()));
  // Must be the number that DeathWith put in the will, since a host pairs a death with its birth
  // by it; both take bdSeq_ modulo 256.
  AddNodeMetric(&payload, kBdSeq, uint64_t(std::max<int64_t>(0, bdSeq_)) % kSeqModulo);
  payload.mutable_metrics(0)->set_datatype(sparkplug::Int64);
  SparkplugMetric* rebirth = payload.add_metrics();
  rebirth->set_name(kRebirth);
  rebirth->set_datatype(sparkplug::Boolean);
  rebirth->set_boolean_value(false);
  AddNodeMetric(&payload, "Properties/Line", settings_.line.toStdString());
  AddNodeMetric(&payload, "Properties/Tags", uint64_t(port_.Tags().size()));
  AddHealth(&payload, health);
  // The birth starts the sequence again.
  seq_ = 0;
  // The NBIRTH goes out as 0 and the next accepted message as 1. If it is refused, the next
  // attempt starts from 0 again.
  if (!Send(settings_.NodeTopic("NBIRTH"), &payload)) return false;
  // The birth already carries the health metrics, so the interval to the next NDATA counts from
  // here.
  shownError_ = health.error;
  healthSent_ = Clock::now();
  Log("NBIRTH " + settings_.NodeTopic("NBIRTH").toStdString());
  return true;
}

// Fills in type, time, value and quality, while the caller sets name or alias. A good reading
// carries the time it was read; other qualities carry nowMs, the time this state is reported.
void SparkplugBridge::AddSlotValue(SparkplugMetric* metric, const Slot& slot,
                                   const PortReading& reading, int64_t nowMs) const {
  metric->set_datatype(slot.type);
  metric->set_timestamp(uint64_t(
      reading.quality == Quality::kGood && reading.lastGoodMs != 0 ? reading.lastGoodMs : nowMs));
  const size_t element = size_t(slot.element);
  // The size check covers a reading that holds fewer values than the tag has slots. Such an
  // element, like a NaN, is sent as null with its quality.
  const bool hasValue =
      (reading.quality == Quality::kGood || reading.quality == Quality::kUncertain ||
       reading.quality == Quality::kStale) &&
      element < reading.values.size() && !std::isnan(reading.values[element]);
  if (hasValue) {
    SetMetricValue(metric, slot.type, reading.values[element]);
  } else {
    metric->set_is_null(true);
  }
  AddProperty(metric, "Quality", QualityCode(reading.quality));
}

// Declares each slot with both name and alias, because the data messages that follow carry the
// alias alone.
bool SparkplugBridge::PublishDeviceBirth(const Device& device) {
  const std::vector<PortReading>& readings = readings_;
  SparkplugPayload payload;
  const int64_t now = NowMs();
  payload.set_timestamp(uint64_t(now));
  for (const int index : device.metrics) {
    const Slot& slot = slots_[size_t(index)];
    const PortTag& tag = port_.Tags()[size_t(slot.tag)];
    SparkplugMetric* metric = payload.add_metrics();
    metric->set_name(slot.name.toStdString());
    metric->set_alias(slot.alias);
    AddSlotValue(metric, slot, readings[size_t(slot.tag)], now);
    if (!tag.unit.isEmpty()) AddProperty(metric, "engUnit", tag.unit);
    if (!tag.description.isEmpty()) AddProperty(metric, "description", tag.description);
    AddProperty(metric, "address", tag.address);
    AddProperty(metric, "writable", QString(tag.writable ? "true" : "false"));
  }
  const QString topic = settings_.DeviceTopic("DBIRTH", device.id);
  if (!Send(topic, &payload)) return false;
  // Recorded only after the birth is accepted; PublishDeviceData compares against this to find
  // what is news.
  for (const int tag : device.tags) published_[size_t(tag)] = readings[size_t(tag)];
  Log("DBIRTH " + topic.toStdString() + ": " + std::to_string(device.metrics.size()) + " metrics");
  return true;
}

// Reduces the changed tags to those whose quality or values differ from what was last published,
// and sends them in one message. A tag that changed and changed back between two looks is dropped.
// Having nothing to send counts as success.
bool SparkplugBridge::PublishDeviceData(Device& device) {
  std::vector<int>& changed = device.changed;  // in the order of the device's tags, once each
  std::sort(changed.begin(), changed.end());
  // unique removes only neighbouring duplicates, so it needs the sort above.
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  changed.erase(std::remove_if(changed.begin(), changed.end(),
                               [this](int i) {
                                 const PortReading& before = published_[size_t(i)];
                                 const PortReading& reading = readings_[size_t(i)];
                                 return before.quality == reading.quality &&
                                        SameValues(before.values, reading.values);
                               }),
                changed.end());
  if (changed.empty()) return true;
  SparkplugPayload payload;
  const int64_t now = NowMs();
  payload.set_timestamp(uint64_t(now));
  for (const int tag : changed) {
    const int count = port_.Tags()[size_t(tag)].count;
    // A tag is sent whole even if one of its values changed: with first slot 4 and count 3, slots
    // 4 to 6 go out under aliases 5 to 7.
    for (int index = firstSlot_[size_t(tag)]; index < firstSlot_[size_t(tag)] + count; ++index) {
      const Slot& slot = slots_[size_t(index)];
      SparkplugMetric* metric = payload.add_metrics();
      metric->set_alias(slot.alias);
      AddSlotValue(metric, slot, readings_[size_t(tag)], now);
    }
  }
  if (!Send(settings_.DeviceTopic("DDATA", device.id), &payload)) return false;
  for (const int tag : changed) published_[size_t(tag)] = readings_[size_t(tag)];
  return true;
}

// The message has no metrics of its own; the topic names the device, and Send adds the sequence
// number.
bool SparkplugBridge::PublishDeviceDeath(const Device& device) {
  SparkplugPayload payload;
  payload.set_timestamp(uint64_t(NowMs()));
  const QString topic = settings_.DeviceTopic("DDEATH", device.id);
  if (!Send(topic, &payload)) return false;
  Log("DDEATH " + topic.toStdString());
  return true;
}

void SparkplugBridge::HandleState(const QByteArray& payload) {
  // {"online": true, "timestamp": ...}, or the older bare ONLINE and OFFLINE.
  const QJsonDocument json = QJsonDocument::fromJson(payload);
  // An object without a boolean "online" counts as offline, as does any other payload except the
  // bare word ONLINE.
  const bool online =
      json.isObject() ? json.object().value("online").toBool() : payload.trimmed() == "ONLINE";
  // A repeated state is ignored, so a second ONLINE does not cause another round of births.
  if (online == hostOnline_) return;
  hostOnline_ = online;
  Log("primary host " + settings_.primaryHost.toStdString() + (online ? " online" : " offline"));
  // It may have lost what it knew: everything is born again for it.
  if (online) nodeBorn_ = false;
}

// Sorts a message by topic: the host's state, a node command or a device command; anything else is
// dropped silently. Each metric of a command is handled on its own, so one that is refused does
// not stop the others.
void SparkplugBridge::HandleCommand(const InboundMessage& message, Clock::time_point now) {
  if (!settings_.primaryHost.isEmpty() && message.topic == settings_.StateTopic()) {
    HandleState(message.payload);
    return;
  }
  const bool node = message.topic == settings_.NodeTopic("NCMD");
  const Device* device = nullptr;
  for (const Device& d : devices_) {
    if (message.topic == settings_.DeviceTopic("DCMD", d.id)) device = &d;
  }
  if (!node && device == nullptr) return;
  if (message.retained) {
    // It would be carried out again at every subscription.
    Log("refused a retained command on " + message.topic.toStdString());
    return;
  }
  SparkplugPayload payload;
  if (!payload.ParseFromArray(message.payload.constData(), message.payload.size())) {
    Log("refused a command on " + message.topic.toStdString() + ": not a Sparkplug B payload");
    return;
  }
  for (const SparkplugMetric& metric : payload.metrics()) {
    if (!node) {
      Write(*device, metric, message, now);
    } else if (metric.name() == kRebirth && metric.has_boolean_value() && metric.boolean_value()) {
      Log("rebirth asked for");
      // Only marks the node unborn; Step publishes after the commands, so the birth goes out in
      // the same look if broker and host are online.
      nodeBorn_ = false;
    } else {
      Log("NCMD: metric '" + metric.name() + "' is not a command of this node");
    }
  }
}

// Finds the slot a command metric means and queues the write. An alias takes precedence: if one is
// present but out of range, the name is not tried. With five slots, alias 5 gives index 4, while 0
// and 6 are refused.
void SparkplugBridge::Write(const Device& device, const SparkplugMetric& metric,
                            const InboundMessage& message, Clock::time_point now) {
  int index = -1;
  if (metric.has_alias() && metric.alias() >= 1 && metric.alias() <= slots_.size()) {
    index = int(metric.alias() - 1);
  } else if (!metric.has_alias()) {
    index = slotByName_.value(QString::fromStdString(metric.name()), -1);
  }
  // Aliases and names are looked up over the whole node, so this check keeps a command to one
  // device from writing a tag of another.
  if (index < 0 ||
      std::find(device.metrics.begin(), device.metrics.end(), index) == device.metrics.end()) {
    const std::string what =
        metric.has_alias() ? "alias " + std::to_string(metric.alias()) : "'" + metric.name() + "'";
    Log("DCMD " + what + ": refused: not a metric of " + device.id.toStdString());
    return;
  }
  const Slot& slot = slots_[size_t(index)];
  const std::optional<double> value = MetricNumber(metric);
  // A Sparkplug metric brings no request id, so the id stays null.
  SetRequest request;
  if (!value) {
    writes_.Refuse(slot.name, request.id, "the metric carries no number");
    return;
  }
  // Only the tag number goes on, not the slot's element; a line such as SessionLine refuses the
  // write when the tag holds several values.
  request.value = *value;
  // Written as a set message is: range and type checked by the line, refused when not
  // writable, within the write deadline, behind the tag's write in flight.
  writes_.Submit(slot.tag, request, message, now);
}

}  // namespace rk27mqtt
