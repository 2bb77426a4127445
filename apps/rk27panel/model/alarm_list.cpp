/*
 * Keeps the table of alarms raised by tags and stations. Update works out whether each condition
 * holds now, and Set turns only the changes into rows, found by a text key that has at most one
 * active entry. A cleared alarm stays as a row until it is both acknowledged and purged, and the
 * same condition rising again adds a new one. AlarmsOf uses the same keys to mark a tag in other
 * views.
 */
#include "rk27panel/model/alarm_list.h"

#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// "2" of the address "2/D100@s16".
QString StationOf(const TagInfo& info) {
  return info.address.section('/', 0, 0);
}

// A value the line no longer brings; an exception reply is the station answering.
bool Lost(const TagValue& value) {
  return (value.quality == Quality::kStale || value.quality == Quality::kGivenUp) &&
         value.exception.isEmpty();
}

// The keys of the alarms a tag raises itself, and of its station's.
QString HighKey(const TagInfo& info) {
  // Keys are built from the tag's name, so tags that shared a name would share their alarms too.
  return info.name + QStringLiteral(":high");
}
QString LowKey(const TagInfo& info) {
  return info.name + QStringLiteral(":low");
}
QString StateKey(const TagInfo& info) {
  return info.name + QStringLiteral(":state");
}
QString StationKey(const QString& station) {
  return QStringLiteral("station:") + station;
}

}  // namespace

AlarmList::AlarmList(QObject* parent) : QAbstractTableModel(parent) {}

void AlarmList::Update(const TagTableModel& table, const QDateTime& now) {
  // Both counts are compared with those after the pass, so that listeners hear once per update at
  // most. If one alarm clears while another rises, the active count is unchanged, but the
  // unacknowledged one has grown and the signal still goes out.
  const int active = ActiveCount();
  const int unacknowledged = UnacknowledgedCount();
  for (int row = 0; row < table.rowCount(); ++row) LimitAlarms(table, row, now);
  StationAlarms(table, now);
  if (active != ActiveCount() || unacknowledged != UnacknowledgedCount()) emit CountsChanged();
}

void AlarmList::LimitAlarms(const TagTableModel& table, int row, const QDateTime& now) {
  const TagInfo& info = table.InfoAt(row);
  const rk27host::TagAlarm& alarm = info.alarm;
  const TagValue& value = table.ValueAt(row);
  // A value that is not good neither raises nor clears: a limit alarm holds its state while the
  // line is down, and the station's alarm reports the loss.
  if (!alarm.Any() || !ShownGood(value)) return;
  const double v = value.number;
  const QString text = info.unit.isEmpty() ? value.text : value.text + ' ' + info.unit;
  const QString high = HighKey(info);
  const QString low = LowKey(info);
  const QString state = StateKey(info);
  if (alarm.high) {
    // The deadband applies only to clearing. With a limit of 80 and a deadband of 2, 80.5 raises
    // the alarm, 78.5 keeps it and 78 clears it.
    const bool on = ActiveRow(high) >= 0 ? v > *alarm.high - alarm.deadband : v > *alarm.high;
    Set(high, on, info.name, tr("above %1").arg(*alarm.high), text, now);
  }
  if (alarm.low) {
    // Mirrored for the low side: with a limit of 10 and a deadband of 2, 9.5 raises the alarm and
    // 12 clears it.
    const bool on = ActiveRow(low) >= 0 ? v < *alarm.low + alarm.deadband : v < *alarm.low;
    Set(low, on, info.name, tr("below %1").arg(*alarm.low), text, now);
  }
  if (alarm.state) {
    Set(state, (v != 0) == *alarm.state, info.name, BitText(*alarm.state), text, now);
  }
}

void AlarmList::StationAlarms(const TagTableModel& table, const QDateTime& now) {
  // Per station: lost while every tag of it has lost its value, back once one is good again.
  std::map<QString, std::pair<bool, QString>> stations;
  for (int row = 0; row < table.rowCount(); ++row) {
    const TagValue& value = table.ValueAt(row);
    // Each station starts as lost, and emplace changes nothing for its later tags, so the cause
    // shown is that of its first tag. One tag that is not lost settles it: lost, good, lost gives
    // true, false, false.
    auto it = stations.emplace(StationOf(table.InfoAt(row)), std::make_pair(true, value.cause));
    if (!Lost(value)) it.first->second.first = false;
  }
  for (const auto& station : stations) {
    const QString source = tr("station %1").arg(station.first);
    // Called for stations in order too, since this is also what clears their alarm.
    Set(StationKey(station.first), station.second.first, source, tr("communication lost"),
        station.second.second, now);
  }
}

void AlarmList::Set(const QString& key, bool on, const QString& source, const QString& condition,
                    const QString& value, const QDateTime& now) {
  const int row = ActiveRow(key);
  // No change, no row touched: an alarm that goes on keeps the time and value with which it was
  // raised.
  if (on == (row >= 0)) return;
  if (on) {
    // New alarms go at the end, so existing row numbers stay valid. Qt's model rules want the
    // insertion between the begin and end calls.
    const int at = static_cast<int>(entries_.size());
    beginInsertRows(QModelIndex(), at, at);
    entries_.push_back(AlarmEntry{key, now, source, condition, value, true, QDateTime()});
    endInsertRows();
    return;
  }
  // Only the flag changes; the acknowledgement, if there was one, and the value from the raising
  // remain.
  entries_[static_cast<size_t>(row)].active = false;
  RowChanged(row);
}

void AlarmList::Acknowledge(int row, const QDateTime& now) {
  if (row < 0 || row >= rowCount()) return;
  AlarmEntry& entry = entries_[static_cast<size_t>(row)];
  // The first acknowledgement's time stands, which also lets AcknowledgeAll pass over rows already
  // done.
  if (entry.acknowledged.isValid()) return;
  entry.acknowledged = now;
  RowChanged(row);
  emit CountsChanged();
}

void AlarmList::AcknowledgeAll(const QDateTime& now) {
  for (int row = 0; row < rowCount(); ++row) Acknowledge(row, now);
}

void AlarmList::Purge() {
  beginResetModel();
  std::vector<AlarmEntry> kept;
  for (AlarmEntry& entry : entries_) {
    // Only alarms both cleared and acknowledged go; one that cleared unseen stays until someone
    // acknowledges it.
    if (entry.active || !entry.acknowledged.isValid()) kept.push_back(std::move(entry));
  }
  entries_ = std::move(kept);
  endResetModel();
  emit CountsChanged();
}

TagAlarms AlarmList::AlarmsOf(const TagInfo& info) const {
  const QStringList keys = {HighKey(info), LowKey(info), StateKey(info),
                            StationKey(StationOf(info))};
  TagAlarms alarms;
  QStringList conditions;
  for (const AlarmEntry& entry : entries_) {
    // Cleared entries do not mark the tag, even when unacknowledged.
    if (!entry.active || !keys.contains(entry.key)) continue;
    if (entry.acknowledged.isValid()) {
      conditions << tr("%1 (acknowledged)").arg(entry.condition);
      // Set only over kNone, whereas an unacknowledged alarm overwrites the mark. With one of
      // each, the result is kRaised in either order.
      if (alarms.mark == AlarmMark::kNone) alarms.mark = AlarmMark::kAcknowledged;
    } else {
      conditions << entry.condition;
      alarms.mark = AlarmMark::kRaised;
    }
  }
  if (!conditions.isEmpty())
    alarms.text = tr("alarm: %1").arg(conditions.join(QStringLiteral(", ")));
  return alarms;
}

int AlarmList::ActiveCount() const {
  int count = 0;
  for (const AlarmEntry& entry : entries_) count += entry.active ? 1 : 0;
  return count;
}

int AlarmList::UnacknowledgedCount() const {
  int count = 0;
  // Counts cleared alarms as well, so this can exceed the active count.
  for (const AlarmEntry& entry : entries_) count += entry.acknowledged.isValid() ? 0 : 1;
  return count;
}

// The first match is the only one, because Set adds an entry only when this returns -1.
int AlarmList::ActiveRow(const QString& key) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].active && entries_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

void AlarmList::RowChanged(int row) {
  // The whole row, as both clearing and acknowledging change the cell state that every column
  // reports.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

int AlarmList::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int AlarmList::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant AlarmList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const AlarmEntry& e = entries_[static_cast<size_t>(index.row())];
  if (role == kCellStateRole) {
    // Unacknowledged alarms stand out; an acknowledged active one still shows.
    if (e.active)
      return static_cast<int>(e.acknowledged.isValid() ? CellState::kStale : CellState::kFailed);
    // Here the alarm has cleared: acknowledged it is idle, unacknowledged it shows plain.
    return static_cast<int>(e.acknowledged.isValid() ? CellState::kIdle : CellState::kPlain);
  }
  if (role != Qt::DisplayRole) return QVariant();
  switch (index.column()) {
    case kTime:
      return e.raised.toLocalTime().toString(kTimeFormat);
    case kSource:
      return e.source;
    case kCondition:
      return e.condition;
    case kValue:
      return e.value;
    case kState:
      return e.active ? tr("active") : tr("cleared");
    case kAcknowledged:
      return e.acknowledged.isValid() ? e.acknowledged.toLocalTime().toString(kTimeFormat)
                                      : QString();
    default:
      return QVariant();
  }
}

QVariant AlarmList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kTime:
      return tr("Raised");
    case kSource:
      return tr("Tag");
    case kCondition:
      return tr("Condition");
    case kValue:
      return tr("Value");
    case kState:
      return tr("State");
    case kAcknowledged:
      return tr("Acknowledged");
    default:
      return QVariant();
  }
}

}  // namespace rk27panel
