// Command line of rk27poll: the link, the driver's settings, the work and the output.
#ifndef RK27POLL_OPTIONS_H
#define RK27POLL_OPTIONS_H

#include <string>
#include <vector>

#include "host/driver_link.h"
#include "host/line_settings.h"
#include "host/tag_file.h"
#include "host/value_codec.h"
#include "simlink/simulated_backend.h"

namespace rk27poll {

inline constexpr int kDefaultPeriodMs = 1000;

// A variable to poll or read once: a reference, or a tag of the tag file.
struct PollItem {
  std::string text;  // as given, for messages and reports
  rk27host::VariableRef ref;
  int tag = -1;  // index into PollOptions::tags, -1 for a plain reference
};

struct WriteItem {
  PollItem target;
  std::vector<double> raw;  // raw values of the target's type, checked against its range
};

struct PollOptions {
  std::string device;
  bool useSim = false;  // the device "sim": a simulated PLC inside the tool
  rk27host::LineSettings line;
  rk27simlink::SimulatedPlcOptions sim;
  bool simStationsGiven = false;
  std::string driverPath;  // empty: the library beside the executable
  rk27host::DriverSettings driver;
  rk27host::WordOrder wordOrder = rk27host::WordOrder::kLowFirst;

  std::string tagFile;
  std::vector<rk27host::Tag> tags;
  std::vector<PollItem> variables;
  std::vector<PollItem> once;
  std::vector<WriteItem> writes;
  int periodMs = kDefaultPeriodMs;
  int cycles = 0;  // 0: until interrupted

  bool autoBlockSize = false;  // --block-size auto: the driver's best plan for the line
  bool plan = false;           // show the read plan, open no line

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
