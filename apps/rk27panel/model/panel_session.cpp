/*
 * Runs one SessionPort at a time behind the panel's models and replaces it whenever the connection
 * or the tag list changes. Open, AddTag and RemoveTag refuse while a write is pending, then end
 * the old port with Stop and build the next with Start, going back to the old settings and list if
 * that fails. Stop folds the ended port's counts into carried_, Combined puts them under the new
 * port's counts, and baseline_ is subtracted only for display. The timer drives Refresh, which
 * moves traffic, statistics and values from the port into the models.
 */
#include "rk27panel/model/panel_session.h"

#include <QDateTime>
#include <algorithm>

#include "rk27panel/model/tag_specs.h"

namespace rk27panel {
namespace {

constexpr int kMillisecondsPerSecond = 1000;
constexpr double kNanosecondsPerMillisecond = 1e6;

template <typename Key>
void AddCounts(std::map<Key, quint64>* into, const std::map<Key, quint64>& from) {
  for (const auto& entry : from) (*into)[entry.first] += entry.second;
}

// A count that falls to zero loses its entry, so a code not seen since the reset gets no row: 5
// against a base of 5 disappears, 7 against 5 stays as 2.
template <typename Key>
void SubtractCounts(std::map<Key, quint64>* from, const std::map<Key, quint64>& base) {
  for (const auto& entry : base) {
    auto it = from->find(entry.first);
    if (it == from->end()) continue;
    it->second -= std::min(it->second, entry.second);
    if (it->second == 0) from->erase(it);
  }
}

// Stops at zero, because an unsigned difference would wrap: 3 against a base of 5 gives 0.
quint64 Less(quint64 now, quint64 base) {
  return now - std::min(now, base);
}

// The counts of `now` since `base` was taken; the pass times as they are now.
PortStats Since(PortStats now, const PortStats& base) {
  now.exchanges = Less(now.exchanges, base.exchanges);
  now.retries = Less(now.retries, base.retries);
  now.accepted = Less(now.accepted, base.accepted);
  SubtractCounts(&now.givenUpByCode, base.givenUpByCode);
  SubtractCounts(&now.exceptions, base.exceptions);
  now.reconnects = Less(now.reconnects, base.reconnects);
  now.passes = Less(now.passes, base.passes);
  now.replans = Less(now.replans, base.replans);
  // A station first seen after the base was taken keeps its whole tally, and none is dropped here,
  // unlike the codes above.
  for (auto& entry : now.stations) {
    const auto it = base.stations.find(entry.first);
    if (it != base.stations.end()) entry.second = entry.second.Since(it->second);
  }
  return now;
}

bool Contains(const std::vector<QString>& names, const QString& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TrafficEvent LineNote(const QString& text) {
  TrafficEvent event;
  event.kind = TrafficKind::kLine;
  event.time = QDateTime::currentDateTimeUtc();
  event.text = text;
  return event;
}

}  // namespace

PanelSession::PanelSession(SessionFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
  connect(&timer_, &QTimer::timeout, this, &PanelSession::Refresh);
}

// Detaches the models while the port still exists. It does not go through Stop, so Closed is not
// emitted from here.
PanelSession::~PanelSession() {
  Attach(nullptr);
}

bool PanelSession::Open(const ConnectionSettings& settings, QString* error) {
  // Replacing the session would end a pending write before its result could be shown.
  const QStringList pending = PendingWrites();
  if (!pending.isEmpty()) {
    *error = tr("the write of %1 is pending; connect once it has its result").arg(pending.first());
    return false;
  }
  std::vector<TagSpec> tags;
  // A tag file that does not read leaves the running session alone.
  if (!settings.tagsFile.isEmpty() && !ReadTagSpecs(settings.tagsFile, &tags, error)) return false;
  // Hand-added tags follow the file's, and on equal names the file's tag wins: a file with A and B
  // and hand-added B and C give A, B, C with the file's B.
  for (const TagSpec& tag : tagList_) {
    const bool inFile = std::any_of(tags.begin(), tags.end(),
                                    [&tag](const TagSpec& t) { return t.name == tag.name; });
    if (Contains(handAdded_, tag.name) && !inFile) tags.push_back(tag);
  }
  const bool wasOpen = IsOpen();
  // The line is opened exclusively, so the running session gives it up first.
  Stop();
  // Copied after Stop, which has just added the ended session's counts to carried_; an earlier
  // copy would lose them when the old session comes back.
  const PortStats previousCarried = carried_;
  const PortStats previousBaseline = baseline_;
  carried_ = PortStats();
  baseline_ = PortStats();
  if (Start(settings, tags, error)) {
    // A line that is not there is waited for only when no working session would give way to it,
    // so that a slip in the connection never replaces a session that works.
    const QString down = port_->Stats().lineError;
    if (!wasOpen || down.isEmpty()) {
      // Another line: its statistics and outages start afresh.
      line_.Reset();
      settings_ = settings;
      tagList_ = std::move(tags);
      return true;
    }
    *error = down;
    Stop();
  }
  // Also discards what the Stop above added for the rejected session.
  carried_ = previousCarried;
  baseline_ = previousBaseline;
  QString ignored;
  // settings_ and tagList_ change only on success, so they still describe the old session. Its own
  // error is dropped to keep the first reason for the caller.
  if (wasOpen) Start(settings_, tagList_, &ignored);
  return false;
}

void PanelSession::Close() {
  if (port_ == nullptr) return;
  Stop();
  // No line, so no line down either.
  line_.Reset();
}

// The order matters: the last refresh and Combined need the live port, and the models must let go
// of it before it is destroyed. Combined already includes the old carried_, so 100 carried and 20
// running become 120, and nothing counts twice once port_ is null.
void PanelSession::Stop() {
  if (port_ == nullptr) return;
  Refresh();
  carried_ = Combined();
  timer_.stop();
  Attach(nullptr);
  port_.reset();
  emit Closed();
}

bool PanelSession::AddTag(const TagSpec& tag, QString* error) {
  std::vector<TagSpec> tags = tagList_;
  tags.push_back(tag);
  if (!Restart(tags, error)) return false;
  handAdded_.push_back(tag.name);
  traffic_.Append({LineNote(tr("tag %1 added").arg(tag.name))});
  return true;
}

bool PanelSession::RemoveTag(int tag, QString* error) {
  if (tag < 0 || static_cast<size_t>(tag) >= tagList_.size()) {
    *error = tr("no such tag");
    return false;
  }
  std::vector<TagSpec> tags = tagList_;
  // A copy, since the erase below moves the next tag into this place.
  const QString name = tags[static_cast<size_t>(tag)].name;
  tags.erase(tags.begin() + tag);
  if (!Restart(tags, error)) return false;
  // A tag that came from the file has no entry here, so opening that file again brings it back.
  handAdded_.erase(std::remove(handAdded_.begin(), handAdded_.end(), name), handAdded_.end());
  traffic_.Append({LineNote(tr("tag %1 removed").arg(name))});
  return true;
}

bool PanelSession::SaveTags(const QString& path, QString* error) {
  return WriteTagSpecs(path, tagList_, error);
}

// The table's row doubles as the port's tag index, so tags_ must be attached to the port asked.
QStringList PanelSession::PendingWrites() const {
  QStringList pending;
  if (port_ == nullptr) return pending;
  for (int row = 0; row < tags_.rowCount(); ++row) {
    if (!port_->Value(row).writing.isEmpty()) pending << tags_.InfoAt(row).name;
  }
  return pending;
}

// Leaves carried_ and baseline_ alone, so the counts run on across the change. Unlike Open, it
// accepts a session whose line is down. It also starts one when none was running; wasOpen only
// decides whether a failure brings the old one back.
bool PanelSession::Restart(const std::vector<TagSpec>& tags, QString* error) {
  // A restart would end a pending write before its result could be shown.
  const QStringList pending = PendingWrites();
  if (!pending.isEmpty()) {
    *error = tr("the write of %1 is pending; change the tags once it has its result")
                 .arg(pending.first());
    return false;
  }
  const bool wasOpen = IsOpen();
  Stop();
  if (Start(settings_, tags, error)) {
    tagList_ = tags;
    return true;
  }
  QString ignored;
  if (wasOpen) Start(settings_, tagList_, &ignored);
  return false;
}

// Callers run Stop first: assigning port_ over a live port would destroy it while the models still
// point at it. When the factory fails, port_ stays null.
bool PanelSession::Start(const ConnectionSettings& settings, const std::vector<TagSpec>& tags,
                         QString* error) {
  std::unique_ptr<SessionPort> port = factory_(settings, tags, error);
  if (port == nullptr) return false;
  port_ = std::move(port);
  worstRefreshMs_ = 0;
  Attach(port_.get());
  // A refreshHz of 4 gives 250 ms; the rate must be above zero.
  timer_.start(kMillisecondsPerSecond / settings.refreshHz);
  traffic_.SetHeader({tr("line: %1 (%2)").arg(port_->Description(), settings.DeviceText()),
                      tr("settings: %1").arg(settings.Summary())});
  // Slots called directly still see the old settings_ and tagList_, and a session Open then
  // rejects for its line shows up as Opened followed by Closed.
  emit Opened(port_->Description());
  return true;
}

void PanelSession::Attach(SessionPort* port) {
  tags_.Attach(port);
  statistics_.Attach(port);
  // The trend follows its tags by name into the new table; the rest of the logs stay as they are.
  if (port != nullptr) trend_.Follow(tags_);
}

// Starts from the running port's figures, so the line error, the plan and the last and mean pass
// times are that port's alone; the counters and the worst pass span the sessions carried over.
PortStats PanelSession::Combined() const {
  if (port_ == nullptr) return carried_;
  PortStats stats = port_->Stats();
  stats.exchanges += carried_.exchanges;
  stats.retries += carried_.retries;
  stats.accepted += carried_.accepted;
  AddCounts(&stats.givenUpByCode, carried_.givenUpByCode);
  AddCounts(&stats.exceptions, carried_.exceptions);
  stats.reconnects += carried_.reconnects;
  stats.passes += carried_.passes;
  stats.replans += carried_.replans;
  stats.passWorstMs = std::max(stats.passWorstMs, carried_.passWorstMs);
  for (const auto& entry : carried_.stations) stats.stations[entry.first].Add(entry.second);
  return stats;
}

// Nothing is cleared: with 500 exchanges as the baseline, 512 later shows as 12. Subtracting the
// baseline from itself shows the zeros at once instead of at the next tick.
void PanelSession::ResetStatistics() {
  baseline_ = Combined();
  statistics_.Show(Since(baseline_, baseline_), line_);
}

bool PanelSession::ReadOnce(int tag, QString* reason) {
  if (port_ == nullptr) {
    *reason = tr("not connected");
    return false;
  }
  return port_->ReadOnce(tag, reason);
}

// The trend and the alarms read tags_, so the table is refreshed before them, and line_ is updated
// before the statistics compute the loss from it. One time stamp serves them all.
void PanelSession::Refresh() {
  if (port_ == nullptr) return;
  QElapsedTimer clock;
  clock.start();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  traffic_.Append(port_->TakeTraffic());
  const PortStats stats = Combined();
  line_.Update(stats.lineError, now);
  tags_.Refresh(now);
  statistics_.Show(Since(stats, baseline_), line_);
  trend_.Sample(now, tags_);
  alarms_.Update(tags_, now);
  // Measured before Refreshed is emitted, so the work of its slots is not included.
  const double ms = static_cast<double>(clock.nsecsElapsed()) / kNanosecondsPerMillisecond;
  if (ms > worstRefreshMs_) worstRefreshMs_ = ms;
  emit Refreshed();
}

QString PanelSession::Description() const {
  return port_ != nullptr ? port_->Description() : tr("not connected");
}

}  // namespace rk27panel
