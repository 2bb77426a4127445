/*
 * Adds up watched time, downtime and outages from successive reports, with the last error text as
 * the state between them.
 */
#include "rk27panel/model/line_watch.h"

#include <algorithm>

namespace rk27panel {

LineWatch::LineWatch(QObject* parent) : QObject(parent) {}

void LineWatch::Reset() {
  const bool wasDown = Down();
  error_.clear();
  downSince_ = QDateTime();
  last_ = QDateTime();
  outages_ = 0;
  downMs_ = 0;
  watchedMs_ = 0;
  if (wasDown) emit Changed();
}

void LineWatch::Update(const QString& lineError, const QDateTime& now) {
  // Counted before error_ changes, while Down() still tells the previous state. The first report
  // has nothing to measure from.
  if (last_.isValid()) {
    // A wall clock set back counts nothing rather than a negative time.
    const qint64 elapsed = std::max<qint64>(0, last_.msecsTo(now));
    watchedMs_ += elapsed;
    if (Down()) downMs_ += elapsed;
  }
  last_ = now;
  if (lineError == error_) return;
  // Down() reads the old error here and the new one below, so a changed reason starts no new
  // outage.
  if (!Down()) {
    ++outages_;
    downSince_ = now;
  }
  error_ = lineError;
  if (!Down()) downSince_ = QDateTime();
  emit Changed();
}

}  // namespace rk27panel
