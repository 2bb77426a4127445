// Variables as the PLC names them ("D100:10", "2/M0:16", "X17", "CV200") and values to write.
#ifndef RK27POLL_VARIABLE_SPEC_H
#define RK27POLL_VARIABLE_SPEC_H

#include <cstdint>
#include <string>
#include <vector>

namespace rk27poll {

struct VariableSpec {
  std::string text;  // as the user wrote it, for messages and reports
  int station = -1;  // -1: the default station
  int areaType = 0;
  int index = 0;  // first unit within the area
  int count = 1;  // bits, 16-bit values or 32-bit counters
};

struct WriteSpec {
  VariableSpec var;  // var.count is the number of values
  std::vector<uint32_t> values;
};

// "[STATION/]AREA ADDRESS[:COUNT]". Station 0, the broadcast, only when allowBroadcast.
bool ParseVariable(const std::string& text, bool allowBroadcast, VariableSpec* spec,
                   std::string* error);

// "[STATION/]AREA ADDRESS=VALUE[,VALUE...]", values decimal or 0x hex; X cannot be written.
bool ParseWrite(const std::string& text, WriteSpec* spec, std::string* error);

// The area's name as the driver's requests carry it ("CV32" for counters from CV200).
const char* AreaName(int areaType);

// The address number alone, in the PLC's numbering: what the driver converts back to an index.
std::string AddressText(int areaType, int index);

// One unit's name as the PLC prints it: "X17", "SM8001", "CV201".
std::string UnitName(int areaType, int index);

}  // namespace rk27poll

#endif
