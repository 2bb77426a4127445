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
      {"--wrong-framing", Probability(&FaultSettings::wrongFraming)},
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
    } else if (argument == "--echo") {
      line->settings.echo = true;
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
  if (line->settings.network == Network::kModbusTcp && line->settings.echo) {
    *error = "--echo does not go with --mbap: an echo belongs to a serial line";
    return false;
  }
  line->settings.pace = line->pace.value_or(line->settings.device.empty());
  return true;
}

std::string Usage() {
  SimSettings defaults;
  defaults.baud = kDefaultBaud;
  defaults.parity = kDefaultParity;
  defaults.stopBits = kDefaultStopBits;
  const FaultSettings& faults = defaults.faults;
  std::ostringstream out;
  out << "usage: rk27sim DEVICE|--pty|--tcp [HOST:]PORT|--mbap [HOST:]PORT [options]\n"
         "Simulates RK27 PLC stations on a serial line, answering Modbus RTU requests\n"
         "(or relay frames with --relay) from one register image per station.\n"
         "\n"
         "  DEVICE           serial device to serve\n"
         "  --pty            open a pseudo-terminal and serve its master side; the first line\n"
         "                   of the output ends with the path of its slave side\n"
         "  --tcp [HOST:]PORT  serve RTU frames over TCP, as a serial device server carries\n"
         "                   them; HOST defaults to "
      << defaults.listenHost
      << ", PORT 0 picks a free port; the first line\n"
         "                   of the output ends with the address to poll, tcp://HOST:PORT\n"
         "  --mbap [HOST:]PORT  serve Modbus TCP, as a gateway to the RTU line does (unit id =\n"
         "                   station); the first line ends with mbap://HOST:PORT. Both serve\n"
         "                   several clients in turn, as the one line behind them would\n"
         "  --pace           answer at the pace of a real line of --baud, --parity and --stop:\n"
         "                   a reply begins after the request's transmission time and the\n"
         "                   3.5-character silent interval, and every character takes its bits\n"
         "                   (default for --pty, --tcp and --mbap)\n"
         "  --no-pace        answer at once (default on a serial DEVICE)\n"
         "  --turnaround MS  with --pace, start each reply MS ms later, as a PLC that takes that\n"
         "                   long to answer, 0 to "
      << rk27wire::kMaxTurnaroundMs << " (default " << defaults.turnaround.count()
      << ")\n"
         "  -b, --baud N     baud rate: "
      << rk27wire::StandardBaudsText()
      << "\n"
         "                   (default "
      << defaults.baud
      << ", as rk27poll)\n"
         "  -P, --parity P   "
      << rk27wire::ParityNamesText() << ", or its first letter (default "
      << rk27wire::ParityName(defaults.parity)
      << ", as rk27poll)\n"
         "  -s, --stop N     stop bits, "
      << rk27wire::kMinStopBits << " or " << rk27wire::kMaxStopBits << " (default "
      << defaults.stopBits
      << ")\n"
         "  -a, --station N  a station to simulate, "
      << rk27wire::kFirstStation << " to " << rk27wire::kLastStation
      << "; repeat for more (default " << defaults.stations.front()
      << ")\n"
         "  --relay          accept relay frames instead of Modbus RTU requests\n"
         "  --echo           send every request back before its reply, as a 2-wire RS-485\n"
         "                   adapter without echo suppression returns what the master sends\n"
         "  --no-live        keep every value still (by default D0 counts up every 100 ms and\n"
         "                   M0 toggles every 500 ms)\n"
         "  --preset A=V     set a value before serving, on every station: D100=5, M7=1,\n"
         "                   X17=1 (octal), SD8000=3, CV200=100000 (32 bits); repeatable.\n"
         "                   Preset from the start: D100..D109 = 100..109, X0..X7 = 0xA5,\n"
         "                   CV200 = 100000, CV201 = 0x12345678\n"
         "\n"
         "Faults, each with a probability from 0 to 1 per reply (default 0):\n"
         "  --drop P         no reply\n"
         "  --delay P        reply sent after --delay-ms\n"
         "  --truncate P     reply cut short\n"
         "  --corrupt P      one bit of the reply flipped; with --mbap, as a gateway whose\n"
         "                   serial reply fails its CRC: exception 11 (gateway target failed\n"
         "                   to respond) or no reply, each half the time\n"
         "  --duplicate P    reply sent twice\n"
         "  --exception P    exception reply (code 4, device failure) instead of the data\n"
         "  --wrong-framing P  the reply garbled as a master at twice the baud rate reads it,\n"
         "                   as on a line whose ends disagree on their settings; with --mbap\n"
         "                   as --corrupt\n"
         "  --delay-ms MS    delay of a delayed reply, 0 to "
      << kMaxFaultDelayMs << " (default " << faults.delayMs
      << ")\n"
         "  --seed N         seed of the fault draws (default "
      << faults.seed
      << ")\n"
         "\n"
         "  --help           show this text\n"
         "  --version        show the version of rk27sim\n"
         "\n"
         "The first line says the settings and the line served; runs until SIGINT or SIGTERM,\n"
         "then prints its counters (relay frames served among them).\n";
  return out.str();
}

}  // namespace rk27sim
