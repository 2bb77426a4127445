// Adds a tag by hand: address with type, name, scale, offset, unit and whether it may be written
// (offered for an address that takes writes).
#ifndef RK27PANEL_UI_TAG_DIALOG_H
#define RK27PANEL_UI_TAG_DIALOG_H

#include <QDialog>

#include "rk27panel/model/session_port.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;

namespace rk27panel {

class TagDialog : public QDialog {
  Q_OBJECT

 public:
  // The tag's group starts as `group`: the one the table shows.
  explicit TagDialog(const QString& group, QWidget* parent = nullptr);

  TagSpec Tag() const;

 private:
  QLineEdit* address_;
  QLineEdit* name_;
  QLineEdit* group_;
  QDoubleSpinBox* scale_;
  QDoubleSpinBox* offset_;
  QLineEdit* unit_;
  QCheckBox* writable_;
};

}  // namespace rk27panel

#endif
