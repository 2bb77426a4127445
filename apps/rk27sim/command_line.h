// The rk27sim command line.
#ifndef RK27SIM_COMMAND_LINE_H
#define RK27SIM_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"

namespace rk27sim {

struct Preset {
  DeviceAddress address;
  int64_t value;  // 0 or 1 for a bit, 16 bits for a register, 32 for a CV32 counter
};

struct CommandLine {
  SimSettings settings;
  bool pty = false;          // open a pseudo-terminal instead of settings.device
  std::optional<bool> pace;  // unset: paced unless on a serial device, which keeps its own time
  bool help = false;
  bool version = false;
  std::vector<Preset> presets;
};

// False with a message naming the offending argument.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error);

// An option as --help shows it; a row without a long name is a heading.
struct OptionText {
  std::string longName;
  char shortName = 0;
  std::string valueName;  // empty: a flag
  std::string help;
};

// Every option with its default, in the order --help shows them.
std::vector<OptionText> OptionTexts();

// The program, then OptionTexts.
std::string Usage();

}  // namespace rk27sim

#endif
