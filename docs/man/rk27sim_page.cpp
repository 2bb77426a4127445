// rk27sim.1 from rk27sim's option table.
#include "man_options.h"
#include "rk27sim/command_line.h"

int main(int argc, char** argv) {
  std::vector<rk27host::OptionHelp> rows;
  for (const rk27sim::OptionText& o : rk27sim::OptionTexts()) {
    // A short name of 0 means none: it becomes an empty string, for which TroffOptions prints no
    // short form.
    rows.push_back(
        {o.longName, o.shortName != 0 ? std::string(1, o.shortName) : "", o.valueName, o.help});
  }
  return rk27man::WritePage(argc, argv, rows);
}
