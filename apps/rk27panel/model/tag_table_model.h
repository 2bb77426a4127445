// The tags table: name, address, value with unit, quality, time of the last good read and the
// state of the last write. The view edits a writable tag's value to queue a write.
#ifndef RK27PANEL_MODEL_TAG_TABLE_MODEL_H
#define RK27PANEL_MODEL_TAG_TABLE_MODEL_H

#include <QAbstractTableModel>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel {

class TagTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kAddress, kValue, kQuality, kLastGood, kWrite, kColumnCount };

  explicit TagTableModel(QObject* parent = nullptr);

  // Takes the tags of `port` (null: none); the model reads values from it on Refresh.
  void Attach(SessionPort* port);
  // Reads every tag's value and write state once, and signals the cells that changed.
  void Refresh();

  const TagValue& ValueAt(int row) const { return rows_[static_cast<size_t>(row)].value; }
  const TagInfo& InfoAt(int row) const { return rows_[static_cast<size_t>(row)].info; }
  // Why the last edit was refused, for the status bar.
  const QString& LastRefusal() const { return lastRefusal_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  void WriteRefused(const QString& reason);

 private:
  struct Row {
    TagInfo info;
    TagValue value;
    WriteStatus write;
  };

  QString QualityText(const TagValue& value) const;
  // "no reply (41)", or the Modbus exception the failed exchange named.
  QString FailureText(int code, const QString& exception) const;
  QString WriteText(const WriteStatus& write) const;

  SessionPort* port_ = nullptr;
  std::vector<Row> rows_;
  QString lastRefusal_;
};

}  // namespace rk27panel

#endif
