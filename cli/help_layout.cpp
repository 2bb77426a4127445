#include "cli/help_layout.h"

#include <sstream>

namespace rk27cli {
namespace {

// The help text, begun at `start`, in lines that end before layout.width, continued at
// layout.column.
std::string Wrapped(const std::string& text, size_t start, const HelpLayout& layout) {
  std::istringstream words(text);
  std::string out, word;
  size_t column = start;
  bool lineBegun = false;  // a word is on the line: the next one needs a space before it
  while (words >> word) {
    if (lineBegun && column + 1 + word.size() > layout.width) {
      out += "\n" + std::string(layout.column, ' ');
      column = layout.column;
    } else if (lineBegun) {
      out += ' ';
      ++column;
    }
    lineBegun = true;
    out += word;
    column += word.size();
  }
  return out;
}

}  // namespace

std::string OptionLine(char shortName, const std::string& longName, const std::string& valueName,
                       const std::string& help, const HelpLayout& layout) {
  std::string left = shortName != 0          ? std::string("  -") + shortName + ", "
                     : layout.alignLongNames ? "      "
                                             : "  ";
  left += "--" + longName;
  if (!valueName.empty()) left += " " + valueName;
  const size_t pad = left.size() < layout.column ? layout.column - left.size() : 1;
  return left + std::string(pad, ' ') + Wrapped(help, left.size() + pad, layout) + "\n";
}

}  // namespace rk27cli
