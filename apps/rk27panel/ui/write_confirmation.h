// The question before a write is queued: the tag, its value now, the value the PLC gets and the
// values the tag takes, all in engineering units. Cancel is the default.
#ifndef RK27PANEL_UI_WRITE_CONFIRMATION_H
#define RK27PANEL_UI_WRITE_CONFIRMATION_H

#include <QMessageBox>

#include "rk27panel/model/tag_table_model.h"

namespace rk27panel {

// Opens the question window-modal (it deletes itself when closed) and queues the write through
// `table` when the operator chooses Write.
void ConfirmWrite(const WriteProposal& proposal, TagTableModel* table, QWidget* parent);

}  // namespace rk27panel

#endif
