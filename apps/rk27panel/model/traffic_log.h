// The traffic monitor's rows: frames out, replies in, results and line events, newest last, kept
// to a bounded number. Paused, the rows stand still while the events are still recorded, and
// they come in when it goes on.
#ifndef RK27PANEL_MODEL_TRAFFIC_LOG_H
#define RK27PANEL_MODEL_TRAFFIC_LOG_H

#include <QAbstractTableModel>
#include <deque>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel {

// "01 03 43 9C 00 01"
QString HexBytes(const QByteArray& bytes);

class TrafficLog : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kDirection, kRequest, kBytes, kResult, kColumnCount };
  static constexpr int kDefaultCapacity = 5000;

  explicit TrafficLog(int capacity = kDefaultCapacity, QObject* parent = nullptr);

  void Append(std::vector<TrafficEvent> events);
  const TrafficEvent& EventAt(int row) const { return events_[static_cast<size_t>(row)]; }
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  void Clear();

  // Tab-separated lines of the given rows (all rows when empty), for the clipboard and files.
  QString Text(const std::vector<int>& rows = {}) const;
  // The lines a saved file starts with after its time: the line and its settings.
  void SetHeader(const QStringList& lines) { header_ = lines; }
  // The rows, and those held while paused, after a header of "# " lines.
  bool Save(const QString& path, QString* error) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QString Cell(const TrafficEvent& event, int column) const;

  int capacity_;
  bool paused_ = false;
  std::deque<TrafficEvent> events_;
  std::vector<TrafficEvent> held_;  // recorded while paused, at most the capacity
  QStringList header_;
};

}  // namespace rk27panel

#endif
