// The OPTIONS of a man page, made from the rows a program's --help prints, so that the page
// names every option the program takes, with the same words.
#ifndef RK27MAN_MAN_OPTIONS_H
#define RK27MAN_MAN_OPTIONS_H

#include <string>
#include <vector>

#include "host/option_help.h"

namespace rk27man {

// The line of a page's source that the options replace.
inline constexpr const char* kOptionsMarker = ".\\\" options: made from the program's option table";

// The rows in troff: a heading as .SS, an option as a .TP paragraph with its names in bold and
// its value in italics.
std::string TroffOptions(const std::vector<rk27host::OptionHelp>& rows);

// The program of one page: `argv[1]` is the page's source, `argv[2]` the page to write. The exit
// status, with a message on stderr when it is not 0.
int WritePage(int argc, char** argv, const std::vector<rk27host::OptionHelp>& rows);

}  // namespace rk27man

#endif
