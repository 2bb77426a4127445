#include "rk27panel/ui/state_colours.h"

#include <QBrush>
#include <QFont>

namespace rk27panel {

QColor StateColour(CellState state) {
  switch (state) {
    case CellState::kGood:
    case CellState::kIncoming:
      return QColor(0x1b, 0x7f, 0x3b);
    case CellState::kStale:
      return QColor(0xb3, 0x6b, 0x00);
    case CellState::kFailed:
      return QColor(0xb0, 0x1c, 0x1c);
    case CellState::kIdle:
      return QColor(0x70, 0x70, 0x70);
    case CellState::kOutgoing:
      return QColor(0x1f, 0x4e, 0x9c);
    case CellState::kDimmed:
      return QColor(0x9a, 0x9a, 0x9a);
    case CellState::kPlain:
      break;
  }
  return QColor();
}

StateColours::StateColours(QAbstractItemModel* source, QObject* parent)
    : QIdentityProxyModel(parent) {
  setSourceModel(source);
}

QVariant StateColours::data(const QModelIndex& index, int role) const {
  if (role != Qt::ForegroundRole && role != Qt::FontRole) {
    return QIdentityProxyModel::data(index, role);
  }
  const QVariant state = QIdentityProxyModel::data(index, kCellStateRole);
  if (!state.isValid()) return QVariant();
  const auto cell = static_cast<CellState>(state.toInt());
  if (role == Qt::FontRole) {
    if (cell != CellState::kDimmed) return QVariant();
    QFont italic;
    italic.setItalic(true);
    return italic;
  }
  const QColor colour = StateColour(cell);
  return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
}

}  // namespace rk27panel
