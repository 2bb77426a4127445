/*
 * Turns the command line into a filled PollOptions. One table of option rows drives it:
 * ParseOptions builds getopt_long's tables from the rows and runs the handler of each option met,
 * and HelpText prints the same rows. Handlers store plain settings at once but only collect the
 * texts of --once and --write, because a name can be resolved only after the tag file is read.
 * ResolveAll then turns the texts into references, CheckStations and CheckWork test how the
 * settings fit together, and the simulated PLC is derived last from the settled result.
 */
#include "rk27poll/options.h"

#include <getopt.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "cli/help_layout.h"
#include "host/areas.h"
#include "host/driver_link.h"
#include "host/line_options.h"
#include "host/line_settings.h"
#include "host/mbap_transport.h"
#include "host/network_address.h"
#include "host/rtu_over_tcp_transport.h"

namespace rk27poll {
namespace {

using rk27host::ParseVariableRef;
using rk27host::VariableRef;

// getopt_long's value for the long form of row i; short forms are their own letters.
constexpr int kLongId = 256;
// Starting at 1 refuses --cycles 0; polling without end is asked for by leaving the option out.
constexpr rk27host::Range kCyclesRange{1, 1000000000};
// 0 is refused here too: ending at the first lost line is the default, not a count.
constexpr rk27host::Range kReconnectRange{1, 1000000000};
constexpr const char* kReconnectForever = "forever";

// "1,3,10-20": stations in kStationRange, each once, in the order given.
bool ParseStationList(const std::string& text, std::vector<int>* stations, std::string* error) {
  // A second --scan replaces the list of the first instead of adding to it.
  stations->clear();
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    // Without a dash, find gives npos and substr(0, npos) takes the whole item, so "3" and the
    // "10" of "10-20" pass through the same check.
    const size_t dash = item.find('-');
    int low = 0;
    int high = 0;
    if (!rk27host::ParseWhole(item.substr(0, dash), rk27host::kStationRange, &low, error)) {
      return false;
    }
    // A single station becomes a range of one, so the loop below serves both forms.
    high = low;
    if (dash != std::string::npos &&
        !rk27host::ParseWhole(item.substr(dash + 1), rk27host::kStationRange, &high, error)) {
      return false;
    }
    if (high < low) {
      *error = "'" + item + "': the range ends before it begins";
      return false;
    }
    // Overlaps collapse while the order stays: "5,1-3,2-6" gives 5, 1, 2, 3, 4, 6. Both ends have
    // passed the range check, so the loop and its linear search stay short.
    for (int station = low; station <= high; ++station) {
      if (std::find(stations->begin(), stations->end(), station) == stations->end()) {
        stations->push_back(station);
      }
    }
  }
  // getline yields no item after a final comma, so "1,3," would otherwise pass as "1,3". An empty
  // text yields no items at all; testing for that first keeps back() from being called on an empty
  // string.
  if (stations->empty() || text.back() == ',') {
    *error = "'" + text + "': expected stations such as 1-247 or 1,3,10-20";
    return false;
  }
  return true;
}

// What the command line names, resolved once every option (and so the tag file) is known.
struct Pending {
  // The texts as typed, in command-line order; the positional arguments after the device, or all
  // of them with --plan.
  std::vector<std::string> variables;
  std::vector<std::string> once;
  std::vector<std::string> writes;
};

// What the rows fill: the options, and the names to resolve.
struct Parsing {
  // The caller's object, not owned; handlers write into it while parsing is still under way, so a
  // failed parse leaves it partly filled.
  PollOptions* options;
  Pending pending;
};

using Option = rk27host::OptionRow<Parsing>;

// Builds a row for a switch that can only be turned on, so repeating it changes nothing. The empty
// value name is what makes ParseOptions register it as taking no argument.
Option Flag(const char* longName, char shortName, const char* help, bool PollOptions::*field) {
  return {longName, shortName, "", help, [field](const std::string&, Parsing* p, std::string*) {
            p->options->*field = true;
            return true;
          }};
}

// Builds a long-only row whose handler appends its text to one list of Pending. Repeats therefore
// add up, and a bad name is reported after the whole command line is read, not here.
Option Named(const char* longName, const char* valueName, const char* help,
             std::vector<std::string> Pending::*list) {
  return {longName, 0, valueName, help, [list](const std::string& a, Parsing* p, std::string*) {
            (p->pending.*list).push_back(a);
            return true;
          }};
}

// Adapts rows written for SessionSettings to this parser. The lambda hands them the PollOptions,
// which converts to its base, so shared line and driver options land in the same object as the
// tool's own.
std::vector<Option> OnSession(
    const std::vector<rk27host::OptionRow<rk27host::SessionSettings>>& rows) {
  return rk27host::RowsFor<Parsing>(
      rows, [](Parsing* p) -> rk27host::SessionSettings* { return p->options; });
}

// The order of the rows is the order of the help text, and a row's index becomes its getopt_long
// value. Rows can be added or moved freely before Options() keeps the table, but not after.
std::vector<Option> Table() {
  std::vector<Option> table = OnSession(rk27host::LineOptionRows());
  const std::vector<Option> driver = OnSession(rk27host::DriverOptionRows({"rk27poll", true}));
  table.insert(table.end(), driver.begin(), driver.end());
  // A row with an empty long name is a heading: ParseOptions never registers it, so its null
  // handler is not called, and HelpText prints only its text.
  const Option own[] = {
      {"per-station", 0, "", "variables name their stations, as 2/D100:4 (default off)",
       [](const std::string&, Parsing* p, std::string*) {
         p->options->driver.perVarStation = true;
         return true;
       }},
      {"", 0, "", "Work:", nullptr},
      {"tags", 't', "FILE", "JSON tag list whose tags may then be named as variables",
       [](const std::string& a, Parsing* p, std::string*) {
         // Only the path is kept; ResolveAll reads the file later, so --tags may stand before or
         // after the tags it defines. The last one given wins.
         p->options->tagFile = a;
         return true;
       }},
      Named("once", "VAR", "read VAR once; may be repeated", &Pending::once),
      Named("write", "VAR=V[,V...]",
            "write values of VAR's type from VAR on, or a tag's value in its units; may be "
            "repeated",
            &Pending::writes),
      OnSession({rk27host::PeriodOptionRow()}).front(),
      OnSession({rk27host::WriteDeadlineOptionRow()}).front(),
      {"cycles", 0, "N", "stop after N passes (default: until interrupted)",
       [](const std::string& a, Parsing* p, std::string* e) {
         return rk27host::ParseWhole(a, kCyclesRange, &p->options->cycles, e);
       }},
      {"reconnect", 0, "N|forever",
       "ride through a lost line: show the values stale with the reason, open the line again "
       "(a serial device that comes back, a new connection) after waits that double up to a "
       "few seconds, and give up after N attempts in a row (status 3), or never (default: end "
       "at a lost line with status 3)",
       [](const std::string& a, Parsing* p, std::string* e) {
         // The word is tested before the number parser sees it, as that parser would refuse it.
         if (a == kReconnectForever) {
           p->options->reconnect = rk27host::kReopenForever;
           return true;
         }
         // On failure the parser's message is extended rather than replaced, so the user sees both
         // the accepted range and the word.
         if (rk27host::ParseWhole(a, kReconnectRange, &p->options->reconnect, e)) return true;
         *e += std::string(", or ") + kReconnectForever;
         return false;
       }},
      {"one", '1', "", "one pass, the same as --cycles 1",
       [](const std::string&, Parsing* p, std::string*) {
         // Writes the same field as --cycles, so the later of the two wins: "--cycles 5 -1" makes
         // one pass.
         p->options->cycles = 1;
         return true;
       }},
      Flag("plan", 0,
           "open no line: show the requests polled for the variables, what each serves and "
           "reads along, and the requests, bytes and time per pass at -b, -P, -s and "
           "--turnaround of the least-time plan, the driver's merged plan and one request per "
           "variable; DEVICE is not given",
           &PollOptions::plan),
      {"scan", 0, "LIST",
       "probe each station of LIST (1-247, 1,3,10-20) with one short read instead of polling; "
       "lists the stations that answer, with response time and any exception (a gateway's 10 "
       "or 11 is no answer); not with --relay. Each silent station costs the response "
       "timeout: give a short one, as -o 0.05",
       [](const std::string& a, Parsing* p, std::string* e) {
         return ParseStationList(a, &p->options->scanStations, e);
       }},
      {"", 0, "", "Output:", nullptr},
      Flag("trace", 'v',
           "trace frames, result codes and the check a refused reply failed on stderr (default "
           "off)",
           &PollOptions::trace),
      Flag("json", 0, "one JSON object per line instead of tables (default off)",
           &PollOptions::json),
      Flag("csv", 0,
           "one CSV row per pass under a header naming each column (time, then each value); a "
           "value not known good is an empty cell; the rest goes to stderr (default off)",
           &PollOptions::csv),
      Flag("watch", 0,
           "draw each pass's table again in place; stdout must be a terminal (default off)",
           &PollOptions::watch),
      Flag("help", 'h', "show this text", &PollOptions::help),
      Flag("version", 'V', "show the version of rk27poll", &PollOptions::version),
  };
  table.insert(table.end(), std::begin(own), std::end(own));
  const std::vector<Option> sim = rk27host::RowsFor<Parsing>(
      rk27simlink::SimOptionRows(), [](Parsing* p) { return &p->options->sim; });
  table.insert(table.end(), sim.begin(), sim.end());
  return table;
}

// Built on first use and then kept unchanged for the life of the process. ParseOptions relies on
// that: getopt_long gets pointers into the rows' names and returns indexes into this vector.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = Table();
  return options;
}

// Help from column 30, lines up to 99 wide, long names lined up under the short ones.
constexpr rk27cli::HelpLayout kHelpLayout{30, 99, true};

// A tag of the tag file by name, or a variable reference.
bool Resolve(const std::string& text, bool allowBroadcast, const PollOptions& options,
             PollItem* item, std::string* error) {
  // Kept for messages: CheckStations quotes it after the parsing of this name is over.
  item->text = text;
  // Tags are searched before the text is tried as a reference, so a tag named "D100" hides the
  // register D100.
  for (size_t i = 0; i < options.tags.size(); ++i) {
    if (options.tags[i].name != text) continue;
    item->ref = options.tags[i].address;
    // An index into options.tags rather than a pointer; CheckStations takes a value of 0 or more
    // to mean that the item came from a tag.
    item->tag = static_cast<int>(i);
    return true;
  }
  return ParseVariableRef(text, allowBroadcast, &item->ref, error);
}

// "NAME=V[,V...]": a tag's values in its units, or values of a reference's type, whose number
// sets the count.
bool ResolveWrite(const std::string& text, const PollOptions& options, WriteItem* write,
                  std::string* error) {
  // The first '=' splits name from values.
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
  // getline drops an empty last value, so it is put back: "D0=1," counts as two values and "D0="
  // as one empty value. The value parser then judges the empty text, instead of the count silently
  // shrinking.
  if (values.empty() || text.back() == ',') values.push_back("");
  const rk27host::Tag* tag = rk27host::FindTag(options.tags, name);
  // Without a count the values set it: it goes before the type, where the parser takes it and
  // checks the area's end.
  const size_t at = name.find('@');
  // Only a ':' before the '@' is a count. When there is no '@', substr takes the whole name.
  const bool counted = tag != nullptr || name.substr(0, at).find(':') != std::string::npos;
  // "Y0=1,0,1" becomes "Y0:3", and "D200@f32=1.5,2" becomes "D200:2@f32". A tag's name is passed
  // unchanged, since it is looked up and not parsed.
  const std::string named = counted ? name
                                    : name.substr(0, at) + ":" + std::to_string(values.size()) +
                                          (at == std::string::npos ? "" : name.substr(at));
  std::string why;
  // Writes may address the broadcast station, hence true. In the failure message, named.size() + 2
  // skips the quoted name with its two quotes, 6 characters for "D0:2"; the min keeps substr from
  // throwing on a shorter message.
  if (!Resolve(named, true, options, &write->target, &why)) {
    // The parser quotes the counted text; the message quotes the text as given.
    *error = "'" + text + "'" + why.substr(std::min(why.size(), named.size() + 2));
    return false;
  }
  // Resolve stored the counted name; this puts back the user's own text, values included, for
  // later messages.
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
  // Matters for tags and explicit counts: "D0:3=1,2" names 3 values and gives 2. A reference
  // without a count was given the number of values above.
  if (static_cast<int>(values.size()) != ref.count) {
    *error = "'" + text + "': " + std::to_string(ref.count) + " values named, " +
             std::to_string(values.size()) + " given";
    return false;
  }
  for (const std::string& value : values) {
    double parsed = 0;
    double raw = 0;
    // A tag's value is read as a decimal in engineering units and then converted to raw: with
    // scale 0.1 and offset 0, 2.5 stands for raw 25. A plain reference's value is read directly in
    // the reference's own type, so there is no second step.
    const bool ok =
        tag != nullptr
            ? rk27host::ParseValue(value, ref.areaType, rk27host::ValueType::kF32, &parsed, &why) &&
                  tag->ToRaw(parsed, &raw, &why)
            : rk27host::ParseValue(value, ref.areaType, ref.type, &raw, &why);
    if (!ok) {
      *error = "'" + text + "': " + why;
      return false;
    }
    // Values keep the order given, the first belonging to the target's address.
    write->raw.push_back(raw);
  }
  return true;
}

bool ResolveAll(const Pending& pending, PollOptions* options, std::string* error) {
  // The tags must be loaded before any name is resolved, because Resolve searches them and stores
  // indexes into them.
  if (!options->tagFile.empty() &&
      !rk27host::ReadTagFile(options->tagFile, &options->tags, error)) {
    return false;
  }
  // Each entry is added first and filled in place. A failure leaves the last one unfinished, which
  // is acceptable because ParseOptions then returns false. Reads pass false, so the broadcast
  // station is refused for them.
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
  // Pointers into the three vectors, valid only while none of them grows; this function adds no
  // items.
  std::vector<const PollItem*> all;
  for (const PollItem& v : options->variables) all.push_back(&v);
  for (const PollItem& v : options->once) all.push_back(&v);
  for (const WriteItem& w : options->writes) all.push_back(&w.target);
  // This pass must end before the next begins: a tag with a station, wherever it stands, also
  // permits prefixes on items named before it, as in "2/D100 Pump2Run" with Pump2Run at station 1.
  for (const PollItem* item : all) {
    if (item->tag >= 0 && item->ref.station >= 0) options->driver.perVarStation = true;
  }
  for (const PollItem* item : all) {
    if (item->ref.station >= 0 && !options->driver.perVarStation) {
      *error = "'" + item->text + "': a station prefix needs --per-station";
      return false;
    }
  }
  // Writes alone may go to the broadcast default, as no station replies to it; one polled or
  // once-read variable is enough to refuse it.
  if (options->driver.defaultStation == rk27wire::kBroadcastStation &&
      (!options->variables.empty() || !options->once.empty())) {
    *error = "station " + std::to_string(rk27wire::kBroadcastStation) +
             " is the broadcast address and cannot be read; use -a with " +
             std::to_string(rk27host::kStationRange.low) + " to " +
             std::to_string(rk27host::kStationRange.high);
    return false;
  }
  return true;
}

// What the command line asks for beyond each option on its own: one output, reads the block size
// can serve, a network device that names its host and port and is not given serial-port options.
bool CheckWork(const PollOptions& options, std::string* error) {
  // Each bool adds 0 or 1, so a sum above 1 means that at least two outputs were asked for.
  if (options.json + options.csv + options.watch > 1) {
    *error = "--json, --csv and --watch are different outputs: give one; see --help";
    return false;
  }
  // With an automatic block size there is no fixed limit to test against yet; main has the size
  // chosen after the driver is loaded.
  if (!options.autoBlockSize) {
    for (const std::vector<PollItem>* reads : {&options.variables, &options.once}) {
      for (const PollItem& read : *reads) {
        if (!rk27host::ReadableInBlocks(read.ref, options.driver.blockSize, error)) return false;
      }
    }
  }
  // rfind from position 0 tests for a prefix. The parsed address is dropped: parsing here only
  // reports a malformed host or port as a command-line error, before any line is opened. Other
  // devices pass through untouched.
  for (const char* scheme : {rk27host::kRtuOverTcpScheme, rk27host::kMbapScheme}) {
    rk27host::NetworkAddress address;
    if (options.device.rfind(scheme, 0) == 0 &&
        !rk27host::ParseNetworkAddress(options.device, scheme, &address, error)) {
      return false;
    }
  }
  return rk27host::SerialOptionsFit(options.device, options.line, error);
}

// Every variable polled, read once or written, for the stations the simulated PLC answers.
std::vector<VariableRef> Requests(const PollOptions& options) {
  // Write targets are included along with the reads, and duplicates are kept.
  std::vector<VariableRef> refs;
  for (const PollItem& v : options.variables) refs.push_back(v.ref);
  for (const PollItem& v : options.once) refs.push_back(v.ref);
  for (const WriteItem& w : options.writes) refs.push_back(w.target.ref);
  return refs;
}

}  // namespace

// Returns true with everything resolved and checked, except for --help and --version, which return
// early with names unresolved; callers must test those two first, as main does. On false, error
// holds the message and options is partly filled and not to be used.
bool ParseOptions(int argc, char** argv, PollOptions* options, std::string* error) {
  const std::vector<Option>& table = Options();
  std::vector<option> longOptions;
  // The leading ':' makes getopt_long return ':' for a missing value instead of '?', so the two
  // mistakes get different messages.
  std::string shortOptions = ":";
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].longName.empty()) continue;
    const bool takesValue = !table[i].valueName.empty();
    // Values from 256 up cannot collide with a short option's letter: row 5 returns 261, and 261 -
    // 256 finds the row again.
    longOptions.push_back({table[i].longName.c_str(), takesValue ? required_argument : no_argument,
                           nullptr, kLongId + static_cast<int>(i)});
    // The short form is built from the same row, so -t, which takes a value, adds "t:" and a
    // switch such as -v adds just "v".
    if (table[i].shortName != 0) {
      shortOptions += table[i].shortName;
      if (takesValue) shortOptions += ':';
    }
  }
  // getopt_long reads the array up to an all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  Parsing parsing{options, {}};
  Pending& pending = parsing.pending;
  // Stops getopt from printing its own messages; errors reach the user through error alone.
  opterr = 0;
  optind = 0;  // glibc starts afresh, as a second parse in one process needs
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
    // Both spellings end at the same row. A short letter needs a search, but getopt_long returns
    // only letters registered from this table, so the search succeeds and its result may be
    // dereferenced.
    const Option& o = id >= kLongId
                          ? table[static_cast<size_t>(id - kLongId)]
                          : *std::find_if(table.begin(), table.end(), [&](const Option& row) {
                              return !row.longName.empty() && row.shortName == id;
                            });
    std::string why;
    // optarg is null for a switch, and a std::string must not be built from null, so the handler
    // gets an empty text.
    if (!o.apply(optarg != nullptr ? optarg : "", &parsing, &why)) {
      *error = rk27host::OptionName(o.longName, o.shortName) + ": " + why;
      return false;
    }
  }
  // Tested after the loop, so a bad option is still reported, but before the device is required,
  // so --help works alone.
  if (options->help || options->version) return true;
  // A plan opens no line, so the first positional argument is already a variable. CheckWork and
  // the simulated PLC are left out, as both concern a device.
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
  // getopt_long has moved options ahead of the other arguments, so the first one left is the
  // device even when options followed it.
  options->device = argv[optind++];
  options->useSim = options->device == rk27simlink::kSimDevice;
  for (; optind < argc; ++optind) pending.variables.push_back(argv[optind]);
  // Handled before the test for missing work, because a scan rightly names no variables.
  if (!options->scanStations.empty()) {
    if (!pending.variables.empty() || !pending.once.empty() || !pending.writes.empty()) {
      *error = "--scan probes stations and takes no variables, --once or --write; see --help";
      return false;
    }
    if (options->driver.relayMode) {
      *error = "--scan probes with Modbus frames and takes no --relay; see --help";
      return false;
    }
    if (options->csv || options->watch) {
      *error = "--scan lists stations, not passes: it takes no --csv or --watch; see --help";
      return false;
    }
    if (!CheckWork(*options, error)) return false;
    // The empty list stands for the requests: a scan names none that the simulated PLC would have
    // to cover.
    options->sim.plc = rk27simlink::SimulatedPlcFor(options->sim, options->driver, {});
    return true;
  }
  if (pending.variables.empty() && pending.once.empty() && pending.writes.empty()) {
    *error = "nothing to do: name variables or tags to poll, --once or --write; see --help";
    return false;
  }
  // The order matters: ResolveAll fills the references the other two inspect, and CheckStations
  // may turn on per-variable stations before the driver settings are used below.
  if (!ResolveAll(pending, options, error) || !CheckStations(options, error) ||
      !CheckWork(*options, error)) {
    return false;
  }
  // Done for a real device too, since main registers the simulated backend whichever device was
  // named.
  options->sim.plc =
      rk27simlink::SimulatedPlcFor(options->sim, options->driver, Requests(*options));
  return true;
}

// The fixed text frames a list generated from the option table, so a new row shows up here by
// itself, while syntax, exit statuses and examples must be kept in step by hand.
std::string HelpText() {
  std::ostringstream out;
  out << "Usage: rk27poll [OPTION...] DEVICE|sim [VARIABLE|TAG...]\n"
         "       rk27poll --scan LIST [OPTION...] DEVICE\n"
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
         "Writes take the same types, each value checked against its type's range; values\n"
         "after @hex and @bin are read in that radix (prefix optional), the others decimal,\n"
         "0x hex or 0b binary:\n"
         "  --write D10@s16=-5  --write D200@f32=3.5  --write D0:3@hex=1,2,FF  --write D8@bin=101\n"
         "  --write Y0=1,0,1 (without a count the values set it)\n"
         "Rows name a tag (Name[i] for value i of a tag of several values) or the reference\n"
         "that reads the value (D202@f32); a tag's value has the decimals its scale resolves.\n"
         "A value never read shows as -, one whose last read failed is marked stale.\n"
         "The summary counts per station the requests, answered, retries, given up, exception\n"
         "replies by name and the response time (mean, max), and refused replies by cause.\n"
         "--scan LIST DEVICE probes stations instead of polling: exit 0 when any answered, 1\n"
         "when none did.\n"
         "Exit status: 0 when every pass and write succeeded, 1 when something failed or no\n"
         "pass completed, 2 for a bad command line, 3 when the driver or the line cannot be set\n"
         "up (also when another program holds the line).\n";
  for (const Option& o : Options()) {
    // The same test that keeps headings out of getopt_long's array; here they start a new block.
    if (o.longName.empty()) {
      out << "\n" << o.help << "\n";
      continue;
    }
    out << rk27cli::OptionLine(o.shortName, o.longName, o.valueName, o.help, kHelpLayout);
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
         "  rk27poll --tags examples/plant.json sim FlowTotal HeaterPower --csv --cycles 3\n"
         "  rk27poll tcp://192.168.1.50:4001 D100:10   (serial device server, RTU over TCP)\n"
         "  rk27poll mbap://192.168.1.60:502 -a 3 D100:10   (Modbus TCP gateway, unit id 3)\n"
         "  rk27poll --scan 1-247 -o 0.05 /dev/ttyUSB0 -b 9600   (which stations answer)\n"
         "  rk27poll --plan -b 9600 --block-size auto D0:2 D2 D40:4 M3 M10:4\n";
  return out.str();
}

// Draws on the same table as the parser and the help text, so its rows cannot drift from the
// options accepted.
std::vector<rk27host::OptionHelp> OptionHelpRows() {
  return rk27host::HelpOf(Options());
}

}  // namespace rk27poll
