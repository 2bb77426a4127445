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

// A change worth a message: quality, values or the failure; a fresh read of the same values is
// not.
bool Changed(const PortReading& before, const PortReading& now) {
  return before.quality != now.quality || !SameNumbers(before.values, now.values) ||
         !SameNumbers(before.raw, now.raw) || before.problem != now.problem;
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
        return stopRequested_ || changed_ || connectPending_ || !inbox_.empty();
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

void Bridge::Disconnected() {}

void Bridge::Message(const QString& topic, const QByteArray& payload, bool retained) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inbox_.push_back({topic, payload, retained});
  }
  wake_.notify_one();
}

void Bridge::Step(Clock::time_point now) {
  std::deque<Incoming> messages;
  bool connected = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages.swap(inbox_);
    connected = connectPending_;
    connectPending_ = false;
  }
  if (connected) Resynchronise();
  for (const Incoming& message : messages) HandleSet(message);
  AdvanceWrites(now);
  PublishStatus(now);
  PublishTags(now);
  FlushResults();
}

void Bridge::Resynchronise() {
  // The broker may have lost its retained messages, or kept ones that are out of date: all of
  // the state goes out again, status first, so that "online" precedes the values.
  for (TagState& tag : tags_) tag.published = false;
  statusSent_ = false;
}

void Bridge::HandleSet(const Incoming& message) {
  const std::optional<QString> name = topics_.TagOfSet(message.topic);
  if (!name) return;  // not a set topic of ours
  SetRequest request;
  QString why;
  if (message.retained) {
    // A retained set would be written again at every reconnection.
    Refuse(*name, QJsonValue(), "retained set messages are not written; publish without retain");
    return;
  }
  const auto found = tagIndex_.constFind(*name);
  if (found == tagIndex_.constEnd()) {
    Refuse(*name, QJsonValue(), "unknown tag");
    return;
  }
  const int tag = *found;
  if (!ParseSetPayload(message.payload, &request, &why)) {
    Refuse(*name, QJsonValue(), why);
    return;
  }
  if (!port_.Tags()[tag].writable) {
    Refuse(*name, request.id, "the tag is not writable");
    return;
  }
  TagState& state = tags_[tag];
  if (state.waiting.size() >= kMaxWaitingSets) {
    Refuse(*name, request.id,
           QString("%1 writes of this tag are already waiting").arg(kMaxWaitingSets));
    return;
  }
  state.waiting.push_back(request);
  writing_.insert(tag);
}

void Bridge::AdvanceWrites(Clock::time_point now) {
  for (auto it = writing_.begin(); it != writing_.end();) {
    const int tag = *it;
    TagState& state = tags_[tag];
    if (state.inFlight) {
      WriteOutcome outcome = port_.LastWrite(tag);
      const bool open = outcome.state == WriteState::kPending || outcome.state == WriteState::kNone;
      if (open && now - state.startedAt < settings_.writeTimeout) {
        ++it;
        continue;
      }
      if (open) {
        // The line owes an outcome it should long have given; the writes behind must not wait
        // on it for ever.
        outcome.state = WriteState::kGivenUp;
        outcome.reason = "no outcome from the line within " +
                         std::to_string(settings_.writeTimeout.count() / kMillisPerSecond) + " s";
      }
      SetResult result;
      result.id = state.current.id;
      result.value = state.current.value;
      result.code = outcome.code;
      result.detail = QString::fromStdString(outcome.reason);
      // Until the results name them: a broadcast as done, a write that may have landed as
      // given up, each with the session's reason in the detail.
      const bool done = outcome.state == WriteState::kDone || outcome.state == WriteState::kSent ||
                        outcome.state == WriteState::kSuperseded;
      const bool givenUp =
          outcome.state == WriteState::kGivenUp || outcome.state == WriteState::kUnconfirmed;
      result.outcome = done      ? SetOutcome::kDone
                       : givenUp ? SetOutcome::kGivenUp
                                 : SetOutcome::kRefused;
      state.inFlight = false;
      QueueResult(port_.Tags()[tag].name, result);
    }
    StartNextWrite(tag, now);
    it = state.inFlight ? std::next(it) : writing_.erase(it);
  }
}

void Bridge::StartNextWrite(int tag, Clock::time_point now) {
  TagState& state = tags_[tag];
  const QString& name = port_.Tags()[tag].name;
  while (!state.inFlight && !state.waiting.empty()) {
    const SetRequest request = state.waiting.front();
    state.waiting.pop_front();
    std::string why;
    if (port_.Write(tag, request.value, &why)) {
      state.current = request;
      state.inFlight = true;
      state.startedAt = now;
      Log("set " + name + " = " + ValueText(request.value) + ": written");
    } else {
      Refuse(name, request.id, QString::fromStdString(why));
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

void Bridge::PublishStatus(Clock::time_point now) {
  BridgeStatus status;
  status.online = true;
  status.tags = int(tags_.size());
  status.health = port_.Health();
  // A line that fails or comes back is news at once; the counters wait for the interval.
  const bool due = !statusSent_ || now - lastStatus_ >= settings_.statusInterval ||
                   status.health.error != lastLineError_;
  if (!due || !sink_.Publish(topics_.Status(), StatusPayload(status, NowMs()), kRetained)) return;
  statusSent_ = true;
  lastStatus_ = now;
  lastLineError_ = status.health.error;
}

void Bridge::FlushResults() {
  while (!results_.empty()) {
    const auto& [topic, payload] = results_.front();
    if (!sink_.Publish(topic, payload, kResultRetained)) return;  // sent after reconnection
    results_.pop_front();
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
    case SetOutcome::kGivenUp:
      text = QString("given up, code %1: %2").arg(result.code).arg(result.detail);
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
