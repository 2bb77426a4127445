// The panel is laid out in logical pixels, so that a high-density screen shows as many rows as
// any other; set before the application is made.
#ifndef RK27PANEL_UI_LOGICAL_PIXELS_H
#define RK27PANEL_UI_LOGICAL_PIXELS_H

#include <QApplication>

namespace rk27panel {

inline void UseLogicalPixels() {
  QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

}  // namespace rk27panel

#endif
