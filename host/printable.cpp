/*
 * Tests text byte by byte for ASCII control characters and writes them as visible escapes; one
 * shared test serves both functions, so they agree on what counts as a control.
 */
#include "host/printable.h"

#include <cstdio>

namespace rk27host {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

bool IsControl(char c) {
  // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
  // without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete;
}

}  // namespace

bool HasControl(const std::string& text) {
  for (const char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!IsControl(c)) {
      out += c;  // UTF-8 beyond ASCII as it is
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      // Backslash, x, two hex digits and the terminating zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out;
}

}  // namespace rk27host
