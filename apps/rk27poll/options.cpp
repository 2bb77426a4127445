#include "rk27poll/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "host/areas.h"

namespace rk27poll {
namespace {

using rk27host::ParseVariableRef;
using rk27host::VariableRef;

// getopt_long's value for the long form of row i; short forms are their own letters.
constexpr int kLongId = 256;
constexpr int kMaxRetries = 100;
constexpr int kMaxPeriodMs = 3600000;
constexpr int kMaxCycles = 1000000000;
constexpr int kMaxCharTimeoutMs = 10000;
constexpr double kMinTimeoutSeconds = 0.001;
constexpr double kMaxTimeoutSeconds = 60;
constexpr int kMaxDelayMs = 60000;
constexpr int kMaxSeed = 2147483647;

// What the command line names, resolved once every option (and so the tag file) is known.
struct Pending {
  std::vector<std::string> variables;
  std::vector<std::string> once;
  std::vector<std::string> writes;
};

using Apply = std::function<bool(const char* arg, PollOptions* o, Pending* p, std::string* e)>;

// One command-line option; a row without a long name is a heading of the help text.
struct Option {
  const char* longName;
  char shortName;       // 0: long form only
  const char* argName;  // nullptr: a flag
  std::string help;
  Apply apply;
};

bool ToInt(const char* arg, long low, long high, int* out, std::string* error) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(arg, &end, 10);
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
  stations->clear();
  while (std::getline(list, item, ',')) {
    int station = 0;
    if (!ToInt(item.c_str(), 1, rk27host::kMaxStation, &station, error)) return false;
    stations->push_back(station);
  }
  if (stations->empty()) *error = "expected stations such as 1,2";
  return !stations->empty();
}

template <typename T>
bool Set(T* field, T value) {
  *field = value;
  return true;
}

std::string Str(long value) {
  return std::to_string(value);
}

std::string Seconds(std::chrono::milliseconds ms) {
  std::ostringstream out;
  out << ms.count() / 1000.0;
  return out.str();
}

// A fault of the simulated PLC, drawn with probability P for each reply.
Option FaultOption(const char* longName, const char* what, double rk27sim::FaultSettings::*field) {
  return {longName, 0, "P", std::string("probability of ") + what + " (default 0)",
          [field](const char* a, PollOptions* o, Pending*, std::string* e) {
            return ToDouble(a, 0, 1, &(o->sim.faults.*field), e);
          }};
}

const std::vector<Option>& Options() {
  static const PollOptions d;
  static const std::vector<Option> options = {
      {nullptr, 0, nullptr, "Line:", nullptr},
      {"baud", 'b', "RATE",
       std::string("baud rate: ") + rk27host::SupportedBaudsText() + " (default " +
           Str(d.line.baud) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         if (!ToInt(a, 1, 1000000, &o->line.baud, e)) return false;
         if (!rk27host::IsSupportedBaud(o->line.baud)) {
           *e = "'" + std::string(a) + "' is not a standard rate (" +
                rk27host::SupportedBaudsText() + ")";
         }
         return rk27host::IsSupportedBaud(o->line.baud);
       }},
      {"parity", 'P', "PARITY",
       std::string("none, even or odd (default ") + rk27host::ParityName(d.line.parity) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         o->line.parity = rk27host::ParityFromName(a);
         if (o->line.parity == 0) *e = "'" + std::string(a) + "' is not none, even or odd";
         return o->line.parity != 0;
       }},
      {"stop", 's', "BITS", "stop bits, 1 or 2 (default " + Str(d.line.stopBits) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, 1, 2, &o->line.stopBits, e);
       }},
      {"timeout", 'o', "SEC",
       "response timeout in seconds (default " + Seconds(d.line.responseTimeout) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         double seconds = 0;
         if (!ToDouble(a, kMinTimeoutSeconds, kMaxTimeoutSeconds, &seconds, e)) return false;
         o->line.responseTimeout =
             std::chrono::milliseconds(static_cast<int>(seconds * 1000 + 0.5));
         return true;
       }},
      {"char-timeout", 0, "MS",
       "silence in ms that ends a reply (default " +
           Str(std::chrono::duration_cast<std::chrono::milliseconds>(
                   rk27host::EffectiveCharTimeout(d.line))
                   .count()) +
           ", or the silent interval when longer)",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         int ms = 0;
         if (!ToInt(a, 1, kMaxCharTimeoutMs, &ms, e)) return false;
         o->line.interCharTimeout = std::chrono::milliseconds(ms);
         return true;
       }},
      {nullptr, 0, nullptr, "Driver:", nullptr},
      {"driver", 0, "PATH",
       "driver library (default: the one beside rk27poll, else the installed one)",
       [](const char* a, PollOptions* o, Pending*, std::string*) {
         o->driverPath = a;
         return true;
       }},
      {"station", 'a', "N",
       "default station, 0 (broadcast) to 247 (default " + Str(d.driver.defaultStation) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, rk27host::kBroadcastStation, rk27host::kMaxStation,
                      &o->driver.defaultStation, e);
       }},
      {"block-size", 0, "N|auto",
       "largest request in units, 1 to " + Str(rk27host::kMaxBlockSize) + " (default " +
           Str(d.driver.blockSize) +
           "); auto: the size whose plan takes the least wire time per pass at -b, -P, -s",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         o->autoBlockSize = std::string(a) == "auto";
         return o->autoBlockSize || ToInt(a, 1, rk27host::kMaxBlockSize, &o->driver.blockSize, e);
       }},
      {"retries", 0, "N",
       "retries before a request is given up (default " + Str(d.driver.retryLimit) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, 0, kMaxRetries, &o->driver.retryLimit, e);
       }},
      {"relay", 0, nullptr, "send relay frames instead of Modbus RTU (default off)",
       [](const char*, PollOptions* o, Pending*, std::string*) {
         return Set(&o->driver.relayMode, true);
       }},
      {"per-station", 0, nullptr, "variables name their stations, as 2/D100:4 (default off)",
       [](const char*, PollOptions* o, Pending*, std::string*) {
         return Set(&o->driver.perVarStation, true);
       }},
      {"word-order", 0, "ORDER",
       "registers of u32, s32 and f32 values: low-first, as the PLC keeps them, or high-first "
       "(default low-first)",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         const std::string order(a);
         if (order == "low-first") return Set(&o->wordOrder, rk27host::WordOrder::kLowFirst);
         if (order == "high-first") return Set(&o->wordOrder, rk27host::WordOrder::kHighFirst);
         *e = "'" + order + "' is not low-first or high-first";
         return false;
       }},
      {nullptr, 0, nullptr, "Work:", nullptr},
      {"tags", 't', "FILE", "JSON tag list; name its tags as variables (see Tag files below)",
       [](const char* a, PollOptions* o, Pending*, std::string*) {
         o->tagFile = a;
         return true;
       }},
      {"once", 0, "VAR", "read VAR once; may be repeated",
       [](const char* a, PollOptions*, Pending* p, std::string*) {
         p->once.push_back(a);
         return true;
       }},
      {"write", 0, "VAR=V[,V...]",
       "write values of VAR's type from VAR on, or a tag's value in its units; may be repeated",
       [](const char* a, PollOptions*, Pending* p, std::string*) {
         p->writes.push_back(a);
         return true;
       }},
      {"period", 'l', "MS", "start a pass every MS milliseconds (default " + Str(d.periodMs) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, 0, kMaxPeriodMs, &o->periodMs, e);
       }},
      {"cycles", 0, "N", "stop after N passes (default: until interrupted)",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, 1, kMaxCycles, &o->cycles, e);
       }},
      {"one", '1', nullptr, "one pass, the same as --cycles 1",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->cycles, 1); }},
      {"plan", 0, nullptr,
       "open no line: show the requests the driver plans for the variables, what each serves "
       "and reads along, bytes and wire time per pass at -b, -P, -s, beside one request per "
       "variable; DEVICE is not given",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->plan, true); }},
      {nullptr, 0, nullptr, "Output:", nullptr},
      {"trace", 'v', nullptr, "trace frames and result codes on stderr (default off)",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->trace, true); }},
      {"json", 0, nullptr, "one JSON object per line instead of tables (default off)",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->json, true); }},
      {"help", 'h', nullptr, "show this text",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->help, true); }},
      {"version", 'V', nullptr, "show the version of rk27poll",
       [](const char*, PollOptions* o, Pending*, std::string*) { return Set(&o->version, true); }},
      {nullptr, 0, nullptr, "Simulated PLC (DEVICE sim):", nullptr},
      {"sim-station", 0, "LIST", "stations that answer, e.g. 1,2 (default: those polled)",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         o->simStationsGiven = true;
         return ToStationList(a, &o->sim.stations, e);
       }},
      {"sim-relay", 0, nullptr, "expect relay frames (default: as --relay)",
       [](const char*, PollOptions* o, Pending*, std::string*) {
         return Set(&o->sim.relay, true);
       }},
      {"sim-no-live", 0, nullptr, "keep the values still (default: some change over time)",
       [](const char*, PollOptions* o, Pending*, std::string*) {
         return Set(&o->sim.live, false);
       }},
      FaultOption("sim-drop", "no reply", &rk27sim::FaultSettings::drop),
      FaultOption("sim-delay", "a reply after --sim-delay-ms", &rk27sim::FaultSettings::delay),
      FaultOption("sim-truncate", "a reply cut short", &rk27sim::FaultSettings::truncate),
      FaultOption("sim-corrupt", "a flipped bit", &rk27sim::FaultSettings::corrupt),
      FaultOption("sim-duplicate", "a reply sent twice", &rk27sim::FaultSettings::duplicate),
      FaultOption("sim-exception", "a Modbus exception reply", &rk27sim::FaultSettings::exception),
      {"sim-delay-ms", 0, "MS",
       "delay of a delayed reply (default " + Str(d.sim.faults.delayMs) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         return ToInt(a, 0, kMaxDelayMs, &o->sim.faults.delayMs, e);
       }},
      {"sim-seed", 0, "N", "seed of the fault draws (default " + Str(d.sim.faults.seed) + ")",
       [](const char* a, PollOptions* o, Pending*, std::string* e) {
         int seed = 0;
         if (!ToInt(a, 0, kMaxSeed, &seed, e)) return false;
         o->sim.faults.seed = static_cast<unsigned>(seed);
         return true;
       }},
  };
  return options;
}

constexpr size_t kHelpColumn = 30;
constexpr size_t kHelpWidth = 99;

// An option's help text in lines that end before kHelpWidth, continued at kHelpColumn.
std::string Wrapped(const std::string& text) {
  std::istringstream words(text);
  std::string out, word;
  size_t column = kHelpColumn;
  while (words >> word) {
    if (column > kHelpColumn && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > kHelpColumn) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

std::string OptionName(const Option& option) {
  std::string name = std::string("--") + option.longName;
  if (option.shortName != 0) name += std::string(" (-") + option.shortName + ")";
  return name;
}

// A tag of the tag file by name, or a variable reference.
bool Resolve(const std::string& text, bool allowBroadcast, const PollOptions& options,
             PollItem* item, std::string* error) {
  item->text = text;
  for (size_t i = 0; i < options.tags.size(); ++i) {
    if (options.tags[i].name != text) continue;
    item->ref = options.tags[i].address;
    item->tag = static_cast<int>(i);
    return true;
  }
  return ParseVariableRef(text, allowBroadcast, &item->ref, error);
}

// "NAME=V[,V...]": a tag's values in its units, or values of a reference's type, whose number
// sets the count.
bool ResolveWrite(const std::string& text, const PollOptions& options, WriteItem* write,
                  std::string* error) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    *error = "'" + text + "': expected VARIABLE=VALUE[,VALUE...] or TAG=VALUE";
    return false;
  }
  const std::string name = text.substr(0, equals);
  std::vector<std::string> values;
  std::stringstream list(text.substr(equals + 1));
  std::string item;
  while (std::getline(list, item, ',')) values.push_back(item);
  if (values.empty() || text.back() == ',') values.push_back("");
  const rk27host::Tag* tag = rk27host::FindTag(options.tags, name);
  // Without a count the values set it: it goes before the type, where the parser takes it and
  // checks the area's end.
  const size_t at = name.find('@');
  const bool counted = tag != nullptr || name.substr(0, at).find(':') != std::string::npos;
  const std::string named = counted ? name
                                    : name.substr(0, at) + ":" + std::to_string(values.size()) +
                                          (at == std::string::npos ? "" : name.substr(at));
  std::string why;
  if (!Resolve(named, true, options, &write->target, &why)) {
    // The parser quotes the counted text; the message quotes the text as given.
    *error = "'" + text + "'" + why.substr(std::min(why.size(), named.size() + 2));
    return false;
  }
  write->target.text = text;
  const VariableRef& ref = write->target.ref;
  if (tag != nullptr && !tag->writable) {
    *error = "'" + text + "': tag '" + name + "' is not writable";
    return false;
  }
  if (ref.areaType == rk27::kAreaX) {
    *error = "'" + text + "': X inputs cannot be written";
    return false;
  }
  if (static_cast<int>(values.size()) != ref.count) {
    *error = "'" + text + "': " + std::to_string(ref.count) + " values named, " +
             std::to_string(values.size()) + " given";
    return false;
  }
  for (const std::string& value : values) {
    double parsed = 0;
    double raw = 0;
    const bool ok =
        tag != nullptr
            ? rk27host::ParseValue(value, ref.areaType, rk27host::ValueType::kF32, &parsed, &why) &&
                  tag->ToRaw(parsed, &raw, &why)
            : rk27host::ParseValue(value, ref.areaType, ref.type, &raw, &why);
    if (!ok) {
      *error = "'" + text + "': " + why;
      return false;
    }
    write->raw.push_back(raw);
  }
  return true;
}

bool ResolveAll(const Pending& pending, PollOptions* options, std::string* error) {
  if (!options->tagFile.empty() &&
      !rk27host::ReadTagFile(options->tagFile, &options->tags, error)) {
    return false;
  }
  for (const std::string& text : pending.variables) {
    options->variables.emplace_back();
    if (!Resolve(text, false, *options, &options->variables.back(), error)) return false;
  }
  for (const std::string& text : pending.once) {
    options->once.emplace_back();
    if (!Resolve(text, false, *options, &options->once.back(), error)) return false;
  }
  for (const std::string& text : pending.writes) {
    options->writes.emplace_back();
    if (!ResolveWrite(text, *options, &options->writes.back(), error)) return false;
  }
  return true;
}

// Station prefixes need --per-station, which a tag with its own station turns on; reads cannot
// go to the broadcast station.
bool CheckStations(PollOptions* options, std::string* error) {
  std::vector<const PollItem*> all;
  for (const PollItem& v : options->variables) all.push_back(&v);
  for (const PollItem& v : options->once) all.push_back(&v);
  for (const WriteItem& w : options->writes) all.push_back(&w.target);
  for (const PollItem* item : all) {
    if (item->tag >= 0 && item->ref.station >= 0) options->driver.perVarStation = true;
  }
  for (const PollItem* item : all) {
    if (item->ref.station >= 0 && !options->driver.perVarStation) {
      *error = "'" + item->text + "': a station prefix needs --per-station";
      return false;
    }
  }
  if (options->driver.defaultStation == rk27host::kBroadcastStation &&
      (!options->variables.empty() || !options->once.empty())) {
    *error = "station 0 is the broadcast address and cannot be read; use -a with 1 to 247";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, PollOptions* options, std::string* error) {
  const std::vector<Option>& table = Options();
  std::vector<option> longOptions;
  std::string shortOptions = ":";
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].longName == nullptr) continue;
    longOptions.push_back({table[i].longName, table[i].argName ? required_argument : no_argument,
                           nullptr, kLongId + static_cast<int>(i)});
    if (table[i].shortName != 0) {
      shortOptions += table[i].shortName;
      if (table[i].argName) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  Pending pending;
  opterr = 0;
  optind = 1;
  int id;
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
    const Option& o = id >= kLongId
                          ? table[static_cast<size_t>(id - kLongId)]
                          : *std::find_if(table.begin(), table.end(), [&](const Option& row) {
                              return row.longName && row.shortName == id;
                            });
    std::string why;
    if (!o.apply(optarg, options, &pending, &why)) {
      *error = OptionName(o) + ": " + why;
      return false;
    }
  }
  if (options->help || options->version) return true;
  if (options->plan) {
    for (; optind < argc; ++optind) pending.variables.push_back(argv[optind]);
    if (pending.variables.empty()) {
      *error = "--plan needs variables or tags to plan; see --help";
      return false;
    }
    return ResolveAll(pending, options, error) && CheckStations(options, error);
  }
  if (optind >= argc) {
    *error = "no device given: name a serial device such as /dev/ttyUSB0, or sim; see --help";
    return false;
  }
  options->device = argv[optind++];
  options->useSim = options->device == rk27simlink::kSimDevice;
  for (; optind < argc; ++optind) pending.variables.push_back(argv[optind]);
  if (pending.variables.empty() && pending.once.empty() && pending.writes.empty()) {
    *error = "nothing to do: name variables or tags to poll, --once or --write; see --help";
    return false;
  }
  if (!ResolveAll(pending, options, error) || !CheckStations(options, error)) return false;
  if (options->driver.relayMode) options->sim.relay = true;
  if (!options->simStationsGiven) options->sim.stations = StationsUsed(*options);
  return true;
}

std::string HelpText() {
  std::ostringstream out;
  out << "Usage: rk27poll [OPTION...] DEVICE|sim [VARIABLE|TAG...]\n"
         "Polls an RK27 PLC through the driver libZerin_RK27_Series.so, as the HMI runtime "
         "does.\n\n"
         "DEVICE is a serial line such as /dev/ttyUSB0, opened for this tool alone, sim for a\n"
         "simulated PLC inside the tool, tcp://HOST:PORT for a serial device server that\n"
         "carries the RTU frames unchanged, or mbap://HOST:PORT for a Modbus TCP gateway (unit\n"
         "id = station, no relay mode). A lost connection is made again, up to 5 attempts with\n"
         "a doubling wait from 0.1 s; connecting waits at most the response timeout.\n"
         "VARIABLE is [STATION/]AREA ADDRESS[:COUNT][@TYPE] in the PLC's numbering:\n"
         "  D100  D100:10  M0:16  X17 (octal)  SM8000  SD8002:4  TV5  CV10  CV200 (32-bit\n"
         "  counters from CV200 on)  2/D100:4 (station 2, with --per-station)\n"
         "TYPE says how registers of D, SD, TV and CV read; COUNT counts values of the type:\n"
         "  u16 (default)  s16  hex  bin  u32  s32  f32 (IEEE 754 single)\n"
         "  u32, s32 and f32 take two registers each, low word first (see --word-order):\n"
         "  D100@s16  D100:4@hex  D200@u32  D200:3@f32 (six registers)  D300:8@bin\n"
         "  Bit areas show 0/1; the 32-bit counters take u32 (default), s32, hex or bin.\n"
         "Writes take the same types, each value checked against its type's range:\n"
         "  --write D10@s16=-5  --write D200@f32=3.5  --write D0:3@hex=0x1,0x2,0x3\n"
         "  --write Y0=1,0,1 (without a count the values set it)\n"
         "A value never read shows as -, one whose last read failed is marked stale.\n"
         "Exit status: 0 when every pass and write succeeded, 1 when something failed or no\n"
         "pass completed, 2 for a bad command line, 3 when the driver or the line cannot be set\n"
         "up (also when another program holds the line).\n";
  for (const Option& o : Options()) {
    if (o.longName == nullptr) {
      out << "\n" << o.help << "\n";
      continue;
    }
    std::string left = o.shortName != 0 ? std::string("  -") + o.shortName + ", " : "      ";
    left += std::string("--") + o.longName;
    if (o.argName) left += std::string(" ") + o.argName;
    out << left << std::string(left.size() < kHelpColumn ? kHelpColumn - left.size() : 1, ' ')
        << Wrapped(o.help) << "\n";
  }
  out << "\nTag files (--tags FILE), JSON; name and address are required:\n"
         "  {\"tags\": [\n"
         "    {\"name\": \"Tank1Level\", \"address\": \"D100@s16\", \"scale\": 0.1, \"offset\": "
         "0,\n"
         "     \"unit\": \"m\", \"description\": \"level of tank 1\"},\n"
         "    {\"name\": \"Pump2Run\", \"address\": \"Y2\", \"writable\": true, \"station\": 1}]}\n"
         "  engineering value = raw x scale + offset; --write NAME=VALUE takes engineering\n"
         "  units and needs \"writable\": true; a tag with a station turns on --per-station.\n"
         "\nExamples:\n"
         "  rk27poll sim D0 D100:4 M0:8 CV200:2 --cycles 5\n"
         "  rk27poll sim D200:2@f32 D10@s16 D0:4@hex --write D200@f32=3.5 -1\n"
         "  rk27poll --tags examples/plant.json sim Tank1Level Pump2Run -1\n"
         "  rk27poll --tags examples/plant.json sim --write Tank1Setpoint=2.5 Tank1Setpoint -1\n"
         "  rk27poll /dev/ttyUSB0 -b 9600 -P none -a 3 D100:10 X0:8 -l 500 -v\n"
         "  rk27poll /dev/ttyUSB0 --write D10=1234,0x10 --write Y0=1 --once SD8000:4\n"
         "  rk27poll /dev/ttyUSB0 --per-station 1/D0:4 2/D0:4 --json -1\n"
         "  rk27poll tcp://192.168.1.50:4001 D100:10   (serial device server, RTU over TCP)\n"
         "  rk27poll mbap://192.168.1.60:502 -a 3 D100:10   (Modbus TCP gateway, unit id 3)\n"
         "  rk27poll --plan -b 9600 --block-size auto D0:2 D2 D40:4 M3 M10:4\n";
  return out.str();
}

std::vector<int> StationsUsed(const PollOptions& options) {
  std::vector<int> stations;
  auto add = [&](const PollItem& item) {
    const int s = item.ref.station >= 0 && options.driver.perVarStation
                      ? item.ref.station
                      : options.driver.defaultStation;
    if (s != rk27host::kBroadcastStation &&
        std::find(stations.begin(), stations.end(), s) == stations.end()) {
      stations.push_back(s);
    }
  };
  for (const PollItem& v : options.variables) add(v);
  for (const PollItem& v : options.once) add(v);
  for (const WriteItem& w : options.writes) add(w.target);
  if (stations.empty()) stations.push_back(rk27host::kDefaultStation);
  return stations;
}

}  // namespace rk27poll
