/*
 * Turns the state and alarm mark a model gives for a cell into text colour, font and background,
 * as a proxy that passes the other roles through. The shades are picked at each request from the
 * application's current palette, so no colour is cached here. An invalid colour means that there
 * is none to apply.
 */
#include "rk27panel/ui/state_colours.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace rk27panel {

namespace {

// Lightness from which a background counts as light (QColor's scale, 0 to 255).
constexpr int kLightBackground = 128;

// The colours on a light background; a dark one takes lighter shades of the same hues.
QColor LightThemeColour(CellState state) {
  // kPlain, or a number outside the enum that the cast in data lets through, ends at the invalid
  // colour below.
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

QColor DarkThemeColour(CellState state) {
  switch (state) {
    case CellState::kGood:
    case CellState::kIncoming:
      return QColor(0x6f, 0xd0, 0x8c);
    case CellState::kStale:
      return QColor(0xf0, 0xb4, 0x4c);
    case CellState::kFailed:
      return QColor(0xff, 0x7b, 0x72);
    case CellState::kIdle:
      return QColor(0xa8, 0xa8, 0xa8);
    case CellState::kOutgoing:
      return QColor(0x79, 0xb8, 0xff);
    case CellState::kDimmed:
      return QColor(0x80, 0x80, 0x80);
    case CellState::kPlain:
      break;
  }
  return QColor();
}

// Tints of red: the base's own lightness, far from the text's; the acknowledged one close to the
// base.
QColor AlarmBackground(AlarmMark mark, bool dark) {
  switch (mark) {
    case AlarmMark::kRaised:
      return dark ? QColor(0x6e, 0x24, 0x24) : QColor(0xf6, 0xc4, 0xc4);
    case AlarmMark::kAcknowledged:
      return dark ? QColor(0x3e, 0x26, 0x26) : QColor(0xfb, 0xe8, 0xe8);
    case AlarmMark::kNone:
      break;
  }
  return QColor();
}

bool DarkPalette() {
  // White has lightness 255 and counts as light; a base of 30, 30, 30 has 30 and counts as dark.
  // Exactly 128 is light.
  return QGuiApplication::palette().color(QPalette::Base).lightness() < kLightBackground;
}

}  // namespace

QColor StateColour(CellState state) {
  return DarkPalette() ? DarkThemeColour(state) : LightThemeColour(state);
}

QColor AlarmBackground(AlarmMark mark) {
  return AlarmBackground(mark, DarkPalette());
}

StateColours::StateColours(QAbstractItemModel* source, QObject* parent)
    : QIdentityProxyModel(parent) {
  setSourceModel(source);
}

QVariant StateColours::data(const QModelIndex& index, int role) const {
  if (role == Qt::BackgroundRole) {
    const QVariant mark = QIdentityProxyModel::data(index, kAlarmMarkRole);
    const QColor colour = AlarmBackground(static_cast<AlarmMark>(mark.toInt()));
    // Without an alarm colour the source's own background shows through.
    return colour.isValid() ? QVariant(QBrush(colour)) : QIdentityProxyModel::data(index, role);
  }
  if (role != Qt::ForegroundRole && role != Qt::FontRole) {
    return QIdentityProxyModel::data(index, role);
  }
  const QVariant state = QIdentityProxyModel::data(index, kCellStateRole);
  // Here the source is not asked: a cell without a state gets the view's default colour and font,
  // even if the source has its own.
  if (!state.isValid()) return QVariant();
  const auto cell = static_cast<CellState>(state.toInt());
  if (role == Qt::FontRole) {
    if (cell != CellState::kDimmed) return QVariant();
    // Only the italic attribute is set, so family and size still come from the view's font when
    // the delegate resolves the two.
    QFont italic;
    italic.setItalic(true);
    return italic;
  }
  const QColor colour = StateColour(cell);
  return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
}

}  // namespace rk27panel
