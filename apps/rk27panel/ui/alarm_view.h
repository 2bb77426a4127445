// The alarm list with its acknowledgement, and the count the status bar shows.
#ifndef RK27PANEL_UI_ALARM_VIEW_H
#define RK27PANEL_UI_ALARM_VIEW_H

#include <QLabel>
#include <QWidget>

#include "rk27panel/model/alarm_list.h"

class QTableView;

namespace rk27panel {

class AlarmView : public QWidget {
  Q_OBJECT

 public:
  explicit AlarmView(AlarmList* alarms, QWidget* parent = nullptr);

  QTableView* Table() const { return table_; }

 private:
  void AcknowledgeSelected();

  AlarmList* alarms_;
  QTableView* table_;
};

// "alarms: 2 active, 1 unacknowledged", coloured while any is active; hidden when there is none.
class AlarmCount : public QLabel {
  Q_OBJECT

 public:
  explicit AlarmCount(const AlarmList* alarms, QWidget* parent = nullptr);

 private:
  void Show();

  const AlarmList* alarms_;
};

}  // namespace rk27panel

#endif
