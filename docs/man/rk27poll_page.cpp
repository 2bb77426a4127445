// rk27poll.1 from rk27poll's option table.
#include "man_options.h"
#include "rk27poll/options.h"

int main(int argc, char** argv) {
  return rk27man::WritePage(argc, argv, rk27poll::OptionHelpRows());
}
