// Colours the cells of any panel model by the CellState it gives: green for good values and
// replies, amber for stale, red for failures, blue for frames and writes sent, grey for no value
// yet, and light grey italics for a value that may no longer be the PLC's; and the rows by the
// AlarmMark they give: a red background while an alarm is unacknowledged, a faint one after.
#ifndef RK27PANEL_UI_STATE_COLOURS_H
#define RK27PANEL_UI_STATE_COLOURS_H

#include <QColor>
#include <QIdentityProxyModel>

#include "rk27panel/model/cell_state.h"

namespace rk27panel {

// The colour of a state's text, readable on the application palette's base (light or dark);
// invalid for kPlain.
QColor StateColour(CellState state);
// The background of a row an alarm marks, under the palette's text (light or dark); invalid for
// kNone.
QColor AlarmBackground(AlarmMark mark);

class StateColours : public QIdentityProxyModel {
  Q_OBJECT

 public:
  explicit StateColours(QAbstractItemModel* source, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace rk27panel

#endif
