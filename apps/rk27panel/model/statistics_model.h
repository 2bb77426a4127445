// The line's statistics as rows of name and value: exchanges, retries, give-ups by result code,
// reconnects, pass time and loss.
#ifndef RK27PANEL_MODEL_STATISTICS_MODEL_H
#define RK27PANEL_MODEL_STATISTICS_MODEL_H

#include <QAbstractTableModel>
#include <QStringList>
#include <utility>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel {

// Failed exchanges over all exchanges, 0 to 1.
double Loss(const SessionStats& stats);
quint64 GivenUp(const SessionStats& stats);

class StatisticsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit StatisticsModel(QObject* parent = nullptr);

  void Attach(const SessionPort* port);
  void Refresh();
  const SessionStats& Stats() const { return stats_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::pair<QString, QString>> Rows() const;

  const SessionPort* port_ = nullptr;
  SessionStats stats_;
  std::vector<std::pair<QString, QString>> rows_;
};

}  // namespace rk27panel

#endif
