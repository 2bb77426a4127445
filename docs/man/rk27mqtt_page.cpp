// rk27mqtt.1 from rk27mqtt's option table.
#include "man_options.h"
#include "rk27mqtt/options.h"

int main(int argc, char** argv) {
  return rk27man::WritePage(argc, argv, rk27mqtt::OptionHelpRows());
}
