// The traffic monitor: frames out and replies in with time stamps, results and line events;
// pause, clear, copy and save.
#ifndef RK27PANEL_UI_TRAFFIC_VIEW_H
#define RK27PANEL_UI_TRAFFIC_VIEW_H

#include <QWidget>

#include "rk27panel/model/traffic_log.h"

class QTableView;

namespace rk27panel {

class TrafficView : public QWidget {
  Q_OBJECT

 public:
  explicit TrafficView(TrafficLog* log, QWidget* parent = nullptr);

 signals:
  void Message(const QString& text);

 public:
  // Asks for a file and saves the log to it.
  void Save();

 private:
  void Copy();

  TrafficLog* log_;
  QTableView* table_;
};

}  // namespace rk27panel

#endif
