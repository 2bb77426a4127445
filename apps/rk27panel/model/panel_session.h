// The panel's state behind the window: the running session and the models the views show, kept
// up to date by one refresh timer on the GUI thread. A refresh only reads what the exchange
// thread has left in the register mirror and the session's queues, so it never waits for the
// line.
#ifndef RK27PANEL_MODEL_PANEL_SESSION_H
#define RK27PANEL_MODEL_PANEL_SESSION_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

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

  // Closes the running session and opens one for `settings` with the hand-added tags kept.
  bool Open(const ConnectionSettings& settings, QString* error);
  void Close();
  bool IsOpen() const { return port_ != nullptr; }
  const ConnectionSettings& Settings() const { return settings_; }
  // The running session (null when closed), for measurements.
  SessionPort* Port() { return port_.get(); }

  // Adds a tag by hand and reopens the line with it; on failure the previous session returns.
  bool AddTag(const TagSpec& tag, QString* error);

  // A one-shot read of a tag; false with the reason when the session refuses it.
  bool ReadOnce(int tag, QString* reason);

  // One refresh of every model; the timer calls it at the settings' refresh rate.
  void Refresh();
  // The longest a refresh has taken since the session was opened, in milliseconds.
  double WorstRefreshMs() const { return worstRefreshMs_; }

  TagTableModel* Tags() { return &tags_; }
  StatisticsModel* Statistics() { return &statistics_; }
  TrafficLog* Traffic() { return &traffic_; }
  TrendSamples* Trend() { return &trend_; }
  LineWatch* Line() { return &line_; }
  QString Description() const;

 signals:
  void Opened(const QString& description);
  void Closed();
  void Refreshed();

 private:
  bool Start(const ConnectionSettings& settings, const std::vector<TagSpec>& handTags,
             QString* error);
  void Attach(SessionPort* port);

  SessionFactory factory_;
  ConnectionSettings settings_;
  std::vector<TagSpec> handTags_;
  std::unique_ptr<SessionPort> port_;
  QTimer timer_;
  double worstRefreshMs_ = 0;

  TagTableModel tags_;
  StatisticsModel statistics_;
  TrafficLog traffic_;
  TrendSamples trend_;
  LineWatch line_;
};

}  // namespace rk27panel

#endif
