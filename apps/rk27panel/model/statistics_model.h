// The line's statistics as rows of name and value: exchanges, retries, give-ups by result code,
// exceptions by name, reconnects, outages, pass time, loss, the read plan and one row per station.
#ifndef RK27PANEL_MODEL_STATISTICS_MODEL_H
#define RK27PANEL_MODEL_STATISTICS_MODEL_H

#include <QAbstractTableModel>
#include <QStringList>
#include <utility>
#include <vector>

#include "rk27panel/model/line_watch.h"
#include "rk27panel/model/session_port.h"

namespace rk27panel {

// The share of the line's work lost, 0 to 1: the failed exchanges, and the time the line was
// down counted as lost at the rate it ran while up (1 - accepted / exchanges x time up / time).
double Loss(const PortStats& stats, const LineWatch& line);
quint64 GivenUp(const PortStats& stats);
// "120 requests, 118 answered, 1 retries, 1 given up; response 12.3 ms mean, 20.1 ms max".
QString StationText(const rk27host::StationTally& tally);

class StatisticsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit StatisticsModel(QObject* parent = nullptr);

  // The session whose result codes the rows name; null: none.
  void Attach(const SessionPort* port);
  // Shows the session's statistics with the line's outages.
  void Show(const PortStats& stats, const LineWatch& line);
  const PortStats& Stats() const { return stats_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::pair<QString, QString>> Rows(const LineWatch& line) const;

  const SessionPort* port_ = nullptr;
  PortStats stats_;
  std::vector<std::pair<QString, QString>> rows_;
};

}  // namespace rk27panel

#endif
