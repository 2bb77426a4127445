// Command line of rk27poll: the link, the driver's settings, the work and the output.
#ifndef RK27POLL_OPTIONS_H
#define RK27POLL_OPTIONS_H

#include <string>
#include <vector>

#include "sim/simulated_plc.h"
#include "tools/serial_line.h"
#include "tools/variable_spec.h"

namespace rk27poll {

constexpr const char* kSimDevice = "sim";

struct SimOptions {
  std::vector<int> stations;  // empty: every station that is polled
  bool relay = false;
  bool live = true;
  rk27sim::FaultSettings faults;
};

struct PollOptions {
  LineSettings line;
  bool useSim = false;  // the device named "sim": the simulated PLC on a pseudo-terminal
  SimOptions sim;
  std::string driverPath;  // empty: the library beside the executable

  int blockSize = 32;
  int defaultStation = 1;
  int retryLimit = 2;
  bool relayMode = false;
  bool perVarStation = false;

  std::vector<VariableSpec> variables;
  std::vector<VariableSpec> once;
  std::vector<WriteSpec> writes;
  int periodMs = 1000;
  int cycles = 0;  // 0: until interrupted

  bool trace = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

// Fills *options; false with a message naming the bad argument.
bool ParseOptions(int argc, char** argv, PollOptions* options, std::string* error);

std::string HelpText();

// The stations that the options poll or write, in the order first named.
std::vector<int> StationsUsed(const PollOptions& options);

}  // namespace rk27poll

#endif
