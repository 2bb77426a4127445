// The tags table: name, address, value with unit (in the format chosen for the tag), quality,
// time of the last good read and the state of the last write. A value the host is not sure the PLC
// holds now is dimmed and its quality says for how long; a write is proposed, confirmed by the
// operator, then queued.
#ifndef RK27PANEL_MODEL_TAG_TABLE_MODEL_H
#define RK27PANEL_MODEL_TAG_TABLE_MODEL_H

#include <QAbstractTableModel>
#include <QDateTime>
#include <QLocale>
#include <map>
#include <vector>

#include "rk27panel/model/display_format.h"
#include "rk27panel/model/session_port.h"

namespace rk27panel {

// A checked write as the operator confirms it; every text with its unit.
struct WriteProposal {
  int row = -1;
  QString tag;
  QString current;  // the value shown now and, when it is not good, its quality
  QString value;    // the value the PLC gets
  QString range;    // the values the tag takes
  WriteCheck check;
};

// A value typed in the locale's number form ("2,5" in de_DE) in the plain form the tags take
// ("2.5"); any other text as typed, trimmed.
QString LocaleNumberAsTyped(const QString& typed, const QLocale& locale);

class TagTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kAddress, kValue, kQuality, kLastGood, kWrite, kColumnCount };

  explicit TagTableModel(QObject* parent = nullptr);

  // Takes the tags of `port` (null: none); the model reads values from it on Refresh.
  void Attach(SessionPort* port);
  // Reads every tag's value and write state once, takes the ages of the values that are not
  // good at `now`, and signals the rows that changed.
  void Refresh(const QDateTime& now);

  const TagValue& ValueAt(int row) const { return rows_[static_cast<size_t>(row)].value; }
  const TagInfo& InfoAt(int row) const { return rows_[static_cast<size_t>(row)].info; }

  // How the tag of `row` is shown and typed; kept by the tag's name while the tags change. False
  // when the tag does not take the format.
  bool SetFormat(int row, const DisplayFormat& format);
  DisplayFormat FormatAt(int row) const;

  // Checks `typed` for the tag of `row` and describes the write; false when refused (the
  // Write column and WriteRefused say why). Queues nothing.
  bool ProposeWrite(int row, const QString& typed, WriteProposal* proposal);
  // Queues a confirmed write; false when the session refuses it, as above.
  bool Write(const WriteProposal& proposal);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // "<tag>: <reason>" (the reason alone when it names the tag), for the status bar.
  void WriteRefused(const QString& message);

 private:
  struct Row {
    TagInfo info;
    TagValue value;
    WriteStatus write;
    QString refusal;  // why the last write asked was refused, until one is queued
    QString age;      // of a value that is not good: "12 s"
  };

  QVariant Display(const Row& row, int column) const;
  QVariant State(const Row& row, int column) const;
  QString QualityText(const Row& row) const;
  // "no reply (41)", or the Modbus exception the failed exchange named.
  QString FailureText(int code, const QString& exception) const;
  QString WriteText(const Row& row) const;
  QString WithUnit(const Row& row, const QString& text) const;
  DisplayFormat FormatOf(const Row& row) const;
  // The value in the tag's format, without the unit.
  QString ValueText(const Row& row) const;
  void Refuse(int row, const QString& reason);
  void RowChanged(int row);

  SessionPort* port_ = nullptr;
  std::vector<Row> rows_;
  std::map<QString, DisplayFormat> formats_;  // by tag name; the tag's own notation when absent
};

}  // namespace rk27panel

#endif
