// The panel's state behind the window: the working list of tags, the running session and the
// models the views show, kept up to date by one refresh timer on the GUI thread. A refresh only
// reads what the exchange thread has left in the register mirror and the session's queues, so it
// never waits for the line. The traffic, the statistics and the trend outlive a change of tags, a
// disconnect and a failed connect: the session is restarted under them, not they with it.
#ifndef RK27PANEL_MODEL_PANEL_SESSION_H
#define RK27PANEL_MODEL_PANEL_SESSION_H

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "rk27panel/model/alarm_list.h"
#include "rk27panel/model/connection_settings.h"
#include "rk27panel/model/line_watch.h"
#include "rk27panel/model/session_factory.h"
#include "rk27panel/model/statistics_model.h"
#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/traffic_log.h"
#include "rk27panel/model/trend_samples.h"

namespace rk27panel {

class PanelSession : public QObject {
  Q_OBJECT

 public:
  explicit PanelSession(SessionFactory factory, QObject* parent = nullptr);
  ~PanelSession() override;

  // Opens a session for `settings`: the tags of its tag file, then those added by hand. On
  // failure the session that ran before runs again as it was. Without a session running, a line
  // that is not there yet is waited for (the line watch says why it is down); with one, a line
  // that does not open is a failure, and so is a write pending in it.
  bool Open(const ConnectionSettings& settings, QString* error);
  // Ends the session; the tag table empties, the traffic, statistics and trend stay.
  void Close();
  bool IsOpen() const { return port_ != nullptr; }
  const ConnectionSettings& Settings() const { return settings_; }
  // The running session (null when closed), for measurements.
  SessionPort* Port() { return port_.get(); }

  // Adds a tag by hand, or removes one, by restarting the session with the new list; on failure
  // the previous session returns. Refused while a write is pending.
  bool AddTag(const TagSpec& tag, QString* error);
  bool RemoveTag(int tag, QString* error);
  // The working list: what "Save tag file" writes.
  const std::vector<TagSpec>& TagList() const { return tagList_; }
  bool SaveTags(const QString& path, QString* error);

  // The tags whose write is pending, whose result ending the session now would lose.
  QStringList PendingWrites() const;

  // A one-shot read of a tag; false with the reason when the session refuses it.
  bool ReadOnce(int tag, QString* reason);

  // The statistics count from now on; the line's outages stay in the loss.
  void ResetStatistics();

  // One refresh of every model; the timer calls it at the settings' refresh rate.
  void Refresh();
  // The longest a refresh has taken since the session was opened, in milliseconds.
  double WorstRefreshMs() const { return worstRefreshMs_; }

  TagTableModel* Tags() { return &tags_; }
  StatisticsModel* Statistics() { return &statistics_; }
  TrafficLog* Traffic() { return &traffic_; }
  TrendSamples* Trend() { return &trend_; }
  LineWatch* Line() { return &line_; }
  AlarmList* Alarms() { return &alarms_; }
  QString Description() const;

 signals:
  void Opened(const QString& description);
  void Closed();
  void Refreshed();

 private:
  bool Start(const ConnectionSettings& settings, const std::vector<TagSpec>& tags, QString* error);
  // Restarts with `tags`; on failure the running list returns.
  bool Restart(const std::vector<TagSpec>& tags, QString* error);
  // Ends the running session and keeps its statistics for the next.
  void Stop();
  void Attach(SessionPort* port);
  // The running session's statistics on top of those of the sessions it replaced.
  PortStats Combined() const;

  SessionFactory factory_;
  ConnectionSettings settings_;
  std::vector<TagSpec> tagList_;
  std::vector<QString> handAdded_;  // names of the tags added by hand, kept across connects
  PortStats carried_;
  PortStats baseline_;  // what the statistics shown count from
  std::unique_ptr<SessionPort> port_;
  QTimer timer_;
  double worstRefreshMs_ = 0;

  TagTableModel tags_;
  StatisticsModel statistics_;
  TrafficLog traffic_;
  TrendSamples trend_;
  LineWatch line_;
  AlarmList alarms_;
};

}  // namespace rk27panel

#endif
