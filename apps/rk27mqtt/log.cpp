/*
 * Formats a message as one stderr line, adding the newline itself.
 */
#include "rk27mqtt/log.h"

#include <cstdio>

namespace rk27mqtt {

void Log(const std::string& text) {
  std::fprintf(stderr, "rk27mqtt: %s\n", text.c_str());
}

}  // namespace rk27mqtt
