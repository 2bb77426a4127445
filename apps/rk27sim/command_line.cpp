/*
 * Reads rk27sim's arguments into a CommandLine and writes its help, both from one table of
 * options. Each row pairs the text shown with a function that checks a value and stores it, so a
 * new option is one new row. ParseCommandLine starts from the defaults, applies the rows in the
 * order of the arguments, then checks what only the whole line can tell: that one line is served
 * and that its options go together. Usage prints the same rows, headings included.
 */
#include "rk27sim/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "cli/help_layout.h"
#include "wire/modbus_limits.h"
#include "wire/wire_time.h"

namespace rk27sim {
namespace {

using rk27wire::kDefaultBaud;
using rk27wire::kDefaultParity;
using rk27wire::kDefaultStopBits;

// Takes decimal numbers only: in 0x10 strtoll stops at the x, so the test of the end refuses it.
// *value may be written even when the result is false, so it counts only on true.
bool ParseInteger(const std::string& text, long long low, long long high, long long* value) {
  // strtoll gives 0 for an empty text and leaves end on the terminator, so without this test an
  // empty value would pass as 0 wherever the range holds 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success; an error left by an earlier
  // call would otherwise refuse a good number.
  errno = 0;
  *value = std::strtoll(text.c_str(), &end, 10);
  // A number beyond long long is refused through errno, trailing characters through end, and the
  // rest by the caller's range.
  return errno == 0 && *end == '\0' && *value >= low && *value <= high;
}

// Splits at the first equals sign and lets the area of the address decide the range of the value.
// For D100=5 the address is D100 and the value 5. *preset is written only on success.
bool ParsePreset(const std::string& text, Preset* preset) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  const std::optional<DeviceAddress> address = ParseDeviceAddress(text.substr(0, equals));
  if (!address) return false;
  const AreaKind kind = AreaByNumber(address->areaType)->kind;
  // The range spans the signed and the unsigned reading of the same bits: for a register -1 and
  // 65535 both pass, and ApplyPreset stores 0xFFFF for either. A 32-bit counter likewise runs from
  // INT32_MIN to UINT32_MAX, which only a type wider than 32 bits can hold together.
  const long long low = kind == AreaKind::kBits ? 0 : kind == AreaKind::kWords ? -32768 : INT32_MIN;
  const long long high = kind == AreaKind::kBits    ? 1
                         : kind == AreaKind::kWords ? 65535
                                                    : UINT32_MAX;
  long long value = 0;
  if (!ParseInteger(text.substr(equals + 1), low, high, &value)) return false;
  *preset = Preset{*address, value};
  return true;
}

// Takes an option into the command line, with its value (empty for a flag); false with what the
// value should be.
using Apply =
    std::function<bool(const std::string& value, CommandLine& line, std::string* expected)>;

// Makes the function for a whole-number option. The store function runs only after the range
// check, so the narrowing casts in the table rely on low and high fitting the field. The lambda
// copies its captures because it outlives this call, inside the table.
Apply Integer(long long low, long long high, std::function<void(CommandLine&, long long)> store) {
  return [=](const std::string& text, CommandLine& line, std::string* expected) {
    long long value = 0;
    if (!ParseInteger(text, low, high, &value)) {
      *expected = "a number from " + std::to_string(low) + " to " + std::to_string(high);
      return false;
    }
    store(line, value);
    return true;
  };
}

// The member pointer says which probability in settings.faults the option sets, so one function
// serves all the fault rows that take a probability.
Apply Probability(double FaultSettings::*field) {
  return [=](const std::string& text, CommandLine& line, std::string* expected) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The range is tested in the positive and then negated to refuse NaN, which strtod accepts as
    // "nan". Every comparison with NaN is false, so a test for value < 0 or value > 1 would let it
    // through.
    if (text.empty() || *end != '\0' || !(value >= 0 && value <= 1)) {
      *expected = "a probability from 0 to 1";
      return false;
    }
    line.settings.faults.*field = value;
    return true;
  };
}

bool ParseBaud(const std::string& text, CommandLine& line, std::string* expected) {
  long long baud = 0;
  // The upper bound only keeps the cast to int below exact; which rates are taken is decided by
  // IsStandardBaud.
  if (!ParseInteger(text, 0, INT32_MAX, &baud) || !rk27wire::IsStandardBaud(baud)) {
    *expected = "a standard rate (" + rk27wire::StandardBaudsText() + ")";
    return false;
  }
  line.settings.baud = static_cast<int>(baud);
  return true;
}

bool ParseParity(const std::string& text, CommandLine& line, std::string* expected) {
  // Zero means that the name is not a parity, so it can never serve as the code of one.
  const char parity = rk27wire::ParityFromName(text);
  if (parity == 0) {
    *expected = rk27wire::ParityNamesText();
    return false;
  }
  line.settings.parity = parity;
  return true;
}

// [HOST:]PORT, the host 127.0.0.1 unless named.
Apply Listen(Network network) {
  // --tcp and --mbap both write the same host, port and network fields, so the later one on the
  // command line sets the port and the protocol.
  return [=](const std::string& text, CommandLine& line, std::string* expected) {
    // Splitting at the last colon leaves those of an IPv6 host alone: [::1]:502 gives the host
    // [::1] and the port 502.
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
    long long port = 0;
    // Without a colon, npos + 1 wraps to 0 and substr returns the whole text, so 5020 is read as a
    // port alone. A colon with nothing before it, as in :502, is refused.
    if (!ParseInteger(text.substr(colon + 1), 0, 65535, &port) ||
        (colon != std::string::npos && host.empty())) {
      *expected = "[HOST:]PORT with a port from 0 (any free one) to 65535";
      return false;
    }
    // An IPv6 address comes in brackets, as in [::1]:502.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    // The brackets are dropped for storage, [::1] becoming ::1, and ServedLine in main.cpp puts
    // them back. A port given alone leaves the host as it is.
    if (!host.empty())
      line.settings.listenHost = bracketed ? host.substr(1, host.size() - 2) : host;
    line.settings.listenPort = static_cast<int>(port);
    line.settings.network = network;
    return true;
  };
}

// Presets are only collected here and applied once parsing is over, so --station may follow
// --preset. They keep their order: when an address is preset twice, the later value is written
// last.
bool AddPreset(const std::string& text, CommandLine& line, std::string* expected) {
  Preset preset{};
  if (!ParsePreset(text, &preset)) {
    *expected = "AREA ADDRESS=VALUE within the area and the value's range, as D100=5";
    return false;
  }
  line.presets.push_back(preset);
  return true;
}

// A flag receives an empty value, ignores it and cannot fail, so it never fills in what was
// expected.
Apply Flag(std::function<void(CommandLine&)> set) {
  return [=](const std::string&, CommandLine& line, std::string*) {
    set(line);
    return true;
  };
}

// One option: how --help shows it and how the command line takes it.
struct Row {
  OptionText text;
  Apply apply;  // null for a heading
};

// The empty long name is what marks a heading. Find skips such rows, which keeps their null apply
// from being called.
Row Heading(const std::string& text) {
  return {{"", 0, "", text}, nullptr};
}

// What the command line holds before its arguments are taken, and what --help names as the
// defaults.
CommandLine Defaults() {
  // Only the serial format is set here; everything else keeps the value its own type gives it.
  CommandLine line;
  line.settings.baud = kDefaultBaud;
  line.settings.parity = kDefaultParity;
  line.settings.stopBits = kDefaultStopBits;
  return line;
}

// Where a text quotes a default or a named limit, it is built from the same value the program
// uses, which keeps help and behavior in step. The order of the rows is the order of the help, and
// a heading covers the rows up to the next one.
std::vector<Row> Rows() {
  const SimSettings defaults = Defaults().settings;
  const FaultSettings& faults = defaults.faults;
  return {
      Heading("Line:"),
      {{"pty", 0, "",
        "open a pseudo-terminal and serve its master side; the first line of the output ends "
        "with the path of its slave side"},
       Flag([](CommandLine& l) { l.pty = true; })},
      {{"tcp", 0, "[HOST:]PORT",
        "serve RTU frames over TCP, as a serial device server carries them; HOST defaults to " +
            defaults.listenHost +
            ", PORT 0 picks a free port; the first line of the output ends with the address to "
            "poll, tcp://HOST:PORT"},
       Listen(Network::kRtuOverTcp)},
      {{"mbap", 0, "[HOST:]PORT",
        "serve Modbus TCP, as a gateway to the RTU line does (unit id = station); the first "
        "line ends with mbap://HOST:PORT. Both serve several clients in turn, as the one line "
        "behind them would"},
       Listen(Network::kModbusTcp)},
      {{"pace", 0, "",
        "answer at the pace of a real line of --baud, --parity and --stop: a reply begins after "
        "the request's transmission time and the 3.5-character silent interval, and every "
        "character takes its bits (default for --pty, --tcp and --mbap)"},
       Flag([](CommandLine& l) { l.pace = true; })},
      {{"no-pace", 0, "", "answer at once (default on a serial DEVICE)"},
       Flag([](CommandLine& l) { l.pace = false; })},
      {{"turnaround", 0, "MS",
        "with --pace, start each reply MS ms later, as a PLC that takes that long to answer, 0 "
        "to " +
            std::to_string(rk27wire::kMaxTurnaroundMs) + " (default " +
            std::to_string(defaults.turnaround.count()) + ")"},
       Integer(0, rk27wire::kMaxTurnaroundMs,
               [](CommandLine& l, long long v) {
                 l.settings.turnaround = std::chrono::milliseconds(v);
               })},
      {{"baud", 'b', "N",
        "baud rate: " + rk27wire::StandardBaudsText() + " (default " +
            std::to_string(defaults.baud) + ", as rk27poll)"},
       ParseBaud},
      {{"parity", 'P', "P",
        rk27wire::ParityNamesText() + ", or its first letter (default " +
            rk27wire::ParityName(defaults.parity) + ", as rk27poll)"},
       ParseParity},
      {{"stop", 's', "N",
        "stop bits, " + std::to_string(rk27wire::kMinStopBits) + " or " +
            std::to_string(rk27wire::kMaxStopBits) + " (default " +
            std::to_string(defaults.stopBits) + ")"},
       Integer(rk27wire::kMinStopBits, rk27wire::kMaxStopBits,
               [](CommandLine& l, long long v) { l.settings.stopBits = static_cast<int>(v); })},
      Heading("Stations:"),
      {{"station", 'a', "N",
        "a station to simulate, " + std::to_string(rk27wire::kFirstStation) + " to " +
            std::to_string(rk27wire::kLastStation) + "; repeat for more (default " +
            std::to_string(defaults.stations.front()) + ")"},
       Integer(rk27wire::kFirstStation, rk27wire::kLastStation,
               [](CommandLine& l, long long v) {
                 // Appends, so that --station 1 --station 2 simulates both. This relies on
                 // ParseCommandLine having emptied the list, or the default station would remain
                 // beside the named ones.
                 l.settings.stations.push_back(static_cast<int>(v));
               })},
      {{"relay", 0, "", "accept relay frames instead of Modbus RTU requests"},
       Flag([](CommandLine& l) { l.settings.relay = true; })},
      {{"echo", 0, "",
        "send every request back before its reply, as a 2-wire RS-485 adapter without echo "
        "suppression returns what the master sends (not with --mbap)"},
       Flag([](CommandLine& l) { l.settings.echo = true; })},
      {{"no-live", 0, "",
        "keep every value still (by default D0 counts up every 100 ms and M0 toggles every "
        "500 ms)"},
       Flag([](CommandLine& l) { l.settings.live = false; })},
      {{"preset", 0, "A=V",
        "set a value before serving, on every station: D100=5, M7=1, X17=1 (octal), SD8000=3, "
        "CV200=100000 (32 bits); repeatable. Preset from the start: D100..D109 = 100..109, "
        "X0..X7 = 0xA5, CV200 = 100000, CV201 = 0x12345678"},
       AddPreset},
      Heading("Faults, each with a probability from 0 to 1 per reply (default 0):"),
      {{"drop", 0, "P", "no reply"}, Probability(&FaultSettings::drop)},
      {{"delay", 0, "P", "reply sent after --delay-ms"}, Probability(&FaultSettings::delay)},
      {{"truncate", 0, "P", "reply cut short"}, Probability(&FaultSettings::truncate)},
      {{"corrupt", 0, "P",
        "one bit of the reply flipped; with --mbap, as a gateway whose serial reply fails its "
        "CRC: exception 11 (gateway target failed to respond) or no reply, each half the time"},
       Probability(&FaultSettings::corrupt)},
      {{"duplicate", 0, "P", "reply sent twice"}, Probability(&FaultSettings::duplicate)},
      {{"exception", 0, "P", "exception reply (code 4, device failure) instead of the data"},
       Probability(&FaultSettings::exception)},
      {{"wrong-framing", 0, "P",
        "the reply garbled as a master at twice the baud rate reads it, as on a line whose ends "
        "disagree on their settings; with --mbap as --corrupt"},
       Probability(&FaultSettings::wrongFraming)},
      {{"delay-ms", 0, "MS",
        "delay of a delayed reply, 0 to " + std::to_string(kMaxFaultDelayMs) + " (default " +
            std::to_string(faults.delayMs) + ")"},
       Integer(
           0, kMaxFaultDelayMs,
           [](CommandLine& l, long long v) { l.settings.faults.delayMs = static_cast<int>(v); })},
      {{"seed", 0, "N", "seed of the fault draws (default " + std::to_string(faults.seed) + ")"},
       Integer(
           0, kMaxFaultSeed,
           [](CommandLine& l, long long v) { l.settings.faults.seed = static_cast<unsigned>(v); })},
      Heading("Program:"),
      {{"help", 'h', "", "show this text"}, Flag([](CommandLine& l) { l.help = true; })},
      {{"version", 0, "", "show the version of rk27sim"},
       Flag([](CommandLine& l) { l.version = true; })},
  };
}

// Built at the first call and kept until the program ends, so the row pointers that Find returns
// stay valid.
const std::vector<Row>& Table() {
  static const std::vector<Row> table = Rows();
  return table;
}

// The option an argument names by its long or its short form.
const Row* Find(const std::string& argument) {
  // Matches whole arguments only: --baud=9600 and -b9600 find no row, and ParseCommandLine reports
  // them as unknown. A value is given as the next argument.
  for (const Row& row : Table()) {
    const OptionText& o = row.text;
    // Without this skip a bare -- would match the first heading, whose long name is empty.
    if (o.longName.empty()) continue;
    if (argument == "--" + o.longName ||
        (o.shortName != 0 && argument == std::string("-") + o.shortName)) {
      return &row;
    }
  }
  return nullptr;
}

// "--baud (-b)": how a message names an option.
std::string NameOf(const OptionText& o) {
  return "--" + o.longName + (o.shortName != 0 ? std::string(" (-") + o.shortName + ")" : "");
}

// Help from column 22, lines up to 80 wide.
constexpr rk27cli::HelpLayout kHelpLayout{22, 80, false};
}  // namespace

// *line is overwritten from the start, and on false it holds whatever was taken before the error.
// Options apply from left to right, so a repeated one that holds a single value keeps the last.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error) {
  *line = Defaults();
  line->settings.stations.clear();  // the default station applies only when none is named
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const Row* row = Find(argument);
    if (row != nullptr) {
      const OptionText& o = row->text;
      const bool takesValue = !o.valueName.empty();
      // Only the end of the arguments counts as a missing value. Otherwise the next argument is
      // taken whatever it looks like: in --baud --pty the text --pty is refused as a rate.
      if (takesValue && i + 1 == arguments.size()) {
        *error = "--" + o.longName + " needs a value";
        return false;
      }
      // Advancing i here consumes the value, which the loop would otherwise take for an option or
      // a device.
      const std::string value = takesValue ? arguments[++i] : "";
      std::string expected;
      if (!row->apply(value, *line, &expected)) {
        *error = NameOf(o) + ": '" + value + "' is not " + expected;
        return false;
      }
    } else if (argument.rfind("-", 0) == 0) {
      *error = "unknown option " + argument;
      return false;
    } else if (!line->settings.device.empty()) {
      *error = "more than one device: " + line->settings.device + " and " + argument;
      return false;
    } else {
      line->settings.device = argument;
    }
  }
  if (line->settings.stations.empty()) line->settings.stations = SimSettings{}.stations;
  // Asking for help or the version needs no line to serve, so the checks below are skipped. The
  // arguments have all been read by now, so a bad one is still an error, even after --help.
  if (line->help || line->version) return true;
  const bool network = line->settings.network != Network::kNone;
  if (line->pty + !line->settings.device.empty() + network != 1) {
    *error = "name one of a DEVICE, --pty, --tcp or --mbap";
    return false;
  }
  if (line->settings.network == Network::kModbusTcp && line->settings.relay) {
    *error = "--relay does not go with --mbap: relay frames do not travel over Modbus TCP";
    return false;
  }
  if (line->settings.network == Network::kModbusTcp && line->settings.echo) {
    *error = "--echo does not go with --mbap: an echo belongs to a serial line";
    return false;
  }
  // Settled last because the default depends on the line served: no pacing with a device, pacing
  // otherwise. An explicit --pace or --no-pace wins wherever it stood among the arguments.
  line->settings.pace = line->pace.value_or(line->settings.device.empty());
  return true;
}

// Copies the texts without their apply functions, so callers can lay out the options but not run
// them.
std::vector<OptionText> OptionTexts() {
  std::vector<OptionText> texts;
  for (const Row& row : Table()) texts.push_back(row.text);
  return texts;
}
std::string Usage() {
  std::ostringstream out;
  out << "usage: rk27sim DEVICE|--pty|--tcp [HOST:]PORT|--mbap [HOST:]PORT [options]\n"
         "Simulates RK27 PLC stations on a serial line, answering Modbus RTU requests\n"
         "(or relay frames with --relay) from one register image per station.\n"
         "DEVICE is the serial device to serve.\n";
  for (const OptionText& o : OptionTexts()) {
    // A heading has no option columns to align, so it is printed on its own after a blank line
    // instead of going through the layout.
    if (o.longName.empty()) {
      out << "\n" << o.help << "\n";
      continue;
    }
    out << rk27cli::OptionLine(o.shortName, o.longName, o.valueName, o.help, kHelpLayout);
  }
  out << "\nThe first line says the settings and the line served; runs until SIGINT or SIGTERM,\n"
         "then prints its counters (relay frames and garbled replies, misframed, among them).\n";
  return out.str();
}

}  // namespace rk27sim
