/*
 * Turns reference text such as "2/D100:4@f32" into a station, area, index, count and type, and
 * turns the result back into text. ParseVariableRef reads left to right with one position that its
 * helpers advance, and fills a local result that reaches the caller only when every check has
 * passed. The area comes first because it decides the radix of the address, the types allowed and
 * the units available. UnitsPerValue is the shared rule for how much room a value takes, so the
 * bounds check, Units and ValueName agree.
 */
#include "host/variable_ref.h"

#include <cctype>
#include <cstdlib>

#include "host/areas.h"
#include "wire/modbus_limits.h"

namespace rk27host {
namespace {

// An address or count with more digits than this is refused before it could overflow.
constexpr size_t kMaxDigits = 9;

struct TypeRow {
  const char* name;
  ValueType type;
};
// ParseType and TypeName both search this table, so a type missing here can neither be written nor
// shown by name. Names are lower case because the typed name is lowered before the comparison.
constexpr TypeRow kTypes[] = {{"bit", ValueType::kBit}, {"u16", ValueType::kU16},
                              {"s16", ValueType::kS16}, {"hex", ValueType::kHex},
                              {"bin", ValueType::kBin}, {"u32", ValueType::kU32},
                              {"s32", ValueType::kS32}, {"f32", ValueType::kF32}};

// The result is false in every case, so a caller can report and give up in one return statement.
bool Fail(std::string* error, const std::string& text, const std::string& why) {
  *error = "'" + text + "': " + why;
  return false;
}

// Reads digits of `radix` at `pos`; false when there are none or too many.
bool ReadNumber(const std::string& s, size_t* pos, int radix, long* value) {
  // The position moves past the digits even on failure. In radix 8 reading stops at an 8 or 9:
  // "18" gives 1 with the position left on the 8, which the caller has to notice. Leading zeros
  // count towards the digit limit.
  const size_t start = *pos;
  while (*pos < s.size() && std::isdigit(static_cast<unsigned char>(s[*pos])) &&
         s[*pos] - '0' < radix) {
    ++*pos;
  }
  if (*pos == start || *pos - start > kMaxDigits) return false;
  *value = std::strtol(s.substr(start, *pos - start).c_str(), nullptr, radix);
  return true;
}

// The area whose PLC prefix is `prefix`; "CV" names the 32-bit counters from CV200 on.
int FindArea(const std::string& prefix, long number) {
  if (prefix == PlcPrefix(rk27::kAreaCV)) {
    return number >= rk27::kAreas[rk27::kAreaCV32].firstNumber ? rk27::kAreaCV32 : rk27::kAreaCV;
  }
  for (int area = 0; area < rk27::kAreaCount; ++area) {
    // The 32-bit counters are skipped here because they are reached only through the number check
    // above.
    if (!IsCounter32Area(area) && prefix == rk27::kAreas[area].name) return area;
  }
  return -1;
}

bool Allowed(int areaType, ValueType type) {
  if (IsBitArea(areaType)) return type == ValueType::kBit;
  if (IsCounter32Area(areaType)) {
    return type == ValueType::kU32 || type == ValueType::kS32 || type == ValueType::kHex ||
           type == ValueType::kBin;
  }
  return type != ValueType::kBit;
}

std::string AllowedText(int areaType) {
  if (IsBitArea(areaType)) return "bit areas hold 0/1 and take no type";
  if (IsCounter32Area(areaType)) return "32-bit counters take u32, s32, hex or bin";
  return "registers take u16, s16, hex, bin, u32, s32 or f32";
}

bool ParseType(const std::string& text, const std::string& name, int areaType, VariableRef* out,
               std::string* error) {
  for (const TypeRow& row : kTypes) {
    if (name != row.name) continue;
    if (!Allowed(areaType, row.type)) {
      return Fail(error, text, "type '" + name + "' does not fit: " + AllowedText(areaType));
    }
    out->type = row.type;
    // Set even when the type written equals the area's default, so it tells a written type from an
    // assumed one.
    out->typeGiven = true;
    return true;
  }
  return Fail(error, text, "unknown type '" + name + "' (types: u16 s16 hex bin u32 s32 f32)");
}

std::string Lower(const std::string& text) {
  std::string s;
  for (char c : text) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(const std::string& text) {
  std::string s;
  for (char c : text) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const char* TypeName(ValueType type) {
  for (const TypeRow& row : kTypes) {
    if (row.type == type) return row.name;
  }
  return "?";
}

int UnitsPerValue(int areaType, ValueType type) {
  const bool wide = type == ValueType::kU32 || type == ValueType::kS32 || type == ValueType::kF32;
  // Only word areas split a 32-bit value over two units; in a 32-bit counter area a u32 fills one
  // unit.
  return wide && rk27::kAreas[areaType].unit == rk27::UnitKind::kWord ? 2 : 1;
}

ValueType DefaultType(int areaType) {
  if (IsBitArea(areaType)) return ValueType::kBit;
  return IsCounter32Area(areaType) ? ValueType::kU32 : ValueType::kU16;
}

int VariableRef::Units() const {
  return count * UnitsPerValue(areaType, type);
}

bool ParseVariableRef(const std::string& text, bool allowBroadcast, VariableRef* ref,
                      std::string* error) {
  const size_t at = text.find('@');
  // Upper keeps the length, so a position in this copy is valid in the original text too. The type
  // after '@' is left out and lowered separately.
  const std::string s = Upper(text.substr(0, at));
  VariableRef out;
  out.text = text;
  size_t pos = 0;
  long number = 0;
  const size_t slash = s.find('/');
  if (slash != std::string::npos) {
    // The digits must end exactly at the slash, which refuses "1A/D0" as well as an empty station.
    if (!ReadNumber(s, &pos, 10, &number) || pos != slash) {
      return Fail(error, text, "the station before '/' must be a number");
    }
    const int first = allowBroadcast ? rk27wire::kBroadcastStation : rk27wire::kFirstStation;
    if (number < first || number > rk27wire::kLastStation) {
      return Fail(error, text,
                  "stations run from " + std::to_string(first) + " to " +
                      std::to_string(rk27wire::kLastStation));
    }
    out.station = static_cast<int>(number);
    pos = slash + 1;
  }
  const size_t nameStart = pos;
  while (pos < s.size() && std::isalpha(static_cast<unsigned char>(s[pos]))) ++pos;
  const std::string prefix = s.substr(nameStart, pos - nameStart);
  // The number is not read yet, so 0 stands in: this lookup only proves the prefix and supplies
  // the radix.
  const int probe = FindArea(prefix, 0);
  if (probe < 0) {
    return Fail(error, text, "unknown area '" + prefix + "' (areas: X Y M SM S T C D SD TV CV)");
  }
  const int radix = rk27::kAreas[probe].radix;
  // The second test catches "X18", where reading stops after the 1, and answers with the octal
  // hint instead of a complaint about a stray 8.
  if (!ReadNumber(s, &pos, radix, &number) ||
      (radix == 8 && pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))) {
    return Fail(error, text,
                radix == 8 ? prefix + " addresses are octal, 0 to 377, e.g. " + prefix + "17"
                           : prefix + " needs an address number, e.g. " + prefix + "100");
  }
  // Looked up again with the real number, since CV splits into two areas by number. The type check
  // and bounds below depend on this final area.
  out.areaType = FindArea(prefix, number);
  out.type = DefaultType(out.areaType);
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    long count = 0;
    if (!ReadNumber(s, &pos, 10, &count) || count < 1) {
      return Fail(error, text, "the count after ':' must be a number of at least 1");
    }
    out.count = static_cast<int>(count);
  }
  // Quotes the original text in the case it was typed. Without '@' the length is huge and substr
  // cuts it at the end.
  if (pos != s.size()) return Fail(error, text, "unexpected '" + text.substr(pos, at - pos) + "'");
  if (at != std::string::npos &&
      !ParseType(text, Lower(text.substr(at + 1)), out.areaType, &out, error)) {
    return false;
  }
  const rk27::AreaInfo& area = rk27::kAreas[out.areaType];
  if (number < area.firstNumber || number - area.firstNumber >= area.units) {
    return Fail(error, text, AreaRangeText(out.areaType));
  }
  out.index = static_cast<int>(number - area.firstNumber);
  // At most nine digits of count, doubled, stay below 2^31, so the product fits even a 32-bit
  // long.
  const long units = static_cast<long>(out.count) * UnitsPerValue(out.areaType, out.type);
  // Compared with the units left from the index on: a u32 at the last register needs 2 where 1 is
  // left, and is refused.
  if (units > area.units - out.index) {
    return Fail(
        error, text,
        UnitsPerValue(out.areaType, out.type) == 2
            ? "the 32-bit values need " + std::to_string(units) +
                  " registers and run past the end of the area: " + AreaRangeText(out.areaType)
            : "runs past the end of the area: " + AreaRangeText(out.areaType));
  }
  *ref = out;
  return true;
}

// The station is not included, and a count of 1 or the default type is dropped, so a register
// written with or without "@u16" gives the same text.
std::string CanonicalText(const VariableRef& ref) {
  std::string text = UnitName(ref.areaType, ref.index);
  if (ref.count != 1) text += ":" + std::to_string(ref.count);
  if (ref.type != DefaultType(ref.areaType)) text += std::string("@") + TypeName(ref.type);
  return text;
}

// Names the first unit of value i: for f32 registers, value 3 starts 6 units after the index.
std::string ValueName(const VariableRef& ref, int i) {
  return UnitName(ref.areaType, ref.index + i * UnitsPerValue(ref.areaType, ref.type));
}

}  // namespace rk27host
