/*
 * Presents a host session to the bridge as its line. The constructor copies the tag descriptions
 * once; readings, write outcomes and health are fetched from the session and translated at each
 * call. News goes the other way: the session's change listener passes tag numbers to Notify, and a
 * line event goes through the same path with an empty list. The callback behind Notify is the
 * state shared between threads, guarded by mutex_.
 */
#include "rk27mqtt/session_line.h"

#include "host/result_meaning.h"
#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

int64_t MillisecondsSinceEpoch(rk27host::WallClock::time_point time) {
  // A default time means there was no good read; it becomes 0, which the publishing side tests
  // for.
  if (time == rk27host::WallClock::time_point()) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

// Both vectors are filled in the session's tag order, so one tag number indexes the session, tags_
// and resolutions_ alike. The observer and listener are registered last, once everything here is
// filled.
SessionLine::SessionLine(rk27host::Session& session) : session_(session) {
  for (const rk27host::Tag& tag : session.Tags()) {
    PortTag t;
    t.name = QString::fromStdString(tag.name);
    t.unit = QString::fromStdString(tag.unit);
    t.type = rk27host::TypeName(tag.address.type);
    t.writable = tag.writable;
    t.description = QString::fromStdString(tag.description);
    t.address = QString::fromStdString(tag.address.text);
    t.count = tag.address.count;
    t.station = tag.address.station;
    t.scaled = tag.scale != 1 || tag.offset != 0;
    tags_.push_back(t);
    resolutions_.emplace_back(tag);
  }
  session.SetObserver(this);
  session.SetChangeListener([this](const std::vector<int>& changed) { Notify(changed); });
}

// The tag number is not checked, so it must be an index into Tags().
PortReading SessionLine::Read(int tag) const {
  const rk27host::TagReading r = session_.Read(tag);
  PortReading reading;
  reading.quality = r.quality;
  const rk27host::Resolution& resolution = resolutions_[size_t(tag)];
  for (const double value : r.engineering) reading.values.push_back(resolution.Engineering(value));
  for (const double raw : r.raw) reading.raw.push_back(resolution.Raw(raw));
  reading.lastGoodMs = MillisecondsSinceEpoch(r.lastGood);
  reading.problem = r.cause;
  if (r.writePending) reading.pending = resolution.Engineering(r.writing);
  return reading;
}

bool SessionLine::Write(int tag, double value, std::string* why) {
  const int values = session_.Tags()[size_t(tag)].address.count;
  if (values != 1) {
    *why = "the tag holds " + std::to_string(values) + " values; a set writes a tag of one";
    return false;
  }
  return session_.Write(tag, value, why);
}

WriteOutcome SessionLine::LastWrite(int tag) const {
  WriteOutcome outcome = session_.LastWrite(tag);
  // A reason the session gave is kept; a nonzero code without one gets the text for that code.
  if (outcome.reason.empty() && outcome.code != 0) {
    outcome.reason = rk27host::ResultMeaning(outcome.code);
  }
  return outcome;
}

LineHealth SessionLine::Health() const {
  const rk27host::SessionStats stats = session_.Stats();
  LineHealth health;
  health.passes = uint64_t(stats.loop.passes);
  health.retries = uint64_t(stats.loop.retries);
  health.giveUps = uint64_t(stats.loop.givenUp);
  health.reconnects = stats.reconnects;
  health.error = stats.lineError;
  health.down = stats.lineDown;
  // The counts are copied without a conversion, so the session's durations must already be in
  // microseconds.
  health.lastPassUs = uint64_t(stats.loop.lastPass.count());
  health.meanPassUs = uint64_t(stats.loop.MeanPass().count());
  health.plan = stats.plan;
  health.readRequests = stats.readRequests;
  health.replans = stats.replans;
  health.turnaround = stats.turnaround;
  return health;
}

void SessionLine::SetChangeNotifier(std::function<void(const std::vector<int>&)> changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_ = std::move(changed);
}

void SessionLine::LineEvent(const std::string& text) {
  Log("line: " + text);
  Notify({});
}

// The callback runs with mutex_ held. SetChangeNotifier(nullptr) therefore waits for a call in
// progress, and none follows it; a callback that itself called SetChangeNotifier would deadlock.
void SessionLine::Notify(const std::vector<int>& tags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changed_) changed_(tags);
}

}  // namespace rk27mqtt
