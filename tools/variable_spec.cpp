#include "tools/variable_spec.h"

#include <cctype>
#include <cstdlib>

#include "mirror/register_areas.h"

namespace rk27poll {
namespace {

// How the PLC numbers each area: the name it prints, the radix and the number of unit 0.
struct Numbering {
  const char* prefix;
  int radix;
  int first;
};

constexpr Numbering kNumberings[rk27::kAreaCount] = {
    {"X", 8, 0},  {"Y", 8, 0},  {"M", 10, 0},     {"SM", 10, 8000}, {"S", 10, 0},  {"T", 10, 0},
    {"C", 10, 0}, {"D", 10, 0}, {"SD", 10, 8000}, {"TV", 10, 0},    {"CV", 10, 0}, {"CV", 10, 200},
};

constexpr int kCv32First = 200;
constexpr int kMaxStation = 247;

bool Fail(std::string* error, const std::string& text, const std::string& why) {
  *error = "'" + text + "': " + why;
  return false;
}

// Reads digits of `radix` at `pos`; false when there are none or the number is absurdly long.
bool ReadNumber(const std::string& s, size_t* pos, int radix, long* value) {
  const size_t start = *pos;
  while (*pos < s.size() && std::isdigit(static_cast<unsigned char>(s[*pos])) &&
         s[*pos] - '0' < radix) {
    ++*pos;
  }
  if (*pos == start || *pos - start > 9) return false;
  *value = std::strtol(s.substr(start, *pos - start).c_str(), nullptr, radix);
  return true;
}

// The area whose PLC name is `prefix`; "CV" names the 32-bit counters from CV200 on.
int FindArea(const std::string& prefix, long number) {
  if (prefix == "CV") return number >= kCv32First ? rk27::kAreaCV32 : rk27::kAreaCV;
  for (int area = 0; area < rk27::kAreaCount; ++area) {
    if (prefix == kNumberings[area].prefix) return area;
  }
  return -1;
}

std::string RangeText(int areaType) {
  const rk27::AreaInfo& area = rk27::kAreas[areaType];
  if (areaType == rk27::kAreaCV || areaType == rk27::kAreaCV32) {
    return "CV runs from CV0 to CV" +
           std::to_string(kCv32First + rk27::kAreas[rk27::kAreaCV32].units - 1) +
           " (32-bit counters from CV200)";
  }
  return std::string(area.name) + " runs from " + UnitName(areaType, 0) + " to " +
         UnitName(areaType, area.units - 1);
}

}  // namespace

const char* AreaName(int areaType) {
  return rk27::kAreas[areaType].name;
}

std::string AddressText(int areaType, int index) {
  const Numbering& n = kNumberings[areaType];
  const long number = n.first + index;
  if (n.radix == 8) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%lo", number);
    return octal;
  }
  return std::to_string(number);
}

std::string UnitName(int areaType, int index) {
  return kNumberings[areaType].prefix + AddressText(areaType, index);
}

bool ParseVariable(const std::string& text, bool allowBroadcast, VariableSpec* spec,
                   std::string* error) {
  std::string s;
  for (char c : text) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  VariableSpec out;
  out.text = text;
  size_t pos = 0;
  long number = 0;
  const size_t slash = s.find('/');
  if (slash != std::string::npos) {
    if (!ReadNumber(s, &pos, 10, &number) || pos != slash) {
      return Fail(error, text, "the station before '/' must be a number");
    }
    if (number > kMaxStation || (number == 0 && !allowBroadcast)) {
      return Fail(error, text,
                  std::string("stations run from ") + (allowBroadcast ? "0" : "1") + " to 247");
    }
    out.station = static_cast<int>(number);
    pos = slash + 1;
  }
  const size_t nameStart = pos;
  while (pos < s.size() && std::isalpha(static_cast<unsigned char>(s[pos]))) ++pos;
  const std::string prefix = s.substr(nameStart, pos - nameStart);
  const int probe = FindArea(prefix, 0);
  if (probe < 0) {
    return Fail(error, text, "unknown area '" + prefix + "' (areas: X Y M SM S T C D SD TV CV)");
  }
  const bool octal = kNumberings[probe].radix == 8;
  if (!ReadNumber(s, &pos, kNumberings[probe].radix, &number) ||
      (octal && pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))) {
    return Fail(error, text,
                octal ? prefix + " addresses are octal, 0 to 377, e.g. " + prefix + "17"
                      : prefix + " needs an address number, e.g. " + prefix + "100");
  }
  out.areaType = FindArea(prefix, number);
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    long count = 0;
    if (!ReadNumber(s, &pos, 10, &count) || count < 1) {
      return Fail(error, text, "the count after ':' must be a number of at least 1");
    }
    out.count = static_cast<int>(count);
  }
  if (pos != s.size()) return Fail(error, text, "unexpected '" + text.substr(pos) + "'");
  const Numbering& numbering = kNumberings[out.areaType];
  const int units = rk27::kAreas[out.areaType].units;
  if (number < numbering.first || number - numbering.first >= units) {
    return Fail(error, text, RangeText(out.areaType));
  }
  out.index = static_cast<int>(number - numbering.first);
  if (out.count > units - out.index) {
    return Fail(error, text, "runs past the end of the area: " + RangeText(out.areaType));
  }
  *spec = out;
  return true;
}

bool ParseWrite(const std::string& text, WriteSpec* spec, std::string* error) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return Fail(error, text, "expected VARIABLE=VALUE[,VALUE...]");
  const std::string name = text.substr(0, equals);
  if (name.find(':') != std::string::npos) {
    return Fail(error, text, "the number of values sets the count; leave out ':COUNT'");
  }
  WriteSpec out;
  if (!ParseVariable(name, true, &out.var, error)) return false;
  out.var.text = text;
  if (out.var.areaType == rk27::kAreaX) return Fail(error, text, "X inputs cannot be written");
  const bool bits = rk27::IsBitArea(out.var.areaType);
  const bool wide = out.var.areaType == rk27::kAreaCV32;
  const long long low = bits ? 0 : (wide ? INT32_MIN : INT16_MIN);
  const long long high = bits ? 1 : (wide ? UINT32_MAX : UINT16_MAX);
  size_t pos = equals + 1;
  while (true) {
    const size_t comma = text.find(',', pos);
    const std::string item = text.substr(pos, comma == std::string::npos ? comma : comma - pos);
    const bool hex = item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X');
    char* end = nullptr;
    const long long value = std::strtoll(item.c_str(), &end, hex ? 16 : 10);
    if (item.empty() || *end != '\0' || value < low || value > high) {
      return Fail(error, text,
                  "'" + item + "' is not a value from " + std::to_string(low) + " to " +
                      std::to_string(high));
    }
    out.values.push_back(static_cast<uint32_t>(value));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  out.var.count = static_cast<int>(out.values.size());
  const int units = rk27::kAreas[out.var.areaType].units;
  if (out.var.count > units - out.var.index) {
    return Fail(error, text, "runs past the end of the area: " + RangeText(out.var.areaType));
  }
  *spec = out;
  return true;
}

}  // namespace rk27poll
