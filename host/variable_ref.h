// Variable references as engineers write them: "[STATION/]AREA ADDRESS[:COUNT][@TYPE]" in the
// PLC's numbering, such as "D100", "D100:4@hex", "D200:3@f32", "2/M0:16", "X17", "CV200".
#ifndef RK27HOST_VARIABLE_REF_H
#define RK27HOST_VARIABLE_REF_H

#include <string>

namespace rk27host {

// How the units of a reference are read as values. Bit areas hold 0/1 (kBit); registers of
// D, SD, TV and CV are u16 unless told; the 32-bit counters from CV200 on are u32 unless told.
// u32, s32 and f32 over 16-bit registers take two consecutive registers per value.
enum class ValueType { kBit, kU16, kS16, kHex, kBin, kU32, kS32, kF32 };

// "u16", "f32", ... as written after '@'; "bit" for kBit.
const char* TypeName(ValueType type);

struct VariableRef {
  std::string text;  // as the user wrote it, for messages and reports
  int station = -1;  // -1: the default station
  int areaType = 0;
  int index = 0;  // first unit within the area
  int count = 1;  // values of the type (D200:3@f32 is three values over six registers)
  ValueType type = ValueType::kU16;
  bool typeGiven = false;  // an explicit @TYPE was written

  // Units of the area covered: count times the units per value.
  int Units() const;
};

// Units of the area that one value of `type` takes: 2 for a 32-bit type over 16-bit registers.
int UnitsPerValue(int areaType, ValueType type);

// The type a reference to the area has when none is written.
ValueType DefaultType(int areaType);

// Parses a reference; false with a message that quotes it and says what is wrong. Station 0,
// the broadcast, only when allowBroadcast (writes).
bool ParseVariableRef(const std::string& text, bool allowBroadcast, VariableRef* ref,
                      std::string* error);

// The reference in canonical form, without the station: "D200:3@f32", "M0:8", "CV200".
std::string CanonicalText(const VariableRef& ref);

// The unit name of value i in the PLC's numbering: "D202" for value 1 of D200@f32.
std::string ValueName(const VariableRef& ref, int i);

}  // namespace rk27host

#endif
