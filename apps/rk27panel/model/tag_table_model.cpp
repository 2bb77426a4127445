#include "rk27panel/model/tag_table_model.h"

#include "rk27panel/model/cell_state.h"

namespace rk27panel {
namespace {

const char* const kHeaders[TagTableModel::kColumnCount] = {"Name",    "Address",        "Value",
                                                           "Quality", "Last good read", "Write"};

CellState QualityState(Quality quality) {
  switch (quality) {
    case Quality::kGood:
      return CellState::kGood;
    case Quality::kStale:
    case Quality::kUncertain:
      return CellState::kStale;
    case Quality::kGivenUp:
      return CellState::kFailed;
    case Quality::kNoValue:
      break;
  }
  return CellState::kIdle;
}

bool WriteFailed(const WriteStatus& write) {
  return write.state == WriteState::kGivenUp || write.state == WriteState::kRefused ||
         write.state == WriteState::kUnconfirmed;
}

bool SameValue(const TagValue& a, const TagValue& b) {
  return a.quality == b.quality && a.text == b.text && a.code == b.code &&
         a.exception == b.exception && a.lastGood == b.lastGood;
}

bool SameWrite(const WriteStatus& a, const WriteStatus& b) {
  return a.state == b.state && a.code == b.code && a.reason == b.reason;
}

}  // namespace

TagTableModel::TagTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TagTableModel::Attach(SessionPort* port) {
  beginResetModel();
  port_ = port;
  rows_.clear();
  if (port_ != nullptr) {
    for (const TagInfo& info : port_->Tags()) rows_.push_back(Row{info, TagValue{}, WriteStatus{}});
  }
  endResetModel();
}

void TagTableModel::Refresh() {
  if (port_ == nullptr) return;
  int first = -1;
  int last = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const int tag = static_cast<int>(i);
    TagValue value = port_->Value(tag);
    WriteStatus write = row.info.writable ? port_->WriteOutcome(tag) : WriteStatus{};
    if (SameValue(value, row.value) && SameWrite(write, row.write)) continue;
    row.value = std::move(value);
    row.write = std::move(write);
    if (first < 0) first = tag;
    last = tag;
  }
  if (first >= 0) emit dataChanged(index(first, kValue), index(last, kWrite));
}

int TagTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TagTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString TagTableModel::QualityText(const TagValue& value) const {
  switch (value.quality) {
    case Quality::kNoValue:
      return tr("no value yet");
    case Quality::kGood:
      return tr("good");
    case Quality::kStale:
      return tr("stale");
    case Quality::kUncertain:
      return tr("uncertain");
    case Quality::kGivenUp:
      return tr("given up: %1").arg(FailureText(value.code, value.exception));
  }
  return QString();
}

QString TagTableModel::FailureText(int code, const QString& exception) const {
  const QString cause = !exception.isEmpty() ? exception
                        : port_ != nullptr   ? port_->Meaning(code)
                                             : QString();
  return QStringLiteral("%1 (%2)").arg(cause).arg(code);
}

QString TagTableModel::WriteText(const WriteStatus& write) const {
  switch (write.state) {
    case WriteState::kNone:
      return QString();
    case WriteState::kPending:
      return tr("pending");
    case WriteState::kDone:
      return tr("done");
    case WriteState::kGivenUp:
      return tr("given up: %1").arg(FailureText(write.code, QString()));
    case WriteState::kRefused:
      return tr("refused: %1").arg(write.reason);
    case WriteState::kSent:
      return tr("sent (broadcast)");
    case WriteState::kUnconfirmed:
      return tr("unconfirmed: %1").arg(write.reason);
    case WriteState::kSuperseded:
      return tr("superseded: %1").arg(write.reason);
  }
  return QString();
}

QVariant TagTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const Row& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kName:
        return row.info.name;
      case kAddress:
        return row.info.address;
      case kValue:
        // Never read (given up before its first value included): no number to show.
        if (row.value.text.isEmpty()) return QStringLiteral("-");
        return row.info.unit.isEmpty() ? row.value.text : row.value.text + ' ' + row.info.unit;
      case kQuality:
        return QualityText(row.value);
      case kLastGood:
        return row.value.lastGood.isValid()
                   ? row.value.lastGood.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                   : QString();
      case kWrite:
        return WriteText(row.write);
    }
  }
  if (role == Qt::EditRole && index.column() == kValue) return row.value.text;
  if (role == Qt::ToolTipRole && index.column() == kName) return row.info.description;
  // A stale value keeps its place in the table; the tooltip says why its last read failed.
  if (role == Qt::ToolTipRole && index.column() == kQuality &&
      row.value.quality == Quality::kStale) {
    return tr("last read failed: %1").arg(FailureText(row.value.code, row.value.exception));
  }
  if (role == Qt::TextAlignmentRole && index.column() == kValue) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role == kCellStateRole && index.column() == kQuality) {
    return static_cast<int>(QualityState(row.value.quality));
  }
  if (role == kCellStateRole && index.column() == kWrite && WriteFailed(row.write)) {
    return static_cast<int>(CellState::kFailed);
  }
  return QVariant();
}

QVariant TagTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return tr(kHeaders[section]);
}

Qt::ItemFlags TagTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kValue &&
      rows_[static_cast<size_t>(index.row())].info.writable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

bool TagTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (port_ == nullptr || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  QString reason;
  if (!port_->Write(index.row(), value.toString().trimmed(), &reason)) {
    lastRefusal_ = rows_[static_cast<size_t>(index.row())].info.name + ": " + reason;
    emit WriteRefused(lastRefusal_);
    return false;
  }
  Row& row = rows_[static_cast<size_t>(index.row())];
  row.write = port_->WriteOutcome(index.row());
  emit dataChanged(this->index(index.row(), kValue), this->index(index.row(), kWrite));
  return true;
}

}  // namespace rk27panel
