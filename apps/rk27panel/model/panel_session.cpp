#include "rk27panel/model/panel_session.h"

#include <QDateTime>

namespace rk27panel {
namespace {

constexpr int kMillisecondsPerSecond = 1000;
constexpr double kNanosecondsPerMillisecond = 1e6;

}  // namespace

PanelSession::PanelSession(SessionFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
  connect(&timer_, &QTimer::timeout, this, &PanelSession::Refresh);
}

PanelSession::~PanelSession() {
  Attach(nullptr);
}

bool PanelSession::Open(const ConnectionSettings& settings, QString* error) {
  Close();
  if (!Start(settings, handTags_, error)) return false;
  settings_ = settings;
  return true;
}

void PanelSession::Close() {
  if (port_ == nullptr) return;
  timer_.stop();
  Attach(nullptr);
  port_.reset();
  emit Closed();
}

bool PanelSession::AddTag(const TagSpec& tag, QString* error) {
  std::vector<TagSpec> tags = handTags_;
  tags.push_back(tag);
  // The line is opened exclusively, so the running session gives it up first.
  const bool wasOpen = IsOpen();
  Close();
  if (Start(settings_, tags, error)) {
    handTags_ = std::move(tags);
    return true;
  }
  QString ignored;
  if (wasOpen) Start(settings_, handTags_, &ignored);
  return false;
}

bool PanelSession::Start(const ConnectionSettings& settings, const std::vector<TagSpec>& handTags,
                         QString* error) {
  std::unique_ptr<SessionPort> port = factory_(settings, handTags, error);
  if (port == nullptr) return false;
  port_ = std::move(port);
  worstRefreshMs_ = 0;
  Attach(port_.get());
  timer_.start(kMillisecondsPerSecond / settings.refreshHz);
  emit Opened(port_->Description());
  return true;
}

void PanelSession::Attach(SessionPort* port) {
  tags_.Attach(port);
  statistics_.Attach(port);
  traffic_.Clear();
  trend_.Select({}, tags_);
  line_.Reset();
}

bool PanelSession::ReadOnce(int tag, QString* reason) {
  if (port_ == nullptr) {
    *reason = tr("not connected");
    return false;
  }
  return port_->ReadOnce(tag, reason);
}

void PanelSession::Refresh() {
  if (port_ == nullptr) return;
  QElapsedTimer clock;
  clock.start();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  traffic_.Append(port_->TakeTraffic());
  const PortStats stats = port_->Stats();
  line_.Update(stats.lineError, now);
  tags_.Refresh(now);
  statistics_.Show(stats, line_);
  trend_.Sample(now, tags_);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / kNanosecondsPerMillisecond;
  if (ms > worstRefreshMs_) worstRefreshMs_ = ms;
  emit Refreshed();
}

QString PanelSession::Description() const {
  return port_ != nullptr ? port_->Description() : tr("not connected");
}

}  // namespace rk27panel
