// A red band above the tags while the line is down, saying since when and why; hidden while the
// line works.
#ifndef RK27PANEL_UI_LINE_BANNER_H
#define RK27PANEL_UI_LINE_BANNER_H

#include <QLabel>

#include "rk27panel/model/line_watch.h"

namespace rk27panel {

class LineBanner : public QLabel {
  Q_OBJECT

 public:
  explicit LineBanner(const LineWatch* line, QWidget* parent = nullptr);

 private:
  void Follow();

  const LineWatch* line_;
};

}  // namespace rk27panel

#endif
