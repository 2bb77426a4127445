// How --help lays out an option: its names on the left, its help in a column to the right,
// wrapped at a width.
#ifndef RK27CLI_HELP_LAYOUT_H
#define RK27CLI_HELP_LAYOUT_H

#include <cstddef>
#include <string>

namespace rk27cli {

struct HelpLayout {
  size_t column;  // where the help text starts, and its continued lines
  size_t width;   // no line is longer, unless one word alone makes it so
  // A long name without a short one is indented as if it had one, so that the long names line up.
  bool alignLongNames;
};

// "  -b, --baud N        baud rate ...", wrapped, with its newline. A left side that reaches the
// column is followed by one space.
std::string OptionLine(char shortName, const std::string& longName, const std::string& valueName,
                       const std::string& help, const HelpLayout& layout);

}  // namespace rk27cli

#endif
