/*
 * Holds the latest traffic events, at most `capacity_` of them, as table rows with the oldest
 * first. Append takes events in batches: while the log is paused they gather in held_, and
 * otherwise they go into events_ under the model's remove and insert signals. Resuming passes the
 * held events through the same Append. Cell makes the text for both the view and the export, so a
 * saved file reads as the table does.
 */
#include "rk27panel/model/traffic_log.h"

#include <QDateTime>
#include <utility>

#include "host/hex_text.h"
#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/text_file.h"

namespace rk27panel {
namespace {

const char* const kHeaders[TrafficLog::kColumnCount] = {
    QT_TRANSLATE_NOOP("rk27panel::TrafficLog", "Time"), "",
    QT_TRANSLATE_NOOP("rk27panel::TrafficLog", "Request"),
    QT_TRANSLATE_NOOP("rk27panel::TrafficLog", "Bytes"),
    QT_TRANSLATE_NOOP("rk27panel::TrafficLog", "Result")};

const char* DirectionText(TrafficKind kind) {
  switch (kind) {
    case TrafficKind::kFrameOut:
      return "out";
    case TrafficKind::kReplyIn:
      return "in";
    case TrafficKind::kResult:
      return "result";
    case TrafficKind::kLine:
      return "line";
  }
  return "";
}

}  // namespace

QString HexBytes(const QByteArray& bytes) {
  return QString::fromStdString(rk27host::HexText(bytes));
}

TrafficLog::TrafficLog(int capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(capacity) {}

void TrafficLog::Append(std::vector<TrafficEvent> events) {
  const size_t capacity = static_cast<size_t>(capacity_);
  if (paused_) {
    for (TrafficEvent& e : events) held_.push_back(std::move(e));
    // The held events have the same limit and lose their oldest first, so a long pause cannot grow
    // without end.
    if (held_.size() > capacity) held_.erase(held_.begin(), held_.end() - capacity_);
    return;
  }
  // An empty batch must stop here: it would announce an insertion whose last row lies before its
  // first.
  if (events.empty()) return;
  if (events.size() > capacity) events.erase(events.begin(), events.end() - capacity_);
  // With a capacity of 1000, 990 rows and 30 new events, 20 are over: rows 0 to 19 go, and the new
  // ones become rows 970 to 999. The batch was cut to the capacity above, so the overflow never
  // exceeds the rows present.
  const size_t overflow =
      events_.size() + events.size() > capacity ? events_.size() + events.size() - capacity : 0;
  if (overflow > 0) {
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(overflow) - 1);
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(overflow));
    endRemoveRows();
  }
  const int first = rowCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(events.size()) - 1);
  for (TrafficEvent& e : events) events_.push_back(std::move(e));
  endInsertRows();
}

void TrafficLog::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // paused_ is already false, so Append adds the events to the table instead of holding them
  // again; the exchange leaves held_ empty for the next pause.
  if (!paused_) Append(std::exchange(held_, {}));
}

void TrafficLog::Clear() {
  beginResetModel();
  events_.clear();
  held_.clear();
  endResetModel();
}

QString TrafficLog::Cell(const TrafficEvent& event, int column) const {
  switch (column) {
    case kTime:
      return event.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case kDirection:
      return QString::fromLatin1(DirectionText(event.kind));
    case kRequest:
      return event.request;
    case kBytes:
      return HexBytes(event.bytes);
    case kResult:
      // A negative code is not shown, only the event's text; otherwise the code comes first, with
      // the text after it if there is one.
      if (event.code < 0) return event.text;
      return event.text.isEmpty() ? QString::number(event.code)
                                  : QStringLiteral("%1 %2").arg(event.code).arg(event.text);
  }
  return QString();
}

QString TrafficLog::Text(const std::vector<int>& rows) const {
  QString text;
  auto line = [&](const TrafficEvent& e) {
    QStringList cells;
    for (int c = 0; c < kColumnCount; ++c) cells << Cell(e, c);
    text += cells.join('\t') + '\n';
  };
  // No rows given means the whole log, which Save relies on; row numbers out of range are skipped.
  if (rows.empty()) {
    for (const TrafficEvent& e : events_) line(e);
  } else {
    for (int row : rows) {
      if (row >= 0 && row < rowCount()) line(events_[static_cast<size_t>(row)]);
    }
  }
  return text;
}

bool TrafficLog::Save(const QString& path, QString* error) const {
  QString text = QStringLiteral("# rk27panel traffic, saved %1\n")
                     .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
  for (const QString& line : header_) text += QStringLiteral("# ") + line + '\n';
  text += Text();
  // Events held during a pause are saved too, after the shown ones as they are newer. A temporary
  // log formats a copy of them, so saving neither resumes the log nor changes it.
  TrafficLog held(capacity_);
  held.Append(held_);
  text += held.Text();
  return WriteTextFile(path, text, error);
}

int TrafficLog::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(events_.size());
}

int TrafficLog::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TrafficLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const TrafficEvent& e = events_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole) return Cell(e, index.column());
  // Failure comes first, so a failed reply is marked as failed, not as incoming. Results and line
  // events that did not fail have no state.
  if (role == kCellStateRole) {
    if (e.failure) return static_cast<int>(CellState::kFailed);
    if (e.kind == TrafficKind::kFrameOut) return static_cast<int>(CellState::kOutgoing);
    if (e.kind == TrafficKind::kReplyIn) return static_cast<int>(CellState::kIncoming);
  }
  return QVariant();
}

QVariant TrafficLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < kColumnCount) {
    return tr(kHeaders[section]);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace rk27panel
