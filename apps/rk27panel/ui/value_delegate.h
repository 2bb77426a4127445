// Edits a tag's value in the table: the editor keeps what the operator types while refreshes
// change the cell under it, and committing asks for a write only when the text was changed.
#ifndef RK27PANEL_UI_VALUE_DELEGATE_H
#define RK27PANEL_UI_VALUE_DELEGATE_H

#include "rk27panel/ui/full_text_delegate.h"

namespace rk27panel {

class ValueDelegate : public FullTextDelegate {
  Q_OBJECT

 public:
  using FullTextDelegate::FullTextDelegate;

  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  // Writes nothing into the model: the write goes through the operator's confirmation.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 signals:
  // `row` is the tag table's, whatever proxies the view shows it through.
  void WriteAsked(int row, const QString& typed) const;
};

}  // namespace rk27panel

#endif
