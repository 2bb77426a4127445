#include "wire/modbus_limits.h"

#include <cctype>
#include <iterator>

namespace rk27wire {
namespace {

struct ParityRow {
  char parity;
  const char* name;
};
constexpr ParityRow kParities[] = {{'N', "none"}, {'E', "even"}, {'O', "odd"}};

}  // namespace

bool IsStandardBaud(long long baud) {
  for (int rate : kStandardBauds) {
    if (rate == baud) return true;
  }
  return false;
}

std::string StandardBaudsText() {
  std::string text;
  for (int rate : kStandardBauds) text += (text.empty() ? "" : " ") + std::to_string(rate);
  return text;
}

bool IsParity(char parity) {
  return *ParityName(parity) != '\0';
}

char ParityFromName(const std::string& name) {
  for (const ParityRow& row : kParities) {
    if (name == row.name) return row.parity;
  }
  if (name.size() != 1) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return IsParity(letter) ? letter : 0;
}

const char* ParityName(char parity) {
  for (const ParityRow& row : kParities) {
    if (parity == row.parity) return row.name;
  }
  return "";
}

std::string ParityNamesText() {
  std::string text;
  for (size_t i = 0; i < std::size(kParities); ++i) {
    text += i == 0 ? "" : i + 1 == std::size(kParities) ? " or " : ", ";
    text += kParities[i].name;
  }
  return text;
}

}  // namespace rk27wire
