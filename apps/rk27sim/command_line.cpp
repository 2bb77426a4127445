#include "rk27sim/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "wire/modbus_limits.h"
#include "wire/wire_time.h"

namespace rk27sim {
namespace {

using rk27wire::kDefaultBaud;
using rk27wire::kDefaultParity;
using rk27wire::kDefaultStopBits;

// Short forms of the line flags, as rk27poll spells them.
const std::map<std::string, std::string> kShortForms = {
    {"-b", "--baud"}, {"-P", "--parity"}, {"-s", "--stop"}, {"-a", "--station"}};

bool ParseInteger(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && *value >= low && *value <= high;
}

bool ParsePreset(const std::string& text, Preset* preset) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  const std::optional<DeviceAddress> address = ParseDeviceAddress(text.substr(0, equals));
  if (!address) return false;
  const AreaKind kind = AreaByNumber(address->areaType)->kind;
  const long long low = kind == AreaKind::kBits ? 0 : kind == AreaKind::kWords ? -32768 : INT32_MIN;
  const long long high = kind == AreaKind::kBits    ? 1
                         : kind == AreaKind::kWords ? 65535
                                                    : UINT32_MAX;
  long long value = 0;
  if (!ParseInteger(text.substr(equals + 1), low, high, &value)) return false;
  *preset = Preset{*address, value};
  return true;
}

// Takes an option's value into the command line; false with what the value should be.
using ValueOption =
    std::function<bool(const std::string& value, CommandLine& line, std::string* expected)>;

ValueOption Integer(long long low, long long high,
                    std::function<void(CommandLine&, long long)> store) {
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

ValueOption Probability(double FaultSettings::*field) {
  return [=](const std::string& text, CommandLine& line, std::string* expected) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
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
  if (!ParseInteger(text, 0, INT32_MAX, &baud) || !rk27wire::IsStandardBaud(baud)) {
    *expected = "a standard rate (" + rk27wire::StandardBaudsText() + ")";
    return false;
  }
  line.settings.baud = static_cast<int>(baud);
  return true;
}

bool ParseParity(const std::string& text, CommandLine& line, std::string* expected) {
  const char parity = rk27wire::ParityFromName(text);
  if (parity == 0) {
    *expected = rk27wire::ParityNamesText();
    return false;
  }
  line.settings.parity = parity;
  return true;
}

// [HOST:]PORT, the host 127.0.0.1 unless named.
ValueOption Listen(Network network) {
  return [=](const std::string& text, CommandLine& line, std::string* expected) {
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
    long long port = 0;
    if (!ParseInteger(text.substr(colon + 1), 0, 65535, &port) ||
        (colon != std::string::npos && host.empty())) {
      *expected = "[HOST:]PORT with a port from 0 (any free one) to 65535";
      return false;
    }
    // An IPv6 address comes in brackets, as in [::1]:502.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (!host.empty())
      line.settings.listenHost = bracketed ? host.substr(1, host.size() - 2) : host;
    line.settings.listenPort = static_cast<int>(port);
    line.settings.network = network;
    return true;
  };
}

bool AddPreset(const std::string& text, CommandLine& line, std::string* expected) {
  Preset preset{};
  if (!ParsePreset(text, &preset)) {
    *expected = "AREA ADDRESS=VALUE within the area and the value's range, as D100=5";
    return false;
  }
  line.presets.push_back(preset);
  return true;
}

// Options that take a value; each parser reports whether the value is acceptable.
const std::map<std::string, ValueOption>& ValueOptions() {
  static const std::map<std::string, ValueOption> options = {
      {"--baud", ParseBaud},
      {"--parity", ParseParity},
      {"--stop",
       Integer(rk27wire::kMinStopBits, rk27wire::kMaxStopBits,
               [](CommandLine& l, long long v) { l.settings.stopBits = static_cast<int>(v); })},
      {"--station", Integer(rk27wire::kFirstStation, rk27wire::kLastStation,
                            [](CommandLine& l, long long v) {
                              l.settings.stations.push_back(static_cast<int>(v));
                            })},
      {"--preset", AddPreset},
      {"--tcp", Listen(Network::kRtuOverTcp)},
      {"--mbap", Listen(Network::kModbusTcp)},
      {"--drop", Probability(&FaultSettings::drop)},
      {"--delay", Probability(&FaultSettings::delay)},
      {"--truncate", Probability(&FaultSettings::truncate)},
      {"--corrupt", Probability(&FaultSettings::corrupt)},
      {"--duplicate", Probability(&FaultSettings::duplicate)},
      {"--exception", Probability(&FaultSettings::exception)},
      {"--delay-ms", Integer(0, kMaxFaultDelayMs,
                             [](CommandLine& l, long long v) {
                               l.settings.faults.delayMs = static_cast<int>(v);
                             })},
      {"--turnaround", Integer(0, rk27wire::kMaxTurnaroundMs,
                               [](CommandLine& l, long long v) {
                                 l.settings.turnaround = std::chrono::milliseconds(v);
                               })},
      {"--seed", Integer(0, kMaxFaultSeed,
                         [](CommandLine& l, long long v) {
                           l.settings.faults.seed = static_cast<unsigned>(v);
                         })},
  };
  return options;
}

constexpr size_t kHelpColumn = 22;
constexpr size_t kHelpWidth = 80;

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

std::string ShortForm(const std::string& longName) {
  for (const auto& [shortName, name] : kShortForms) {
    if (name == longName) return " (" + shortName + ")";
  }
  return "";
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error) {
  *line = CommandLine{};
  line->settings.baud = kDefaultBaud;
  line->settings.parity = kDefaultParity;
  line->settings.stopBits = kDefaultStopBits;
  line->settings.stations.clear();  // the default station applies only when none is named
  for (size_t i = 0; i < arguments.size(); ++i) {
    const auto alias = kShortForms.find(arguments[i]);
    const std::string& argument = alias != kShortForms.end() ? alias->second : arguments[i];
    const auto option = ValueOptions().find(argument);
    if (argument == "--help" || argument == "-h") {
      line->help = true;
    } else if (argument == "--version") {
      line->version = true;
    } else if (argument == "--pty") {
      line->pty = true;
    } else if (argument == "--pace" || argument == "--no-pace") {
      line->pace = argument == "--pace";
    } else if (argument == "--relay") {
      line->settings.relay = true;
    } else if (argument == "--no-live") {
      line->settings.live = false;
    } else if (option != ValueOptions().end()) {
      if (i + 1 == arguments.size()) {
        *error = argument + " needs a value";
        return false;
      }
      std::string expected;
      if (!option->second(arguments[++i], *line, &expected)) {
        *error = argument + ShortForm(argument) + ": '" + arguments[i] + "' is not " + expected;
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
  line->settings.pace = line->pace.value_or(line->settings.device.empty());
  return true;
}

std::vector<OptionText> OptionTexts() {
  SimSettings defaults;
  defaults.baud = kDefaultBaud;
  defaults.parity = kDefaultParity;
  defaults.stopBits = kDefaultStopBits;
  const FaultSettings& faults = defaults.faults;
  return {
      {"", 0, "", "Line:"},
      {"pty", 0, "",
       "open a pseudo-terminal and serve its master side; the first line of the output ends "
       "with the path of its slave side"},
      {"tcp", 0, "[HOST:]PORT",
       "serve RTU frames over TCP, as a serial device server carries them; HOST defaults to " +
           defaults.listenHost +
           ", PORT 0 picks a free port; the first line of the output ends with the address to "
           "poll, tcp://HOST:PORT"},
      {"mbap", 0, "[HOST:]PORT",
       "serve Modbus TCP, as a gateway to the RTU line does (unit id = station); the first line "
       "ends with mbap://HOST:PORT. Both serve several clients in turn, as the one line behind "
       "them would"},
      {"pace", 0, "",
       "answer at the pace of a real line of --baud, --parity and --stop: a reply begins after "
       "the request's transmission time and the 3.5-character silent interval, and every "
       "character takes its bits (default for --pty, --tcp and --mbap)"},
      {"no-pace", 0, "", "answer at once (default on a serial DEVICE)"},
      {"turnaround", 0, "MS",
       "with --pace, start each reply MS ms later, as a PLC that takes that long to answer, 0 to " +
           std::to_string(rk27wire::kMaxTurnaroundMs) + " (default " +
           std::to_string(defaults.turnaround.count()) + ")"},
      {"baud", 'b', "N",
       "baud rate: " + rk27wire::StandardBaudsText() + " (default " +
           std::to_string(defaults.baud) + ", as rk27poll)"},
      {"parity", 'P', "P",
       rk27wire::ParityNamesText() + " (default " + rk27wire::ParityName(defaults.parity) +
           ", as rk27poll)"},
      {"stop", 's', "N",
       "stop bits, " + std::to_string(rk27wire::kMinStopBits) + " or " +
           std::to_string(rk27wire::kMaxStopBits) + " (default " +
           std::to_string(defaults.stopBits) + ")"},
      {"", 0, "", "Stations:"},
      {"station", 'a', "N",
       "a station to simulate, " + std::to_string(rk27wire::kFirstStation) + " to " +
           std::to_string(rk27wire::kLastStation) + "; repeat for more (default " +
           std::to_string(defaults.stations.front()) + ")"},
      {"relay", 0, "", "accept relay frames instead of Modbus RTU requests"},
      {"no-live", 0, "",
       "keep every value still (by default D0 counts up every 100 ms and M0 toggles every "
       "500 ms)"},
      {"preset", 0, "A=V",
       "set a value before serving, on every station: D100=5, M7=1, X17=1 (octal), SD8000=3, "
       "CV200=100000 (32 bits); repeatable. Preset from the start: D100..D109 = 100..109, "
       "X0..X7 = 0xA5, CV200 = 100000, CV201 = 0x12345678"},
      {"", 0, "", "Faults, each with a probability from 0 to 1 per reply (default 0):"},
      {"drop", 0, "P", "no reply"},
      {"delay", 0, "P", "reply sent after --delay-ms"},
      {"truncate", 0, "P", "reply cut short"},
      {"corrupt", 0, "P", "one bit of the reply flipped"},
      {"duplicate", 0, "P", "reply sent twice"},
      {"exception", 0, "P", "exception reply (code 4, device failure) instead of the data"},
      {"delay-ms", 0, "MS",
       "delay of a delayed reply, 0 to " + std::to_string(kMaxFaultDelayMs) + " (default " +
           std::to_string(faults.delayMs) + ")"},
      {"seed", 0, "N", "seed of the fault draws (default " + std::to_string(faults.seed) + ")"},
      {"", 0, "", "Program:"},
      {"help", 'h', "", "show this text"},
      {"version", 0, "", "show the version of rk27sim"},
  };
}

std::string Usage() {
  std::ostringstream out;
  out << "usage: rk27sim DEVICE|--pty|--tcp [HOST:]PORT|--mbap [HOST:]PORT [options]\n"
         "Simulates RK27 PLC stations on a serial line, answering Modbus RTU requests\n"
         "(or relay frames with --relay) from one register image per station.\n"
         "DEVICE is the serial device to serve.\n";
  for (const OptionText& o : OptionTexts()) {
    if (o.longName.empty()) {
      out << "\n" << o.help << "\n";
      continue;
    }
    std::string left = o.shortName != 0 ? std::string("  -") + o.shortName + ", " : "  ";
    left += "--" + o.longName;
    if (!o.valueName.empty()) left += " " + o.valueName;
    out << left << std::string(left.size() < kHelpColumn ? kHelpColumn - left.size() : 1, ' ')
        << Wrapped(o.help) << "\n";
  }
  out << "\nThe first line says the settings and the line served; runs until SIGINT or SIGTERM,\n"
         "then prints its counters (relay frames served among them).\n";
  return out.str();
}

}  // namespace rk27sim
