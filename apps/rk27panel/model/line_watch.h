// Whether the line works, as the session last reported it, and how long it was down: the banner
// shows the one, the statistics count the other in the loss figure.
#ifndef RK27PANEL_MODEL_LINE_WATCH_H
#define RK27PANEL_MODEL_LINE_WATCH_H

#include <QDateTime>
#include <QObject>
#include <QString>

namespace rk27panel {

class LineWatch : public QObject {
  Q_OBJECT

 public:
  explicit LineWatch(QObject* parent = nullptr);

  // Forgets the previous session's line.
  void Reset();
  // The session's report at `now`: empty while the line works, else why it failed. The time
  // since the last report counts to the state that report gave.
  void Update(const QString& lineError, const QDateTime& now);

  bool Down() const { return !error_.isEmpty(); }
  const QString& Error() const { return error_; }
  const QDateTime& DownSince() const { return downSince_; }
  int Outages() const { return outages_; }
  qint64 DownMs() const { return downMs_; }
  qint64 WatchedMs() const { return watchedMs_; }

 signals:
  // The line failed, works again, or fails for another reason.
  void Changed();

 private:
  QString error_;
  QDateTime downSince_;
  QDateTime last_;
  int outages_ = 0;
  qint64 downMs_ = 0;
  qint64 watchedMs_ = 0;
};

}  // namespace rk27panel

#endif
