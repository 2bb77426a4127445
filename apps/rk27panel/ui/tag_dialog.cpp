/*
 * Builds the form for entering one tag by hand and turns its fields into a TagSpec. The
 * constructor creates the fields and ties both the Add button and the write check box to the
 * address, so each edit of the address sets the state of the two again. Accepting and rejecting go
 * straight to QDialog; the entry itself is read from the fields when Tag() is called.
 */
#include "rk27panel/ui/tag_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "rk27panel/model/tag_specs.h"

namespace rk27panel {
namespace {

constexpr double kScaleLimit = 1e9;
constexpr int kScaleDecimals = 6;

QDoubleSpinBox* Number(double value) {
  auto* spin = new QDoubleSpinBox;
  // Range and decimals are set before the value: the spin box would otherwise clamp it to its
  // default 0 to 99.99 and round it to two decimals.
  spin->setRange(-kScaleLimit, kScaleLimit);
  spin->setDecimals(kScaleDecimals);
  spin->setValue(value);
  return spin;
}

}  // namespace

TagDialog::TagDialog(const QString& group, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Add tag"));
  const TagSpec defaults;
  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("address"));
  address_->setPlaceholderText(tr("D200@f32, 2/D100:4@s16, M0:8, CV200"));
  name_ = new QLineEdit;
  name_->setPlaceholderText(tr("the address when empty"));
  group_ = new QLineEdit(group);
  group_->setPlaceholderText(tr("none"));
  scale_ = Number(defaults.scale);
  offset_ = Number(defaults.offset);
  unit_ = new QLineEdit;
  writable_ = new QCheckBox(tr("may be written"));
  writable_->setObjectName(QStringLiteral("writable"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(tr("Add"));
  // The address starts empty and textChanged is not emitted until it changes, so the first state
  // is set by hand.
  ok->setEnabled(false);
  connect(address_, &QLineEdit::textChanged, ok,
          [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
  // Offered only for an address that takes writes.
  connect(address_, &QLineEdit::textChanged, writable_, [this](const QString& text) {
    const bool takes = AddressTakesWrites(text);
    writable_->setEnabled(takes);
    // Disabling a check box leaves its tick in place, and Tag() reads only the tick, so one set
    // for an earlier address is cleared here.
    if (!takes) writable_->setChecked(false);
    writable_->setToolTip(
        takes ? QString()
              : tr("Only a single value outside the X inputs can be written; add a tag for "
                   "each value to write."));
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The fields were made without a parent; adding them to this layout makes them children of the
  // dialog, which then deletes them.
  auto* form = new QFormLayout(this);
  form->addRow(tr("Address"), address_);
  form->addRow(tr("Name"), name_);
  form->addRow(tr("Group"), group_);
  form->addRow(tr("Scale"), scale_);
  form->addRow(tr("Offset"), offset_);
  form->addRow(tr("Unit"), unit_);
  form->addRow(QString(), writable_);
  form->addRow(buttons);
}

TagSpec TagDialog::Tag() const {
  TagSpec tag;
  tag.address = address_->text().trimmed();
  // With the address " D200 " and a blank name, both address and name become "D200".
  tag.name = name_->text().trimmed().isEmpty() ? tag.address : name_->text().trimmed();
  tag.scale = scale_->value();
  tag.offset = offset_->value();
  tag.unit = unit_->text().trimmed();
  tag.writable = writable_->isChecked();
  tag.group = group_->text().trimmed();
  return tag;
}

}  // namespace rk27panel
