// Command line of rk27poll: the link, the driver's settings, the work and the output.
#ifndef RK27POLL_OPTIONS_H
#define RK27POLL_OPTIONS_H

#include <string>
#include <vector>

#include "host/line_reopen.h"
#include "host/option_help.h"
#include "host/session.h"
#include "host/tag_file.h"
#include "host/value_codec.h"
#include "simlink/sim_options.h"

namespace rk27poll {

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

// The line as a session takes it (device, line, driver, period, word order, the tag file's
// tags; --block-size auto: the driver's best plan for the line), then rk27poll's own work.
struct PollOptions : rk27host::SessionSettings {
  bool useSim = false;          // the device "sim": a simulated PLC inside the tool
  rk27simlink::SimOptions sim;  // sim.plc: what the simulated PLC runs, once parsed

  std::string tagFile;
  std::vector<PollItem> variables;
  std::vector<PollItem> once;
  std::vector<WriteItem> writes;
  int cycles = 0;  // 0: until interrupted
  // --reconnect: attempts in a row to open a lost line again before the run ends, or
  // rk27host::kReopenForever; 0 ends the run at the loss.
  int reconnect = 0;

  bool plan = false;              // show the read plan, open no line
  std::vector<int> scanStations;  // --scan: probe these stations instead of polling

  bool trace = false;
  bool json = false;
  bool csv = false;
  bool watch = false;  // redraw the table in place; needs a terminal on stdout
  bool help = false;
  bool version = false;
};

// Fills *options; false with a message naming the bad argument.
bool ParseOptions(int argc, char** argv, PollOptions* options, std::string* error);

std::string HelpText();
// The option rows HelpText prints, headings among them.
std::vector<rk27host::OptionHelp> OptionHelpRows();

}  // namespace rk27poll

#endif
