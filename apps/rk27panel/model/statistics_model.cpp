/*
 * Turns a PortStats and the line's outages into rows of name and value for a two-column table.
 * Show stores the figures, has Rows build a fresh list and compares it with the one on display to
 * choose between a model reset, a data change and no signal. Rows asks the attached port for the
 * meaning of result codes, so the port must be detached with Attach before it goes away. The loss
 * and the station texts are free functions that need no model.
 */
#include "rk27panel/model/statistics_model.h"

#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

constexpr int kPercent = 100;
constexpr double kMillisecondsPerSecond = 1000;

QString Milliseconds(double ms) {
  return QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
}

template <typename Key>
quint64 Total(const std::map<Key, quint64>& counts) {
  quint64 total = 0;
  for (const auto& entry : counts) total += entry.second;
  return total;
}

// An empty whole gives 0, so a line with no exchanges or no watched time yet shows no loss instead
// of dividing by zero.
double Share(double part, double whole) {
  return whole > 0 ? part / whole : 0;
}

}  // namespace

quint64 GivenUp(const PortStats& stats) {
  return Total(stats.givenUpByCode);
}

QString StationText(const rk27host::StationTally& tally) {
  QString text = Tr("%1 requests, %2 answered, %3 retries, %4 given up")
                     .arg(tally.requests)
                     .arg(tally.answered)
                     .arg(tally.retries)
                     .arg(tally.givenUp);
  // Without a timed response there is no mean or maximum to show, so that part is left out.
  if (tally.timed > 0) {
    text += Tr("; response %1 mean, %2 max")
                .arg(Milliseconds(tally.MeanMs()), Milliseconds(tally.WorstMs()));
  }
  for (const auto& entry : tally.exceptions) {
    text += QStringLiteral("; %1 x %2").arg(entry.second).arg(FromStd(entry.first));
  }
  return text;
}

// The two shares are multiplied, since exchanges can fail only in the time the line was up. With
// 190 of 200 exchanges accepted and 10 s down in 100 s, delivered is 0.95 and up is 0.9, so the
// loss is 1 - 0.855 = 0.145, shown as 14.5 %.
double Loss(const PortStats& stats, const LineWatch& line) {
  // The comparison keeps the unsigned subtraction from wrapping when accepted is the larger.
  const double failed =
      stats.exchanges > stats.accepted ? static_cast<double>(stats.exchanges - stats.accepted) : 0;
  const double delivered = 1 - Share(failed, static_cast<double>(stats.exchanges));
  const double up =
      1 - Share(static_cast<double>(line.DownMs()), static_cast<double>(line.WatchedMs()));
  return 1 - delivered * up;
}

// Fills the rows at once, so the table shows its counters at zero before any session is attached.
StatisticsModel::StatisticsModel(QObject* parent) : QAbstractTableModel(parent) {
  rows_ = Rows(LineWatch());
}

// The pointer is kept, not owned. stats_ is cleared before Rows runs, because Rows reads it.
void StatisticsModel::Attach(const SessionPort* port) {
  port_ = port;
  stats_ = PortStats{};
  beginResetModel();
  rows_ = Rows(LineWatch());
  endResetModel();
}

// A different number of rows, as when a result code is first given up, needs a reset, which costs
// the views their selection. With the same number, one change over both columns is enough, names
// included, since one row may have replaced another. Equal rows send nothing, which spares the
// views a repaint on an idle line.
void StatisticsModel::Show(const PortStats& stats, const LineWatch& line) {
  stats_ = stats;
  std::vector<std::pair<QString, QString>> rows = Rows(line);
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  if (rows == rows_) return;
  rows_ = std::move(rows);
  emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

// Reads the counters from stats_, so callers set that first. Empty statistics give twelve rows;
// the codes, exceptions, plan, line error and stations add theirs as they appear.
std::vector<std::pair<QString, QString>> StatisticsModel::Rows(const LineWatch& line) const {
  std::vector<std::pair<QString, QString>> rows = {
      {tr("Exchanges"), QString::number(stats_.exchanges)},
      {tr("Accepted"), QString::number(stats_.accepted)},
      {tr("Retries"), QString::number(stats_.retries)},
      {tr("Given up"), QString::number(GivenUp(stats_))},
  };
  for (const auto& entry : stats_.givenUpByCode) {
    // Without a port the meaning stays empty and the row shows just the code in its brackets.
    const QString meaning = port_ != nullptr ? port_->Meaning(entry.first) : QString();
    rows.emplace_back(tr("  %1 (%2)").arg(meaning).arg(entry.first), QString::number(entry.second));
  }
  // Exception replies are answers, retried or not: a count of their own, not part of the give-ups.
  rows.emplace_back(tr("Exceptions"), QString::number(Total(stats_.exceptions)));
  for (const auto& entry : stats_.exceptions) {
    rows.emplace_back(QStringLiteral("  ") + entry.first, QString::number(entry.second));
  }
  rows.emplace_back(tr("Reconnects"), QString::number(stats_.reconnects));
  rows.emplace_back(
      tr("Outages"),
      tr("%1 (%2 s down)")
          .arg(line.Outages())
          .arg(static_cast<double>(line.DownMs()) / kMillisecondsPerSecond, 0, 'f', 1));
  rows.emplace_back(tr("Passes"), QString::number(stats_.passes));
  rows.emplace_back(tr("Pass time, last"), Milliseconds(stats_.passLastMs));
  rows.emplace_back(tr("Pass time, mean"), Milliseconds(stats_.passMeanMs));
  rows.emplace_back(tr("Pass time, worst"), Milliseconds(stats_.passWorstMs));
  rows.emplace_back(tr("Loss"),
                    QStringLiteral("%1 %").arg(kPercent * Loss(stats_, line), 0, 'f', 1));
  // The plan's rows and the line error come and go with their texts, and each such change alters
  // the row count and so makes Show reset the model.
  if (!stats_.plan.isEmpty()) {
    rows.emplace_back(tr("Read plan"), stats_.plan);
    rows.emplace_back(tr("Read requests"), QString::number(stats_.readRequests));
    if (!stats_.turnaround.isEmpty()) rows.emplace_back(tr("Plan assumes"), stats_.turnaround);
    rows.emplace_back(tr("Plans made again"), QString::number(stats_.replans));
  }
  if (!stats_.lineError.isEmpty()) rows.emplace_back(tr("Line"), stats_.lineError);
  for (const auto& entry : stats_.stations) {
    rows.emplace_back(tr("Station %1").arg(entry.first), StationText(entry.second));
  }
  return rows;
}

// Cells have no children, so a valid parent has no rows, as Qt expects of a table model.
int StatisticsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatisticsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const {
  // An index made before the list shrank may point past its end.
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const auto& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole) return index.column() == 0 ? row.first : row.second;
  if (role == Qt::TextAlignmentRole && index.column() == 1) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return QVariant();
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return section == 0 ? tr("Counter") : tr("Value");
  }
  // Row headers come from the base class, which numbers them from 1.
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace rk27panel
