// The traffic monitor: frames out and replies in with time stamps, results and line events;
// pause, clear, copy and save, and a filter by station, request and result. It follows the newest
// row unless the operator has scrolled away from it.
#ifndef RK27PANEL_UI_TRAFFIC_VIEW_H
#define RK27PANEL_UI_TRAFFIC_VIEW_H

#include <QWidget>

#include "rk27panel/model/traffic_filter.h"
#include "rk27panel/model/traffic_log.h"

class QComboBox;
class QSpinBox;
class QTableView;

namespace rk27panel {

class TrafficView : public QWidget {
  Q_OBJECT

 public:
  explicit TrafficView(TrafficLog* log, QWidget* parent = nullptr);

  QTableView* Table() const { return table_; }

 signals:
  void Message(const QString& text);

 public:
  // Asks for a file and saves the log to it.
  void Save();

 private:
  void Copy();
  QWidget* BuildFilter();
  void ApplyFilter();

  TrafficLog* log_;
  TrafficFilter* filter_;
  QTableView* table_;
  QSpinBox* station_ = nullptr;
  QComboBox* work_ = nullptr;
  QComboBox* result_ = nullptr;
  // The newest row is in sight, so new rows and a new size keep it there.
  bool following_ = true;
};

}  // namespace rk27panel

#endif
