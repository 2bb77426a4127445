/*
 * Keeps one Row per tag of the attached session port and turns it into the texts, states and
 * tooltips of the table's cells. Attach builds the rows without values; each Refresh then polls
 * the port and signals what changed. A row's index is also the tag number given to the port, so
 * rows_ must keep the order of the port's Tags(). A write takes two calls: ProposeWrite checks the
 * typed text and fills a WriteProposal, and Write queues it once confirmed; a refusal in either
 * goes through Refuse. Display formats are held apart from the rows, by tag name, and so survive
 * an Attach.
 */
#include "rk27panel/model/tag_table_model.h"

#include <algorithm>

#include "rk27panel/model/cell_state.h"
#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

// The order is that of TagTableModel::Column, as headerData indexes the array by section. The
// macro only marks the texts for translation; tr() looks them up later, under the same context
// name.
const char* const kHeaders[TagTableModel::kColumnCount] = {
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Name"),
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Address"),
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Value"),
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Quality"),
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Last good read"),
    QT_TRANSLATE_NOOP("rk27panel::TagTableModel", "Write")};

constexpr qint64 kMillisecondsPerSecond = 1000;
constexpr qint64 kSecondsPerMinute = 60;
constexpr qint64 kSecondsPerHour = 3600;

// How long ago `since` was, in the largest whole unit: "12 s", "4 min", "2 h".
QString AgeText(const QDateTime& since, const QDateTime& now) {
  // A `since` later than `now`, as after the clock is set back, counts as 0 s. The divisions round
  // down: 59 s stays "59 s", 119 s gives "1 min" and 7300 s gives "2 h".
  const qint64 seconds = std::max<qint64>(0, since.msecsTo(now) / kMillisecondsPerSecond);
  if (seconds < kSecondsPerMinute) return Tr("%1 s").arg(seconds);
  if (seconds < kSecondsPerHour) return Tr("%1 min").arg(seconds / kSecondsPerMinute);
  return Tr("%1 h").arg(seconds / kSecondsPerHour);
}

// The host's name of a doubt, in the panel's language.
QString DoubtName(Quality quality) {
  if (quality == Quality::kStale) return Tr("stale");
  if (quality == Quality::kUncertain) return Tr("uncertain");
  return FromStd(rk27host::QualityName(quality));
}

// A write under way comes before the quality, so even a good value is marked stale until the write
// is settled.
CellState QualityState(const TagValue& value) {
  if (!value.writing.isEmpty()) return CellState::kStale;
  switch (value.quality) {
    case Quality::kGood:
      return CellState::kGood;
    case Quality::kGivenUp:
      return CellState::kFailed;
    case Quality::kNoValue:
      return CellState::kIdle;
    default:  // stale, and any other doubt about the value
      return CellState::kStale;
  }
}

// Not written, or not known to be: an unconfirmed write may have landed or not.
bool WriteFailed(const WriteStatus& write, const QString& refusal) {
  return !refusal.isEmpty() || write.state == WriteState::kGivenUp ||
         write.state == WriteState::kRefused || write.state == WriteState::kUnconfirmed;
}

// Refresh neither stores nor signals a value that compares equal here, so a field left out of the
// comparison could change without the table showing it.
bool SameValue(const TagValue& a, const TagValue& b) {
  return a.quality == b.quality && a.text == b.text && a.values == b.values && a.code == b.code &&
         a.exception == b.exception && a.cause == b.cause && a.lastGood == b.lastGood &&
         a.writing == b.writing;
}

bool SameWrite(const WriteStatus& a, const WriteStatus& b) {
  return a.state == b.state && a.code == b.code && a.reason == b.reason;
}

}  // namespace

TagTableModel::TagTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Everything a row gathered, its refusal included, goes with the old rows. The swap stays inside
// the model reset, so views drop their indexes before rows_ changes; a null port leaves the table
// empty.
void TagTableModel::Attach(SessionPort* port) {
  beginResetModel();
  port_ = port;
  rows_.clear();
  if (port_ != nullptr) {
    for (const TagInfo& info : port_->Tags()) rows_.push_back(Row{info, {}, {}, {}, {}});
  }
  endResetModel();
}

void TagTableModel::Refresh(const QDateTime& now) {
  if (port_ == nullptr) return;
  // The changed rows are signalled as one span: changes in rows 3 and 7 give a single dataChanged
  // over 3 to 7, the unchanged rows between included. -1 means no change, and then nothing is
  // emitted.
  int first = -1;
  int last = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const int tag = static_cast<int>(i);
    TagValue value = port_->Value(tag);
    WriteStatus write = row.info.writable ? port_->WriteOutcome(tag) : WriteStatus{};
    // The age is kept as text, so a row counts as changed only when the text does: each second
    // during the first minute, then once a minute, then once an hour. A good value, or one never
    // read, has no age and does not change with time alone.
    QString age =
        ShownGood(value) || !value.lastGood.isValid() ? QString() : AgeText(value.lastGood, now);
    if (SameValue(value, row.value) && SameWrite(write, row.write) && age == row.age) continue;
    row.value = std::move(value);
    row.write = std::move(write);
    row.age = std::move(age);
    if (first < 0) first = tag;
    last = tag;
  }
  if (first >= 0) emit dataChanged(index(first, kValue), index(last, kWrite));
}

QString LocaleNumberAsTyped(const QString& typed, const QLocale& locale) {
  const QString text = typed.trimmed();
  // Only a number written with the locale's own decimal sign is the locale's: elsewhere the
  // plain form ("2.5", "0x1F", "ON") is meant, and a group sign is never guessed at.
  if (locale.decimalPoint() == QLatin1Char('.') || !text.contains(locale.decimalPoint())) {
    return text;
  }
  // With group signs rejected, "2,5" in de_DE becomes "2.5", while "1.234,5" fails to parse and is
  // returned as typed, for the write check to judge. The shortest form that reads back to the same
  // double adds no stray digits.
  QLocale strict = locale;
  strict.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = strict.toDouble(text, &ok);
  return ok ? QString::number(value, 'g', QLocale::FloatingPointShortest) : text;
}

// A missing port or a row out of range returns false without a message, as there is no row to put
// one on; the other failures go through Refuse. `proposal` is filled only on success.
bool TagTableModel::ProposeWrite(int row, const QString& typed, WriteProposal* proposal) {
  if (port_ == nullptr || row < 0 || row >= rowCount()) return false;
  const Row& r = rows_[static_cast<size_t>(row)];
  if (!r.info.writable) {
    Refuse(row, tr("not writable"));
    return false;
  }
  WriteCheck check;
  QString reason;
  // The text is read in the tag's display format, the same one data() offers for editing, before
  // the session checks it.
  if (!port_->CheckWrite(row, TypedValue(r.info, FormatOf(r), typed), &check, &reason)) {
    Refuse(row, reason);
    return false;
  }
  QString current = r.value.text.isEmpty() ? tr("no value") : WithUnit(r, ValueText(r));
  // A value in doubt is shown to the operator with its quality, such as "20.5 bar (stale, 12 s)".
  if (!ShownGood(r.value)) current += QStringLiteral(" (%1)").arg(QualityText(r));
  *proposal = WriteProposal{
      row, r.info.name, current, WithUnit(r, check.value), WithUnit(r, check.range), check};
  return true;
}

bool TagTableModel::Write(const WriteProposal& proposal) {
  // The table may have been attached to another session while the operator was asked.
  if (port_ == nullptr || proposal.row < 0 || proposal.row >= rowCount() ||
      rows_[static_cast<size_t>(proposal.row)].info.name != proposal.tag) {
    return false;
  }
  QString reason;
  // The session decides again here, on the check made when the write was proposed, and can still
  // refuse.
  if (!port_->Write(proposal.row, proposal.check, &reason)) {
    Refuse(proposal.row, reason);
    return false;
  }
  Row& row = rows_[static_cast<size_t>(proposal.row)];
  // WriteText puts a refusal before the write's state, so an old one left here would hide the new
  // write.
  row.refusal.clear();
  // Read back at once, so the row shows the queued write without waiting for the next Refresh.
  row.value = port_->Value(proposal.row);
  row.write = port_->WriteOutcome(proposal.row);
  RowChanged(proposal.row);
  return true;
}

bool TagTableModel::SetFormat(int row, const DisplayFormat& format) {
  if (row < 0 || row >= rowCount()) return false;
  const Row& r = rows_[static_cast<size_t>(row)];
  if (!Takes(r.info, format)) return false;
  // The default format is stored as no entry, which FormatOf reads back as the default; formats_
  // thus holds only the tags that differ from it.
  if (format == DisplayFormat{}) {
    formats_.erase(r.info.name);
  } else {
    formats_[r.info.name] = format;
  }
  emit dataChanged(index(row, kValue), index(row, kValue));
  return true;
}

DisplayFormat TagTableModel::FormatAt(int row) const {
  return FormatOf(rows_[static_cast<size_t>(row)]);
}

DisplayFormat TagTableModel::FormatOf(const Row& row) const {
  const auto it = formats_.find(row.info.name);
  return it != formats_.end() ? it->second : DisplayFormat{};
}

QString TagTableModel::ValueText(const Row& row) const {
  return FormattedValue(row.info, row.value, FormatOf(row));
}

// The refusal stays on the row through later refreshes, until Write queues a write or Attach
// rebuilds the rows. Refresh does not compare it, so the change has to be signalled here.
void TagTableModel::Refuse(int row, const QString& reason) {
  Row& r = rows_[static_cast<size_t>(row)];
  r.refusal = reason;
  RowChanged(row);
  emit WriteRefused(AboutTag(r.info.name, reason));
}

// Covers Value to Write, which relies on the column order; name and address change only with a
// model reset.
void TagTableModel::RowChanged(int row) {
  emit dataChanged(index(row, kValue), index(row, kWrite));
}

int TagTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TagTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString TagTableModel::WithUnit(const Row& row, const QString& text) const {
  return row.info.unit.isEmpty() ? text : text + ' ' + row.info.unit;
}

// A pending write hides the quality of the last read. "given up" carries the failure's cause, and
// a doubt carries the value's age when there is one: "stale, 12 s".
QString TagTableModel::QualityText(const Row& row) const {
  if (!row.value.writing.isEmpty()) return tr("write pending");
  switch (row.value.quality) {
    case Quality::kNoValue:
      return tr("no value yet");
    case Quality::kGood:
      return tr("good");
    case Quality::kGivenUp:
      return tr("given up: %1").arg(FailureText(row.value.code, row.value.exception));
    default: {  // stale, and any other doubt: named as the host names it, with the value's age
      const QString name = DoubtName(row.value.quality);
      return row.age.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, row.age);
    }
  }
}

// An exception text is more exact than the code's general meaning and is taken first. The code
// follows in brackets in both cases.
QString TagTableModel::FailureText(int code, const QString& exception) const {
  const QString cause = !exception.isEmpty() ? exception
                        : port_ != nullptr   ? port_->Meaning(code)
                                             : QString();
  return QStringLiteral("%1 (%2)").arg(cause).arg(code);
}

// A refused request never reached the queue, so write.state still tells of the write before it;
// the refusal is therefore shown first.
QString TagTableModel::WriteText(const Row& row) const {
  if (!row.refusal.isEmpty()) return tr("refused: %1").arg(row.refusal);
  switch (row.write.state) {
    case WriteState::kNone:
      return QString();
    case WriteState::kPending:
      return row.value.writing.isEmpty() ? tr("pending")
                                         : tr("pending: %1").arg(WithUnit(row, row.value.writing));
    case WriteState::kDone:
      return tr("done");
    case WriteState::kGivenUp:
      return tr("given up: %1").arg(FailureText(row.write.code, QString()));
    case WriteState::kRefused:
      return tr("refused: %1").arg(row.write.reason);
    case WriteState::kSent:
      return tr("sent (broadcast)");
    case WriteState::kUnconfirmed:
      return tr("unconfirmed: %1").arg(row.write.reason);
    case WriteState::kSuperseded:
      return tr("superseded: %1").arg(row.write.reason);
  }
  return QString();
}

QVariant TagTableModel::Display(const Row& row, int column) const {
  switch (column) {
    case kName:
      return row.info.name;
    case kAddress:
      return row.info.address;
    case kValue:
      // Never read (given up before its first value included): no number to show.
      return row.value.text.isEmpty() ? QStringLiteral("-") : WithUnit(row, ValueText(row));
    case kQuality:
      return QualityText(row);
    case kLastGood:
      return row.value.lastGood.isValid()
                 ? row.value.lastGood.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                 : QString();
    case kWrite:
      return WriteText(row);
  }
  return QVariant();
}

// Value and time are dimmed together, but only when there is a value: the "-" of a tag never read
// keeps its normal look. Columns without a state return an empty QVariant.
QVariant TagTableModel::State(const Row& row, int column) const {
  switch (column) {
    case kValue:
    case kLastGood:
      if (!row.value.text.isEmpty() && !ShownGood(row.value)) {
        return static_cast<int>(CellState::kDimmed);
      }
      return QVariant();
    case kQuality:
      return static_cast<int>(QualityState(row.value));
    case kWrite:
      // Failure is tested before pending, so a refusal shows as failed even while an earlier write
      // is still under way.
      if (WriteFailed(row.write, row.refusal)) return static_cast<int>(CellState::kFailed);
      if (row.write.state == WriteState::kPending) return static_cast<int>(CellState::kOutgoing);
      return QVariant();
  }
  return QVariant();
}

QVariant TagTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return Display(row, index.column());
    case Qt::EditRole:
      // In the form it is shown in, which is the form it is read back in.
      return index.column() == kValue ? QVariant(ValueText(row)) : QVariant();
    case kCellStateRole:
      return State(row, index.column());
    case Qt::TextAlignmentRole:
      return index.column() == kValue ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ToolTipRole:
      if (index.column() == kName) return row.info.description;
      if (index.column() != kQuality || row.value.quality == Quality::kGood) return QVariant();
      // Why the value is not good, as the session says; else why the last read failed.
      if (!row.value.cause.isEmpty()) return row.value.cause;
      // Without a value there was no good read to contrast with the failure, so the tag gets no
      // tooltip here.
      if (!row.value.text.isEmpty()) {
        return tr("last read failed: %1").arg(FailureText(row.value.code, row.value.exception));
      }
      return QVariant();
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

// Only the value cell of a writable tag can be edited; this agrees with ProposeWrite, which
// refuses the others.
Qt::ItemFlags TagTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kValue &&
      rows_[static_cast<size_t>(index.row())].info.writable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

}  // namespace rk27panel
