/*
 * Turns the command line into PollOptions and prints the help text, both from one table of option
 * rows, so an option's parsing, default and description stay side by side. ParseOptions derives
 * getopt_long's tables from the rows, lets the matching row check and store each value, then takes
 * the device and the variables from the remaining arguments and checks the stations last. The
 * value parsers describe only the bad value; ParseOptions puts the option's name in front.
 * getopt_long keeps its position in globals, so two parses must not overlap.
 */
#include "tools/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace rk27poll {
namespace {

// getopt_long's value for the long form of row i; short forms are their own letters.
constexpr int kLongId = 256;

using Apply = std::function<bool(const char* arg, PollOptions* options, std::string* error)>;

// One command-line option; a row without a long name is a heading of the help text.
struct Option {
  const char* longName;
  char shortName;       // 0: long form only
  const char* argName;  // nullptr: a flag
  // For a heading row this is the heading itself.
  std::string help;
  // Null in heading rows, which ParseOptions never gives an id. A flag's function gets a null arg
  // and must not read it.
  Apply apply;
};

// Takes decimal only: "0x10" stops at the x and is refused. *out is written only on success.
bool ToInt(const char* arg, long low, long high, int* out, std::string* error) {
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a new one.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(arg, &end, 10);
  // The test of *arg catches the empty string, which strtol would turn into 0 with nothing left
  // over.
  if (*arg == '\0' || *end != '\0' || errno != 0 || value < low || value > high) {
    *error = "'" + std::string(arg) + "' is not a number from " + std::to_string(low) + " to " +
             std::to_string(high);
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

bool ToDouble(const char* arg, double low, double high, double* out, std::string* error) {
  char* end = nullptr;
  const double value = std::strtod(arg, &end);
  // Written as a negated range so that "nan", which strtod accepts, fails too: comparisons with
  // NaN are false. Overflow gives infinity, which is above the upper bound, so errno need not be
  // read.
  if (*arg == '\0' || *end != '\0' || !(value >= low && value <= high)) {
    std::ostringstream why;
    why << "'" << arg << "' is not a number from " << low << " to " << high;
    *error = why.str();
    return false;
  }
  *out = value;
  return true;
}

bool ToStationList(const char* arg, std::vector<int>* stations, std::string* error) {
  std::stringstream list(arg);
  std::string item;
  // A repeated option replaces the earlier list instead of adding to it.
  stations->clear();
  while (std::getline(list, item, ',')) {
    int station = 0;
    // An empty item between commas, as in "1,,2", fails here as not a number. A comma at the very
    // end yields no further item and is accepted.
    if (!ToInt(item.c_str(), 1, 247, &station, error)) return false;
    stations->push_back(station);
  }
  if (stations->empty()) *error = "expected stations such as 1,2";
  return !stations->empty();
}

// Returns true so that a flag's row can store its value and report success in one expression. T is
// deduced from both arguments, so the value must have exactly the field's type.
template <typename T>
bool Set(T* field, T value) {
  *field = value;
  return true;
}

std::string Str(int value) {
  return std::to_string(value);
}

const char* ParityName(char parity) {
  return parity == 'N' ? "none" : parity == 'O' ? "odd" : "even";
}

// The stream drops trailing zeros, so 1500 ms reads "1.5" and 1000 ms reads "1".
std::string Seconds(int ms) {
  std::ostringstream out;
  out << ms / 1000.0;
  return out.str();
}

// A fault of the simulated PLC, drawn with probability P for each reply.
Option FaultOption(const char* longName, const char* what, double rk27sim::FaultSettings::*field) {
  // The pointer to member selects the field to fill, so the fault rows share one parser and one
  // range, 0 to 1.
  return {longName, 0, "P", std::string("probability of ") + what + " (default 0)",
          [field](const char* a, PollOptions* o, std::string* e) {
            return ToDouble(a, 0, 1, &(o->sim.faults.*field), e);
          }};
}

// Built once, on first use, and constant from then on. The order of the rows is the order of the
// help text, and a row's index is part of its getopt id. The default-constructed PollOptions
// supplies the defaults quoted in the help, so changing one in options.h changes the text as well.
const std::vector<Option>& Options() {
  static const PollOptions d;
  static const std::vector<Option> options = {
      {nullptr, 0, nullptr, "Line:", nullptr},
      {"baud", 'b', "RATE", "baud rate, 1200 to 230400 (default " + Str(d.line.baud) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         // The range here only weeds out what is not a plausible number; IsSupportedBaud makes the
         // real choice.
         if (!ToInt(a, 1, 1000000, &o->line.baud, e)) return false;
         if (!IsSupportedBaud(o->line.baud)) {
           *e = "'" + std::string(a) +
                "' is not a standard rate (1200 2400 4800 9600 19200 38400 57600 115200 230400)";
         }
         return IsSupportedBaud(o->line.baud);
       }},
      {"parity", 'P', "PARITY",
       std::string("none, even or odd (default ") + ParityName(d.line.parity) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         const std::string p(a);
         // Names match exactly, so "Even" is refused; '?' marks a name that is not known.
         o->line.parity = p == "none" ? 'N' : p == "even" ? 'E' : p == "odd" ? 'O' : '?';
         if (o->line.parity == '?') *e = "'" + p + "' is not none, even or odd";
         return o->line.parity != '?';
       }},
      {"stop", 's', "BITS", "stop bits, 1 or 2 (default " + Str(d.line.stopBits) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToInt(a, 1, 2, &o->line.stopBits, e);
       }},
      {"timeout", 'o', "SEC",
       "response timeout in seconds (default " + Seconds(d.line.responseTimeoutMs) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         double seconds = 0;
         if (!ToDouble(a, 0.001, 60, &seconds, e)) return false;
         // Adding 0.5 rounds to the nearest millisecond: 0.2506 s gives 251.1 and is stored as
         // 251. The lower bound of 0.001 s keeps the result at 1 ms or more.
         o->line.responseTimeoutMs = static_cast<int>(seconds * 1000 + 0.5);
         return true;
       }},
      {"char-timeout", 0, "MS",
       "inter-character timeout in ms (default " + Str(d.line.charTimeoutMs) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToInt(a, 1, 10000, &o->line.charTimeoutMs, e);
       }},
      {nullptr, 0, nullptr, "Driver:", nullptr},
      {"driver", 0, "PATH",
       "driver library (default: the one beside rk27poll, else the installed one)",
       [](const char* a, PollOptions* o, std::string*) {
         o->driverPath = a;
         return true;
       }},
      {"station", 'a', "N", "default station, 0 to 247 (default " + Str(d.defaultStation) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         // 0 is let through because writes may go to the broadcast station; CheckStations refuses
         // it once there is something to read.
         return ToInt(a, 0, 247, &o->defaultStation, e);
       }},
      {"block-size", 0, "N",
       "largest request in units, 1 to 123 (default " + Str(d.blockSize) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToInt(a, 1, 123, &o->blockSize, e);
       }},
      {"retries", 0, "N",
       "retries before a request is given up (default " + Str(d.retryLimit) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToInt(a, 0, 100, &o->retryLimit, e);
       }},
      {"relay", 0, nullptr, "send relay frames instead of Modbus RTU (default off)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->relayMode, true); }},
      {"per-station", 0, nullptr, "variables name their stations, as 2/D100:4 (default off)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->perVarStation, true); }},
      {nullptr, 0, nullptr, "Work:", nullptr},
      {"once", 0, "VAR", "read VAR once; may be repeated",
       [](const char* a, PollOptions* o, std::string* e) {
         // The entry is added first and filled in place. If parsing fails it stays half filled,
         // but ParseOptions then fails as a whole.
         o->once.emplace_back();
         return ParseVariable(a, false, &o->once.back(), e);
       }},
      {"write", 0, "VAR=V[,V...]", "write values, decimal or 0x hex, from VAR on; may be repeated",
       [](const char* a, PollOptions* o, std::string* e) {
         o->writes.emplace_back();
         return ParseWrite(a, &o->writes.back(), e);
       }},
      {"period", 'l', "MS", "start a pass every MS milliseconds (default " + Str(d.periodMs) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         // With 0, or when a pass takes longer than the period, the next pass starts without
         // waiting.
         return ToInt(a, 0, 3600000, &o->periodMs, e);
       }},
      {"cycles", 0, "N", "stop after N full passes (default: until interrupted)",
       [](const char* a, PollOptions* o, std::string* e) {
         // Starts at 1 because 0 in PollOptions means no limit. --one writes the same field, so
         // the later of the two on the command line wins.
         return ToInt(a, 1, 1000000000, &o->cycles, e);
       }},
      {"one", '1', nullptr, "one pass, the same as --cycles 1",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->cycles, 1); }},
      {nullptr, 0, nullptr, "Output:", nullptr},
      {"trace", 'v', nullptr, "trace frames and result codes on stderr (default off)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->trace, true); }},
      {"json", 0, nullptr, "one JSON object per line instead of tables (default off)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->json, true); }},
      {"help", 'h', nullptr, "show this text",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->help, true); }},
      {"version", 'V', nullptr, "show the version of rk27poll",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->version, true); }},
      {nullptr, 0, nullptr, "Simulated PLC (DEVICE sim):", nullptr},
      {"sim-station", 0, "LIST", "stations that answer, e.g. 1,2 (default: those polled)",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToStationList(a, &o->sim.stations, e);
       }},
      {"sim-relay", 0, nullptr, "expect relay frames (default: as --relay)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->sim.relay, true); }},
      {"sim-no-live", 0, nullptr, "keep the values still (default: some change over time)",
       [](const char*, PollOptions* o, std::string*) { return Set(&o->sim.live, false); }},
      FaultOption("sim-drop", "no reply", &rk27sim::FaultSettings::drop),
      FaultOption("sim-delay", "a reply after --sim-delay-ms", &rk27sim::FaultSettings::delay),
      FaultOption("sim-truncate", "a reply cut short", &rk27sim::FaultSettings::truncate),
      FaultOption("sim-corrupt", "a flipped bit", &rk27sim::FaultSettings::corrupt),
      FaultOption("sim-duplicate", "a reply sent twice", &rk27sim::FaultSettings::duplicate),
      FaultOption("sim-exception", "a Modbus exception reply", &rk27sim::FaultSettings::exception),
      {"sim-delay-ms", 0, "MS",
       "delay of a delayed reply (default " + Str(d.sim.faults.delayMs) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         return ToInt(a, 0, 60000, &o->sim.faults.delayMs, e);
       }},
      {"sim-seed", 0, "N", "seed of the fault draws (default " + Str(d.sim.faults.seed) + ")",
       [](const char* a, PollOptions* o, std::string* e) {
         int seed = 0;
         if (!ToInt(a, 0, 2147483647, &seed, e)) return false;
         // ToInt has already kept the value between 0 and 2147483647, so the conversion cannot
         // change it.
         o->sim.faults.seed = static_cast<unsigned>(seed);
         return true;
       }},
  };
  return options;
}

// Gives "--baud (-b)", or just "--driver" where there is no short form. Must not be called for a
// heading, whose longName is null.
std::string OptionName(const Option& option) {
  std::string name = std::string("--") + option.longName;
  if (option.shortName != 0) name += std::string(" (-") + option.shortName + ")";
  return name;
}

// Every station prefix needs --per-station; reads cannot go to the broadcast station.
bool CheckStations(const PollOptions& options, std::string* error) {
  // Pointers into the option vectors, which stay put because options is const here.
  std::vector<const VariableSpec*> all;
  for (const VariableSpec& v : options.variables) all.push_back(&v);
  for (const VariableSpec& v : options.once) all.push_back(&v);
  for (const WriteSpec& w : options.writes) all.push_back(&w.var);
  for (const VariableSpec* v : all) {
    // A negative station means the variable had no prefix. Without --per-station, "2/D100" is
    // refused here instead of being read from the default station.
    if (v->station >= 0 && !options.perVarStation) {
      *error = "'" + v->text + "': a station prefix needs --per-station";
      return false;
    }
  }
  // A command line with writes alone passes, as a broadcast needs no reply.
  if (options.defaultStation == 0 && (!options.variables.empty() || !options.once.empty())) {
    *error = "station 0 is the broadcast address and cannot be read; use -a with 1 to 247";
    return false;
  }
  return true;
}

}  // namespace

// On failure *options may be partly filled and should not be used. Options are applied in the
// order given, so a later one overwrites an earlier one that sets the same field, while --once and
// --write add up.
bool ParseOptions(int argc, char** argv, PollOptions* options, std::string* error) {
  const std::vector<Option>& table = Options();
  std::vector<option> longOptions;
  // The leading colon makes getopt_long return ':' for a missing value, which keeps that case
  // apart from the '?' of an unknown option.
  std::string shortOptions = ":";
  for (size_t i = 0; i < table.size(); ++i) {
    // Headings are skipped but still count in i, so an id leads straight back to its row: --baud
    // is row 1, gets id 257, and 257 - 256 finds table[1] again.
    if (table[i].longName == nullptr) continue;
    longOptions.push_back({table[i].longName, table[i].argName ? required_argument : no_argument,
                           nullptr, kLongId + static_cast<int>(i)});
    if (table[i].shortName != 0) {
      shortOptions += table[i].shortName;
      // A colon after a letter tells getopt_long that it takes a value; the finished string is
      // ":b:P:s:o:a:l:1vhV".
      if (table[i].argName) shortOptions += ':';
    }
  }
  // getopt_long finds the end of the array by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // Keeps getopt_long from printing its own messages, since errors go back through *error. Setting
  // optind to 1 starts the scan at the first argument.
  opterr = 0;
  optind = 1;
  int id;
  // GNU getopt_long moves the other arguments behind the options as it goes, so options may follow
  // the variables, as in "sim D0 --cycles 5". When it returns -1, optind is at the first of the
  // arguments it moved.
  while ((id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    const std::string given = argv[optind - 1];
    if (id == '?') {
      *error = "unknown option '" + given + "'; see --help";
      return false;
    }
    if (id == ':') {
      *error = "option '" + given + "' needs a value; see --help";
      return false;
    }
    // Ids from 256 up cannot collide with a character, so they are row numbers. For a short option
    // the search always finds its row, because the option string was built from the same table and
    // '?' and ':' have been dealt with above.
    const Option& o = id >= kLongId
                          ? table[static_cast<size_t>(id - kLongId)]
                          : *std::find_if(table.begin(), table.end(), [&](const Option& row) {
                              return row.longName && row.shortName == id;
                            });
    std::string why;
    // Collected apart from *error so that the option's name can go in front, as in "--stop (-s):
    // '3' is not a number from 1 to 2".
    if (!o.apply(optarg, options, &why)) {
      *error = OptionName(o) + ": " + why;
      return false;
    }
  }
  // Asking for help or the version needs no device. It is tested after the loop, so a bad option
  // anywhere on the line is still reported first.
  if (options->help || options->version) return true;
  if (optind >= argc) {
    *error = "no device given: name a serial device such as /dev/ttyUSB0, or sim; see --help";
    return false;
  }
  options->line.device = argv[optind++];
  options->useSim = options->line.device == kSimDevice;
  for (; optind < argc; ++optind) {
    options->variables.emplace_back();
    if (!ParseVariable(argv[optind], false, &options->variables.back(), error)) return false;
  }
  // Writes or one-shot reads alone are enough; the loop then ends once they are settled.
  if (options->variables.empty() && options->once.empty() && options->writes.empty()) {
    *error = "nothing to do: name variables to poll, --once or --write; see --help";
    return false;
  }
  // Done after all options are read, so their order does not matter. --sim-relay without --relay
  // leaves the simulator expecting relay frames while the driver sends Modbus RTU.
  if (options->relayMode) options->sim.relay = true;
  return CheckStations(*options, error);
}

std::string HelpText() {
  std::ostringstream out;
  out << "Usage: rk27poll [OPTION...] DEVICE|sim [VARIABLE...]\n"
         "Polls an RK27 PLC through the driver libZerin_RK27_Series.so, as the HMI runtime "
         "does.\n\n"
         "DEVICE is a serial line such as /dev/ttyUSB0, or sim for a simulated PLC on a\n"
         "pseudo-terminal. VARIABLE is [STATION/]AREA ADDRESS[:COUNT] in the PLC's numbering:\n"
         "  D100  D100:10  M0:16  X17 (octal)  SM8000  SD8002:4  TV5  CV10  CV200 (32-bit\n"
         "  counters from CV200 on)  2/D100:4 (station 2, with --per-station)\n"
         "Data bits are always 8. Exit status: 0 when every pass and write succeeded, 1 when\n"
         "something failed, 2 for a bad command line, 3 when the driver or the line cannot be\n"
         "set up.\n";
  for (const Option& o : Options()) {
    if (o.longName == nullptr) {
      out << "\n" << o.help << "\n";
      continue;
    }
    // The six blanks are as wide as "  -b, ", so the long names line up with or without a short
    // form.
    std::string left = o.shortName != 0 ? std::string("  -") + o.shortName + ", " : "      ";
    left += std::string("--") + o.longName;
    if (o.argName) left += std::string(" ") + o.argName;
    // Descriptions start at column 30: "  -b, --baud RATE" is 17 wide and gets 13 blanks. A left
    // part of 30 or more still gets one blank, which also keeps the subtraction from wrapping
    // around.
    out << left << std::string(left.size() < 30 ? 30 - left.size() : 1, ' ') << o.help << "\n";
  }
  out << "\nExamples:\n"
         "  rk27poll sim D0 D100:4 M0:8 CV200:2 --cycles 5\n"
         "  rk27poll /dev/ttyUSB0 -b 9600 -P none -a 3 D100:10 X0:8 -l 500 -v\n"
         "  rk27poll /dev/ttyUSB0 --write D10=1234,0x10 --write Y0=1 --once SD8000:4\n"
         "  rk27poll /dev/ttyUSB0 --per-station 1/D0:4 2/D0:4 --json -1\n";
  return out.str();
}

// Goes through variables, then one-shot reads, then writes, whatever their order on the command
// line. With default station 1, polling 2/D0, D10 and 2/D20 gives 2, 1. main hands the list to the
// simulator as the stations polled.
std::vector<int> StationsUsed(const PollOptions& options) {
  std::vector<int> stations;
  auto add = [&](const VariableSpec& v) {
    const int s = v.station >= 0 ? v.station : options.defaultStation;
    // Station 0 is left out because nobody answers a broadcast. The linear search drops duplicates
    // without disturbing the order.
    if (s != 0 && std::find(stations.begin(), stations.end(), s) == stations.end()) {
      stations.push_back(s);
    }
  };
  for (const VariableSpec& v : options.variables) add(v);
  for (const VariableSpec& v : options.once) add(v);
  for (const WriteSpec& w : options.writes) add(w.var);
  return stations;
}

}  // namespace rk27poll
