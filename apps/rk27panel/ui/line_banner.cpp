/*
 * Paints the label in the failed state's colours once and then lets the watch's Changed signal
 * drive both its visibility and its text through Follow. The watch is only borrowed, so it must
 * outlive the banner.
 */
#include "rk27panel/ui/line_banner.h"

#include "rk27panel/model/cell_state.h"
#include "rk27panel/ui/state_colours.h"

namespace rk27panel {
namespace {

constexpr int kMarginPixels = 6;

}  // namespace

LineBanner::LineBanner(const LineWatch* line, QWidget* parent) : QLabel(parent), line_(line) {
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, StateColour(CellState::kFailed));
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setMargin(kMarginPixels);
  setWordWrap(true);
  connect(line_, &LineWatch::Changed, this, &LineBanner::Follow);
  // Taken once by hand, since the signal tells nothing of the state the line is already in.
  Follow();
}

void LineBanner::Follow() {
  setVisible(line_->Down());
  if (!line_->Down()) return;
  setText(tr("Line down since %1: %2. The values below are the last ones read.")
              .arg(line_->DownSince().toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                   line_->Error()));
}

}  // namespace rk27panel
