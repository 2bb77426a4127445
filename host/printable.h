// Text from outside (a command line, a tag file) as a message can show it on one line: control
// characters as \n, \t, \r or \xNN, so that a name cannot end the line or move a terminal's
// cursor.
#ifndef RK27HOST_PRINTABLE_H
#define RK27HOST_PRINTABLE_H

#include <string>

namespace rk27host {

std::string Printable(const std::string& text);

// Whether `text` holds a character that Printable escapes.
bool HasControl(const std::string& text);

}  // namespace rk27host

#endif
