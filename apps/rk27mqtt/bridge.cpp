#include "rk27mqtt/bridge.h"

#include <QDateTime>

namespace rk27mqtt {
namespace {

constexpr bool kRetained = true;
// Results answer one request each, so a subscriber that comes later must not take an old one
// for the answer to its own.
constexpr bool kResultRetained = false;

int64_t NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// A change worth a message: quality, values, the failure or the write under way; a fresh read of
// the same values is not.
bool Changed(const PortReading& before, const PortReading& now) {
  return before.quality != now.quality || !SameValues(before.values, now.values) ||
         !SameValues(before.raw, now.raw) || before.problem != now.problem ||
         before.pending != now.pending;
}

}  // namespace

Bridge::Bridge(BridgeSettings settings, LinePort& port, MessageSink& sink)
    : settings_(std::move(settings)),
      port_(port),
      sink_(sink),
      topics_(settings_.prefix),
      writes_(settings_.writes, port, "set",
              [this](const QString& tag, const SetResult& result) {
                results_.emplace_back(topics_.SetResult(tag), SetResultPayload(result, NowMs()));
              }),
      tags_(port.Tags().size()) {
  for (size_t i = 0; i < port.Tags().size(); ++i) tagIndex_.insert(port.Tags()[i].name, int(i));
  port_.SetChangeNotifier([this](const std::vector<int>& changed) { loop_.LineChanged(changed); });
}

Bridge::~Bridge() {
  port_.SetChangeNotifier(nullptr);
}

void Bridge::Run() {
  while (loop_.WaitUntil(NextDue(Clock::now()))) Step(Clock::now());
}

Bridge::Clock::time_point Bridge::NextDue(Clock::time_point now) const {
  Clock::time_point due = now + settings_.statusInterval;
  const auto earlier = [&due](Clock::time_point at) { due = std::min(due, at); };
  if (const std::optional<Clock::time_point> write = writes_.NextDue()) earlier(*write);
  if (refused_) {
    earlier(refusedAt_ + kRetryAfterRefusal);
    return due;
  }
  if (!changed_.empty() || !results_.empty() || !statusSent_) return now;
  earlier(lastStatus_ + settings_.statusInterval);
  if (!sentOrder_.empty())
    earlier(tags_[size_t(sentOrder_.front())].lastSent + settings_.keepAlive);
  if (lineError_ != shownError_) {
    // Shown once it has held: a new error after the last shown one, a clearing after both.
    Clock::time_point held = errorShownAt_;
    if (lineError_.empty() && clearSince_) held = std::max(held, *clearSince_);
    earlier(held + settings_.errorHold);
  }
  return due;
}

void Bridge::Step(Clock::time_point now) {
  Arrivals arrived = loop_.Take();
  if (arrived.lost) writes_.BrokerLost(now);
  if (arrived.connected) Resynchronise();
  for (const int tag : arrived.tags) Mark(tag);
  for (const InboundMessage& message : arrived.messages) HandleSet(message, now);
  std::vector<int> handed;
  writes_.Advance(now, &handed);
  for (const int tag : handed) Mark(tag);  // its reading shows the write under way
  const LineHealth health = port_.Health();
  lineError_ = health.error;
  refused_ = false;
  PublishStatus(now, health);
  PublishTags(now);
  FlushResults();
  if (refused_) refusedAt_ = now;
}

void Bridge::Resynchronise() {
  // The broker may have lost its retained messages, or kept ones that are out of date: all of
  // the state goes out again, status first, so that "online" precedes the values.
  changed_.clear();
  for (size_t i = 0; i < tags_.size(); ++i) {
    tags_[i].published = false;
    tags_[i].marked = true;
    changed_.push_back(int(i));
  }
  statusSent_ = false;
}

void Bridge::Mark(int tag) {
  if (tag < 0 || size_t(tag) >= tags_.size() || tags_[size_t(tag)].marked) return;
  tags_[size_t(tag)].marked = true;
  changed_.push_back(tag);
}

void Bridge::HandleSet(const InboundMessage& message, Clock::time_point now) {
  const std::optional<QString> name = topics_.TagOfSet(message.topic);
  if (!name) return;  // not a set topic of ours
  // Someone cleared a retained set: that asks for nothing.
  if (message.retained && message.payload.isEmpty()) return;
  SetRequest request;
  QString why;
  const bool parsed = ParseSetPayload(message.payload, &request, &why);
  if (message.retained) {
    // A retained set would be written again at every subscription.
    writes_.Refuse(*name, request.id,
                   "retained set messages are not written; publish without retain");
    return;
  }
  const auto found = tagIndex_.constFind(*name);
  if (found == tagIndex_.constEnd()) {
    writes_.Refuse(*name, request.id, "unknown tag");
    return;
  }
  if (!parsed) {
    writes_.Refuse(*name, request.id, why);
    return;
  }
  writes_.Submit(*found, request, message, now);
}

void Bridge::PublishTags(Clock::time_point now) {
  // What the line changed, in that order; then the keep-alive of those sent longest ago.
  while (!changed_.empty()) {
    const int i = changed_.front();
    TagState& state = tags_[size_t(i)];
    const PortReading reading = port_.Read(i);
    if ((!state.published || Changed(state.last, reading)) && !PublishTag(i, reading, now)) {
      return;  // not connected: the reconnection republishes everything
    }
    state.marked = false;
    changed_.pop_front();
  }
  while (!sentOrder_.empty()) {
    const int i = sentOrder_.front();
    if (now - tags_[size_t(i)].lastSent < settings_.keepAlive) return;
    if (!PublishTag(i, port_.Read(i), now)) return;
  }
}

bool Bridge::PublishTag(int i, const PortReading& reading, Clock::time_point now) {
  TagState& state = tags_[size_t(i)];
  const PortTag& tag = port_.Tags()[size_t(i)];
  if (!Publish(topics_.Tag(tag.name), TagStatePayload(tag, reading), kRetained)) return false;
  if (state.listed) sentOrder_.erase(state.sentAt);
  state.sentAt = sentOrder_.insert(sentOrder_.end(), i);
  state.listed = true;
  state.published = true;
  state.last = reading;
  state.lastSent = now;
  return true;
}

bool Bridge::Publish(const QString& topic, const QByteArray& payload, bool retained) {
  if (sink_.Publish(topic, payload, retained)) return true;
  refused_ = true;
  return false;
}

void Bridge::PublishFarewell() {
  for (size_t i = 0; i < tags_.size(); ++i) {
    PortReading reading = port_.Read(int(i));
    // Nobody watches the values now, nor reports the write under way.
    if (reading.quality == Quality::kGood) {
      reading.quality = Quality::kStale;
      reading.problem = "the bridge has stopped";
    }
    reading.pending.reset();
    const PortTag& tag = port_.Tags()[i];
    if (!sink_.Publish(topics_.Tag(tag.name), TagStatePayload(tag, reading), kRetained)) return;
  }
}

void Bridge::PublishStatus(Clock::time_point now, const LineHealth& health) {
  // A new error goes out at once; its end, and any other change, once it has held for a while.
  const std::string& error = health.error;
  if (!error.empty()) {
    clearSince_.reset();
  } else if (!clearSince_) {
    clearSince_ = now;
  }
  const bool held = now - errorShownAt_ >= settings_.errorHold;
  const bool errorDue =
      !error.empty() ? error != shownError_ && (shownError_.empty() || held)
                     : !shownError_.empty() && held && now - *clearSince_ >= settings_.errorHold;
  const bool due = !statusSent_ || now - lastStatus_ >= settings_.statusInterval || errorDue;
  if (!due) return;
  BridgeStatus status;
  status.online = true;
  status.tags = int(tags_.size());
  status.health = health;
  const std::string shown = errorDue || !error.empty() ? error : shownError_;
  status.health.error = shown;
  if (!Publish(topics_.Status(), StatusPayload(status, NowMs()), kRetained)) return;
  statusSent_ = true;
  lastStatus_ = now;
  if (shown != shownError_) errorShownAt_ = now;
  shownError_ = shown;
}

void Bridge::FlushResults() {
  while (!results_.empty()) {
    const auto& [topic, payload] = results_.front();
    if (!Publish(topic, payload, kResultRetained)) return;  // sent after reconnection
    results_.pop_front();
  }
}

QByteArray Bridge::WillPayload() {
  BridgeStatus status;
  status.reason = "connection lost";
  return StatusPayload(status, 0);
}

QByteArray Bridge::StoppedPayload() {
  BridgeStatus status;
  status.reason = "stopped";
  return StatusPayload(status, NowMs());
}

}  // namespace rk27mqtt
