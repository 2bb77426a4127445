// What --help and the man page show of an option, whatever parser takes it: the programs hand
// their tables out in this form, so that the page is made from the rows the help prints.
#ifndef RK27HOST_OPTION_HELP_H
#define RK27HOST_OPTION_HELP_H

#include <string>
#include <vector>

#include "host/line_options.h"

namespace rk27host {

struct OptionHelp {
  std::string longName;    // empty: a heading, whose text is `help`
  std::string shortNames;  // one letter each; empty for the long form only
  std::string valueName;   // empty: a flag
  std::string help;
};

template <typename Target>
std::vector<OptionHelp> HelpOf(const std::vector<OptionRow<Target>>& rows) {
  std::vector<OptionHelp> out;
  for (const OptionRow<Target>& row : rows) {
    out.push_back({row.longName, row.shortName != 0 ? std::string(1, row.shortName) : "",
                   row.valueName, row.help});
  }
  return out;
}

}  // namespace rk27host

#endif
