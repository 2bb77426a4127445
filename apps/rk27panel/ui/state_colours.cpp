#include "rk27panel/ui/state_colours.h"

#include <QBrush>
#include <QColor>

#include "rk27panel/model/cell_state.h"

namespace rk27panel {
namespace {

QVariant Colour(CellState state) {
  switch (state) {
    case CellState::kGood:
    case CellState::kIncoming:
      return QBrush(QColor(0x1b, 0x7f, 0x3b));
    case CellState::kStale:
      return QBrush(QColor(0xb3, 0x6b, 0x00));
    case CellState::kFailed:
      return QBrush(QColor(0xb0, 0x1c, 0x1c));
    case CellState::kIdle:
      return QBrush(QColor(0x70, 0x70, 0x70));
    case CellState::kOutgoing:
      return QBrush(QColor(0x1f, 0x4e, 0x9c));
    case CellState::kPlain:
      break;
  }
  return QVariant();
}

}  // namespace

StateColours::StateColours(QAbstractItemModel* source, QObject* parent)
    : QIdentityProxyModel(parent) {
  setSourceModel(source);
}

QVariant StateColours::data(const QModelIndex& index, int role) const {
  if (role != Qt::ForegroundRole) return QIdentityProxyModel::data(index, role);
  const QVariant state = QIdentityProxyModel::data(index, kCellStateRole);
  return state.isValid() ? Colour(static_cast<CellState>(state.toInt())) : QVariant();
}

}  // namespace rk27panel
