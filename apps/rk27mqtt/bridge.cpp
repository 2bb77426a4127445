#include "rk27mqtt/bridge.h"

#include <QDateTime>
#include <cmath>

#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

constexpr bool kRetained = true;
// Results answer one request each, so a subscriber that comes later must not take an old one
// for the answer to its own.
constexpr bool kResultRetained = false;
// Set requests one tag may have waiting behind the write in flight; more are refused, so that a
// flood cannot grow the queue without bound.
constexpr size_t kMaxWaitingSets = 16;
constexpr int kMillisPerSecond = 1000;
int64_t NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

void Log(const QString& text) {
  rk27mqtt::Log(text.toStdString());
}

bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  }
  return true;
}

// A change worth a message: quality, values, the failure or the write under way; a fresh read of
// the same values is not.
bool Changed(const PortReading& before, const PortReading& now) {
  return before.quality != now.quality || !SameNumbers(before.values, now.values) ||
         !SameNumbers(before.raw, now.raw) || before.problem != now.problem ||
         before.pending != now.pending;
}

// A settled write's outcome as its result says it.
SetOutcome OutcomeOf(WriteState state) {
  switch (state) {
    case WriteState::kDone:
      return SetOutcome::kDone;
    case WriteState::kSent:
      return SetOutcome::kSent;
    case WriteState::kSuperseded:
      return SetOutcome::kSuperseded;
    case WriteState::kGivenUp:
      return SetOutcome::kGivenUp;
    case WriteState::kRefused:
      return SetOutcome::kRefused;
    case WriteState::kNone:
    case WriteState::kPending:
    case WriteState::kUnconfirmed:
      break;
  }
  return SetOutcome::kUnconfirmed;
}

QString Seconds(std::chrono::milliseconds duration) {
  return QString::number(double(duration.count()) / kMillisPerSecond);
}

QString ValueText(double value) {
  return QString::number(value, 'g', 10);
}

}  // namespace

Bridge::Bridge(BridgeSettings settings, LinePort& port, MessageSink& sink)
    : settings_(std::move(settings)),
      port_(port),
      sink_(sink),
      topics_(settings_.prefix),
      tags_(port.Tags().size()) {
  for (size_t i = 0; i < port.Tags().size(); ++i) tagIndex_.insert(port.Tags()[i].name, int(i));
  port_.SetChangeNotifier([this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      changed_ = true;
    }
    wake_.notify_one();
  });
}

Bridge::~Bridge() {
  port_.SetChangeNotifier(nullptr);
}

void Bridge::Run() {
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, settings_.scanInterval, [this] {
        return stopRequested_ || changed_ || connectPending_ || lossPending_ || !inbox_.empty();
      });
      if (stopRequested_) return;
      changed_ = false;
    }
    Step(Clock::now());
  }
}

void Bridge::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

void Bridge::Connected() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connectPending_ = true;
  }
  wake_.notify_one();
}

void Bridge::Disconnected() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lossPending_ = true;
  }
  wake_.notify_one();
}

void Bridge::Message(const InboundMessage& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inbox_.push_back(message);
  }
  wake_.notify_one();
}

void Bridge::Step(Clock::time_point now) {
  std::deque<InboundMessage> messages;
  bool connected = false;
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages.swap(inbox_);
    connected = connectPending_;
    connectPending_ = false;
    lost = lossPending_;
    lossPending_ = false;
  }
  if (lost) brokerLostAt_ = now;
  if (connected) Resynchronise();
  for (const InboundMessage& message : messages) HandleSet(message, now);
  AdvanceWrites(now);
  PublishStatus(now, port_.Health());
  PublishTags(now);
  FlushResults();
}

void Bridge::Resynchronise() {
  // The broker may have lost its retained messages, or kept ones that are out of date: all of
  // the state goes out again, status first, so that "online" precedes the values.
  for (TagState& tag : tags_) tag.published = false;
  statusSent_ = false;
}

void Bridge::HandleSet(const InboundMessage& message, Clock::time_point now) {
  const std::optional<QString> name = topics_.TagOfSet(message.topic);
  if (!name) return;  // not a set topic of ours
  // Someone cleared a retained set: that asks for nothing.
  if (message.retained && message.payload.isEmpty()) return;
  QueuedSet set;
  QString why;
  const bool parsed = ParseSetPayload(message.payload, &set.request, &why);
  const QJsonValue& id = set.request.id;
  if (message.retained) {
    // A retained set would be written again at every subscription.
    Refuse(*name, id, "retained set messages are not written; publish without retain");
    return;
  }
  const auto found = tagIndex_.constFind(*name);
  if (found == tagIndex_.constEnd()) {
    Refuse(*name, id, "unknown tag");
    return;
  }
  const int tag = *found;
  if (!parsed) {
    Refuse(*name, id, why);
    return;
  }
  if (!port_.Tags()[tag].writable) {
    Refuse(*name, id, "the tag is not writable");
    return;
  }
  if (!Deadline(message, now, &set)) {
    Refuse(*name, id,
           "it waited on the broker from before the bridge started, for an unknown time");
    return;
  }
  if (now >= set.deadline) {
    RefuseLate(*name, set);
    return;
  }
  TagState& state = tags_[tag];
  if (state.waiting.size() >= kMaxWaitingSets) {
    Refuse(*name, id, QString("%1 writes of this tag are already waiting").arg(kMaxWaitingSets));
    return;
  }
  state.waiting.push_back(set);
  writing_.insert(tag);
}

bool Bridge::Deadline(const InboundMessage& message, Clock::time_point now, QueuedSet* set) const {
  Clock::time_point since = now;
  if (message.queuedWhileAway) {
    // It arrived at the broker at some moment after the bridge lost it; the earliest is the safe
    // one to count from.
    if (!brokerLostAt_) return false;
    since = *brokerLostAt_;
    set->late = Lateness::kAway;
  }
  set->deadline = since + settings_.writeDeadline;
  if (message.expiresIn && now + *message.expiresIn < set->deadline) {
    set->deadline = now + *message.expiresIn;
    set->late = Lateness::kExpiry;
  }
  return true;
}

void Bridge::AdvanceWrites(Clock::time_point now) {
  for (auto it = writing_.begin(); it != writing_.end();) {
    const int tag = *it;
    TagState& state = tags_[tag];
    DropLateSets(tag, now);
    if (state.inFlight) {
      const WriteOutcome outcome = port_.LastWrite(tag);
      const bool open = outcome.state == WriteState::kPending || outcome.state == WriteState::kNone;
      const std::chrono::milliseconds allowed = settings_.writeDeadline + settings_.outcomeGrace;
      if (open && now - state.startedAt < allowed) {
        ++it;
        continue;
      }
      if (open) {
        // The line owes an outcome it should have given by the write's deadline; the writes
        // behind must not wait on it for ever, and it may yet have landed.
        Settle(
            tag, SetOutcome::kUnconfirmed, 0,
            "no outcome from the line within " + Seconds(allowed) + " s; it may have been written");
      } else {
        Settle(tag, OutcomeOf(outcome.state), outcome.code, QString::fromStdString(outcome.reason));
      }
    }
    StartNextWrite(tag, now);
    it = state.inFlight || !state.waiting.empty() ? std::next(it) : writing_.erase(it);
  }
}

void Bridge::DropLateSets(int tag, Clock::time_point now) {
  TagState& state = tags_[tag];
  std::deque<QueuedSet> kept;
  for (const QueuedSet& set : state.waiting) {
    if (now >= set.deadline) {
      RefuseLate(port_.Tags()[tag].name, set);
    } else {
      kept.push_back(set);
    }
  }
  state.waiting.swap(kept);
}

void Bridge::Settle(int tag, SetOutcome outcome, int code, const QString& detail) {
  TagState& state = tags_[tag];
  SetResult result;
  result.outcome = outcome;
  result.id = state.current.request.id;
  result.value = state.current.request.value;
  result.code = code;
  result.detail = detail;
  state.inFlight = false;
  QueueResult(port_.Tags()[tag].name, result);
}

void Bridge::StartNextWrite(int tag, Clock::time_point now) {
  TagState& state = tags_[tag];
  const QString& name = port_.Tags()[tag].name;
  while (!state.inFlight && !state.waiting.empty()) {
    const QueuedSet set = state.waiting.front();
    state.waiting.pop_front();
    if (now >= set.deadline) {
      RefuseLate(name, set);
      continue;
    }
    std::string why;
    if (port_.Write(tag, set.request.value, &why)) {
      state.current = set;
      state.inFlight = true;
      state.startedAt = now;
      Log("set " + name + " = " + ValueText(set.request.value) + ": queued");
    } else {
      Refuse(name, set.request.id, QString::fromStdString(why));
    }
  }
}

void Bridge::PublishTags(Clock::time_point now) {
  for (size_t i = 0; i < tags_.size(); ++i) {
    TagState& state = tags_[i];
    const PortReading reading = port_.Read(int(i));
    const bool due = !state.published || Changed(state.last, reading) ||
                     now - state.lastSent >= settings_.keepAlive;
    if (!due) continue;
    const PortTag& tag = port_.Tags()[i];
    // Not connected: the reconnection republishes everything.
    if (!sink_.Publish(topics_.Tag(tag.name), TagStatePayload(tag, reading), kRetained)) return;
    state.published = true;
    state.last = reading;
    state.lastSent = now;
  }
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
  if (!sink_.Publish(topics_.Status(), StatusPayload(status, NowMs()), kRetained)) return;
  statusSent_ = true;
  lastStatus_ = now;
  if (shown != shownError_) errorShownAt_ = now;
  shownError_ = shown;
}

void Bridge::FlushResults() {
  while (!results_.empty()) {
    const auto& [topic, payload] = results_.front();
    if (!sink_.Publish(topic, payload, kResultRetained)) return;  // sent after reconnection
    results_.pop_front();
  }
}

void Bridge::RefuseLate(const QString& tagName, const QueuedSet& set) {
  const QString deadline = Seconds(settings_.writeDeadline);
  switch (set.late) {
    case Lateness::kDeadline:
      Refuse(tagName, set.request.id,
             "not written within the write deadline of " + deadline + " s of its arrival");
      return;
    case Lateness::kExpiry:
      Refuse(tagName, set.request.id, "its message expiry ran out before it could be written");
      return;
    case Lateness::kAway:
      Refuse(tagName, set.request.id,
             "it waited on the broker while the bridge was away, beyond the write deadline of " +
                 deadline + " s");
      return;
  }
}

void Bridge::Refuse(const QString& tagName, const QJsonValue& id, const QString& reason) {
  SetResult result;
  result.outcome = SetOutcome::kRefused;
  result.id = id;
  result.detail = reason;
  QueueResult(tagName, result);
}

void Bridge::QueueResult(const QString& tagName, const SetResult& result) {
  QString text;
  switch (result.outcome) {
    case SetOutcome::kDone:
      text = "done";
      break;
    case SetOutcome::kSent:
      text = "sent (a broadcast, which no station confirms)";
      break;
    case SetOutcome::kSuperseded:
      text = "superseded: " + result.detail;
      break;
    case SetOutcome::kGivenUp:
      text = QString("given up, code %1: %2").arg(result.code).arg(result.detail);
      break;
    case SetOutcome::kUnconfirmed:
      text = "unconfirmed: " + result.detail;
      break;
    case SetOutcome::kRefused:
      text = "refused: " + result.detail;
      break;
  }
  Log("set " + tagName + ": " + text);
  results_.emplace_back(topics_.SetResult(tagName), SetResultPayload(result, NowMs()));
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
