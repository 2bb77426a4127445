/*
 * Translates between a host session and the bridge's line interface. Tags are copied at
 * construction, while readings, write outcomes and health are converted at each call. The
 * session's observer calls end in Nudge, which tells the bridge that something moved but not which
 * tag. The callback is set by one side and called by the other, so mutex_ guards it.
 */
#include "rk27mqtt/session_port.h"

#include "host/result_meaning.h"
#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

int64_t MillisecondsSinceEpoch(rk27host::WallClock::time_point time) {
  // A default time means no good read yet and is reported as 0 instead of as a date.
  if (time == rk27host::WallClock::time_point()) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Gives an empty text for code 0 and for accepted codes. Otherwise it is the code's meaning, with
// the exception text, if there is one, appended in brackets.
std::string Problem(int code, const std::string& exception) {
  if (code == 0 || rk27host::IsAccepted(code)) return std::string();
  std::string text = rk27host::ResultMeaning(code);
  if (!exception.empty()) text += " (" + exception + ")";
  return text;
}

}  // namespace

// Tags are stored in the session's order, so the index in tags_ is the number that Read, Write and
// LastWrite pass on.
SessionPort::SessionPort(rk27host::Session& session) : session_(session) {
  for (const rk27host::Tag& tag : session.Tags()) {
    PortTag t;
    t.name = QString::fromStdString(tag.name);
    t.unit = QString::fromStdString(tag.unit);
    t.type = rk27host::TypeName(tag.address.type);
    t.writable = tag.writable;
    tags_.push_back(t);
  }
  session.SetObserver(this);
}

PortReading SessionPort::Read(int tag) const {
  const rk27host::TagReading r = session_.Read(tag);
  PortReading reading;
  reading.quality = r.quality;
  reading.values = r.engineering;
  reading.raw = r.raw;
  reading.lastGoodMs = MillisecondsSinceEpoch(r.lastGood);
  if (reading.quality != Quality::kGood) reading.problem = Problem(r.code, r.exception);
  return reading;
}

// A tag of several values is turned down here, with the reason in why, before the session sees the
// write; why must not be null.
bool SessionPort::Write(int tag, double value, std::string* why) {
  const int values = session_.Tags()[size_t(tag)].address.count;
  if (values != 1) {
    *why = "the tag holds " + std::to_string(values) + " values; a set writes a tag of one";
    return false;
  }
  return session_.Write(tag, value, why);
}

WriteOutcome SessionPort::LastWrite(int tag) const {
  WriteOutcome outcome = session_.LastWrite(tag);
  // Only a write that was given up gets a text derived from its code; other states pass unchanged.
  if (outcome.state == WriteState::kGivenUp && outcome.reason.empty()) {
    outcome.reason = rk27host::ResultMeaning(outcome.code);
  }
  return outcome;
}

LineHealth SessionPort::Health() const {
  const rk27host::SessionStats stats = session_.Stats();
  LineHealth health;
  health.passes = uint64_t(stats.loop.passes);
  health.retries = uint64_t(stats.loop.retries);
  health.giveUps = uint64_t(stats.loop.givenUp);
  health.reconnects = stats.reconnects;
  health.error = stats.lineError;
  health.lastPassUs = uint64_t(stats.loop.lastPass.count());
  health.meanPassUs = uint64_t(stats.loop.MeanPass().count());
  return health;
}

void SessionPort::SetChangeNotifier(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_ = std::move(changed);
}

void SessionPort::LineEvent(const std::string& text) {
  Log("line: " + text);
}

// The lock is held during the call, so replacing the callback waits until a running one has
// returned. The callback must not set the notifier itself.
void SessionPort::Nudge() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changed_) changed_();
}

}  // namespace rk27mqtt
