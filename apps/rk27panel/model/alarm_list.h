// The alarms the tags raise: a value beyond a limit of its tag (or a bit in its alarm state),
// and a station none of whose tags the line reaches any more. Each alarm is a row from the time
// it was raised, active until its condition has gone (by the deadband) and kept, cleared, until
// the operator has acknowledged it. Only good values raise or clear a limit's alarm.
#ifndef RK27PANEL_MODEL_ALARM_LIST_H
#define RK27PANEL_MODEL_ALARM_LIST_H

#include <QAbstractTableModel>
#include <QDateTime>
#include <map>
#include <vector>

#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/tag_table_model.h"

namespace rk27panel {

struct AlarmEntry {
  QString key;  // the source and its condition, one active alarm each
  QDateTime raised;
  QString source;  // the tag's name, or "station 2"
  QString condition;
  QString value;  // when raised, with the unit
  bool active = true;
  QDateTime acknowledged;  // invalid until acknowledged
};

// A tag's active alarms, its own and its station's: the loudest mark and their conditions.
struct TagAlarms {
  AlarmMark mark = AlarmMark::kNone;
  QString text;  // "alarm: above 90, communication lost (acknowledged)"; empty without one
};

class AlarmList : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kSource, kCondition, kValue, kState, kAcknowledged, kColumnCount };

  explicit AlarmList(QObject* parent = nullptr);

  // Judges the table's values at `now`: raises and clears alarms.
  void Update(const TagTableModel& table, const QDateTime& now);
  void Acknowledge(int row, const QDateTime& now);
  void AcknowledgeAll(const QDateTime& now);
  // Drops the cleared, acknowledged alarms.
  void Purge();

  int ActiveCount() const;
  int UnacknowledgedCount() const;
  const AlarmEntry& At(int row) const { return entries_[static_cast<size_t>(row)]; }
  TagAlarms AlarmsOf(const TagInfo& info) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  void CountsChanged();

 private:
  // Raises (`on`) or clears the alarm `key`; a condition that stays as it is changes nothing.
  void Set(const QString& key, bool on, const QString& source, const QString& condition,
           const QString& value, const QDateTime& now);
  void LimitAlarms(const TagTableModel& table, int row, const QDateTime& now);
  void StationAlarms(const TagTableModel& table, const QDateTime& now);
  int ActiveRow(const QString& key) const;
  void RowChanged(int row);

  std::vector<AlarmEntry> entries_;
};

}  // namespace rk27panel

#endif
