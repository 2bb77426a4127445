// How a cell reads at a glance, for the view to colour: the models stay free of widgets and
// paint, and one place in the view decides the colours.
#ifndef RK27PANEL_MODEL_CELL_STATE_H
#define RK27PANEL_MODEL_CELL_STATE_H

#include <Qt>

namespace rk27panel {

enum class CellState {
  kPlain,
  kGood,
  kStale,
  kFailed,
  kIdle,
  kOutgoing,
  kIncoming,
  kDimmed  // a value that may no longer be the PLC's
};

// How an alarm marks the row of its tag: loud while unacknowledged, quieter once acknowledged,
// not at all once its condition has gone.
enum class AlarmMark { kNone, kRaised, kAcknowledged };

// The item role under which the models give a cell's CellState (as an int).
constexpr int kCellStateRole = Qt::UserRole + 1;
// The item role under which a row gives its AlarmMark (as an int).
constexpr int kAlarmMarkRole = Qt::UserRole + 2;

}  // namespace rk27panel

#endif
