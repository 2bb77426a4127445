/*
 * Turns option rows into troff and splices them into a man page's source. WritePage gathers the
 * page in memory, putting what TroffOptions returns where the marker line stands. TroffOptions
 * sends names, values and headings through Plain, and help texts through Text, which also finds
 * option names to set in bold. The target is opened only once exactly one marker has been counted,
 * so a bad source leaves an existing page as it was.
 */
#include "man_options.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace rk27man {
namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Text in troff: backslashes and hyphens escaped.
std::string Plain(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return out;
}

// A troff text line: backslashes and hyphens escaped (a hyphen stays a hyphen to copy), option
// names such as --baud in bold, and nothing a line could start a request with.
std::string Text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // In "use --baud" the match starts at the first hyphen; in "a--b" the letter before rules it
    // out, and a bare "--" has no letter after it.
    const bool option = text.compare(i, 2, "--") == 0 && i + 2 < text.size() &&
                        std::islower(static_cast<unsigned char>(text[i + 2])) != 0 &&
                        (i == 0 || !IsNameChar(text[i - 1]));
    if (option) {
      size_t end = i + 2;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      out += "\\fB" + Plain(text.substr(i, end - i)) + "\\fR";
      // The loop's ++i then lands on the first character after the name.
      i = end - 1;
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c == '\n' ? ' ' : c;
    }
  }
  // The zero-width \& keeps the dot or quote from being read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::string TroffOptions(const std::vector<rk27host::OptionHelp>& rows) {
  std::ostringstream out;
  for (const rk27host::OptionHelp& row : rows) {
    // A row without a long name is a heading: "Serial line:" gives ".SS Serial line".
    if (row.longName.empty()) {
      std::string heading = row.help;
      if (!heading.empty() && heading.back() == ':') heading.pop_back();
      out << ".SS " << Plain(heading) << "\n";
      continue;
    }
    out << ".TP\n";
    for (const char name : row.shortNames)
      out << "\\fB\\-" << Plain(std::string(1, name)) << "\\fR, ";
    out << "\\fB\\-\\-" << Plain(row.longName) << "\\fR";
    if (!row.valueName.empty()) out << " \\fI" << Plain(row.valueName) << "\\fR";
    out << "\n" << Text(row.help) << "\n";
  }
  return out.str();
}

int WritePage(int argc, char** argv, const std::vector<rk27host::OptionHelp>& rows) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " PAGE.in PAGE\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << argv[0] << ": cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  int markers = 0;
  std::string line;
  while (std::getline(source, line)) {
    if (line == kOptionsMarker) {
      page << TroffOptions(rows);
      ++markers;
    } else {
      page << line << "\n";
    }
  }
  if (markers != 1) {
    std::cerr << argv[0] << ": " << argv[1] << " has " << markers << " lines '" << kOptionsMarker
              << "', not one\n";
    return 1;
  }
  std::ofstream target(argv[2]);
  target << page.str();
  // Flushing first brings out errors on buffered bytes; a failed open also ends here.
  if (!target.flush()) {
    std::cerr << argv[0] << ": cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace rk27man
