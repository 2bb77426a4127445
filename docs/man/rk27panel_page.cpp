// rk27panel.1 from the panel's command line, without a display.
#include "man_options.h"
#include "rk27panel/model/panel_options.h"

int main(int argc, char** argv) {
  return rk27man::WritePage(argc, argv, rk27panel::PanelOptionHelp());
}
