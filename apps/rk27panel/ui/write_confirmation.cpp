/*
 * Asks the operator to confirm a proposed write and hands it to the table on consent. The box
 * opens without blocking, so the function returns before the answer, and the handler keeps its own
 * copy of the proposal.
 */
#include "rk27panel/ui/write_confirmation.h"

#include <QPushButton>

namespace rk27panel {

void ConfirmWrite(const WriteProposal& proposal, TagTableModel* table, QWidget* parent) {
  auto* box = new QMessageBox(QMessageBox::Question, QMessageBox::tr("Write %1").arg(proposal.tag),
                              QMessageBox::tr("Write %1?").arg(proposal.tag),
                              QMessageBox::Ok | QMessageBox::Cancel, parent);
  box->setInformativeText(QMessageBox::tr("Now: %1\nNew: %2\nRange: %3")
                              .arg(proposal.current, proposal.value, proposal.range));
  box->button(QMessageBox::Ok)->setText(QMessageBox::tr("Write"));
  box->setDefaultButton(QMessageBox::Cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // With the table as context, the handler is disconnected if the table is destroyed first.
  QObject::connect(box, &QMessageBox::finished, table, [box, table, proposal] {
    if (box->clickedButton() == box->button(QMessageBox::Ok)) table->Write(proposal);
  });
  box->open();
}

}  // namespace rk27panel
