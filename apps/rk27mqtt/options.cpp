/*
 * Turns the command line into an MqttOptions and produces the help text, both from one table of
 * option rows. Each row holds a name, a help text and a function that checks a value and stores
 * it. The table gives Qt's parser its options; ParseOptions then lets that parser split the
 * arguments, runs the matching rows and finally checks the options against each other and fills in
 * derived defaults. The table and the parser are built on first use and kept for the life of the
 * program. Problems are returned as text for the caller to show.
 */
#include "rk27mqtt/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <vector>

#include "host/line_options.h"
#include "host/line_settings.h"
#include "rk27mqtt/topics.h"

namespace rk27mqtt {
namespace {

// Both ends are accepted, so a period runs from 1 second to 86400, one day. Zero is refused.
constexpr rk27host::Range kSecondsRange{1, 24 * 3600};

using Option = rk27host::OptionRow<MqttOptions>;

// Leaves *value as it was when the text is refused, so the default stays in place and ParseWhole's
// message goes up through the row.
bool ToSeconds(const std::string& text, std::chrono::seconds* value, std::string* error) {
  long long seconds = 0;
  if (!rk27host::ParseWhole(text, kSecondsRange, &seconds, error)) return false;
  *value = std::chrono::seconds(seconds);
  return true;
}

std::string Default(const std::string& text) {
  return " (default " + text + ")";
}

std::string Default(long long value) {
  return Default(std::to_string(value));
}

// The help takes its default values from a default-constructed MqttOptions, so a default changed
// in the struct shows up in the help by itself. The order of the rows matters too: ParseOptions
// applies them in this order.
std::vector<Option> Table() {
  const MqttOptions d;
  std::vector<Option> table = {
      {"tags", 0, "FILE", "the tag list (JSON), required",
       [](const std::string& v, MqttOptions* o, std::string*) {
         o->tagFile = v;
         return true;
       }},
      {"broker", 0, "URL", "mqtt://HOST[:PORT] or mqtts://HOST[:PORT], required",
       [](const std::string& v, MqttOptions* o, std::string* e) {
         return ParseBrokerUrl(v, &o->broker, e);
       }},
      {"prefix", 0, "PREFIX", "topic levels before the tag names" + Default(d.prefix),
       [](const std::string& v, MqttOptions* o, std::string* e) {
         // This row, like the others that test a topic level or the client id, stores the text
         // even when it refuses it. The false result is what stops ParseOptions, so *options must
         // not be used after a failure.
         const QString problem = TopicPrefixProblem(QString::fromStdString(v));
         if (!problem.isEmpty()) *e = "prefix '" + v + "': " + problem.toStdString();
         o->prefix = v;
         return problem.isEmpty();
       }},
      {"client-id", 0, "ID", "MQTT client id (default rk27mqtt-HOSTNAME-PREFIX)",
       [](const std::string& v, MqttOptions* o, std::string* e) {
         if (v.empty()) *e = "the client id must not be empty";
         o->clientId = v;
         return !v.empty();
       }},
      {"credentials", 0, "FILE",
       "user name (first line) and password (second line) for the broker; without it, "
       "RK27MQTT_USERNAME and RK27MQTT_PASSWORD",
       [](const std::string& v, MqttOptions* o, std::string*) {
         o->credentialsFile = v;
         return true;
       }},
      {"ca-file", 0, "FILE", "CA certificates the broker's certificate must chain to (mqtts://)",
       [](const std::string& v, MqttOptions* o, std::string*) {
         o->caFile = v;
         return true;
       }},
      {"sparkplug", 0, "GROUP_ID/EDGE_NODE_ID",
       "publish as a Sparkplug B edge node under spBv1.0/GROUP_ID instead of JSON topics",
       [](const std::string& v, MqttOptions* o, std::string* e) {
         // "plant/line1" splits into two ids, while "plant" gives one and "a/b/c" three, which is
         // refused. A wrong count sets the problem first, and the loop below then leaves that
         // message alone.
         const QStringList ids = QString::fromStdString(v).split('/');
         QString problem = ids.size() != 2 ? "give it as GROUP_ID/EDGE_NODE_ID" : "";
         for (const QString& id : ids) {
           if (problem.isEmpty()) problem = TopicLevelProblem(id);
         }
         if (!problem.isEmpty()) *e = "'" + v + "': " + problem.toStdString();
         // The ids are indexed only when there are two of them. Group and node are set together,
         // which lets ParseOptions test the group alone to recognise Sparkplug mode.
         if (ids.size() == 2) {
           o->sparkplugGroup = ids[0].toStdString();
           o->sparkplugNode = ids[1].toStdString();
         }
         return problem.isEmpty();
       }},
      {"sparkplug-device", 0, "DEVICE_ID",
       "the Sparkplug device of the line's tags (default made from the line's device)",
       [](const std::string& v, MqttOptions* o, std::string* e) {
         const QString problem = TopicLevelProblem(QString::fromStdString(v));
         if (!problem.isEmpty()) *e = "'" + v + "': " + problem.toStdString();
         o->sparkplugDevice = v;
         return problem.isEmpty();
       }},
      {"primary-host", 0, "HOST_ID",
       "Sparkplug: publish only while the primary host HOST_ID says it is online, born again "
       "each time it comes back",
       [](const std::string& v, MqttOptions* o, std::string* e) {
         const QString problem = TopicLevelProblem(QString::fromStdString(v));
         if (!problem.isEmpty()) *e = "'" + v + "': " + problem.toStdString();
         o->primaryHost = v;
         return problem.isEmpty();
       }},
      {"keep-alive", 0, "SEC",
       "publish every tag at least this often, changed or not" + Default(d.keepAlive.count()),
       [](const std::string& v, MqttOptions* o, std::string* e) {
         return ToSeconds(v, &o->keepAlive, e);
       }},
      {"status-interval", 0, "SEC",
       "publish the line's health this often" + Default(d.statusInterval.count()),
       [](const std::string& v, MqttOptions* o, std::string* e) {
         return ToSeconds(v, &o->statusInterval, e);
       }},
  };
  // The shared rows work on a SessionSettings; this tells RowsFor where that lives inside
  // MqttOptions.
  const auto session = [](MqttOptions* o) { return &o->session; };
  for (const auto& rows : {rk27host::LineOptionRows(), rk27host::DriverOptionRows({"rk27mqtt"}),
                           std::vector<rk27host::OptionRow<rk27host::SessionSettings>>{
                               rk27host::PeriodOptionRow(), rk27host::WriteDeadlineOptionRow()}}) {
    const std::vector<Option> shared = rk27host::RowsFor<MqttOptions>(rows, session);
    table.insert(table.end(), shared.begin(), shared.end());
  }
  // Qt's parser shows no headings: the rows of the simulated PLC say what they are for.
  for (Option row : rk27host::RowsFor<MqttOptions>(rk27simlink::SimOptionRows(),
                                                   [](MqttOptions* o) { return &o->sim; })) {
    // A row without a long name is a heading. It is left as it is here and dropped with the other
    // headings below.
    if (!row.longName.empty())
      row.help = "DEVICE " + std::string(rk27simlink::kSimDevice) + ": " + row.help;
    table.push_back(std::move(row));
  }
  table.push_back(
      {"help", 'h', "", "show this text", [](const std::string&, MqttOptions* o, std::string*) {
         o->help = true;
         return true;
       }});
  table.push_back({"version", 'V', "", "show the version of rk27mqtt",
                   [](const std::string&, MqttOptions* o, std::string*) {
                     o->version = true;
                     return true;
                   }});
  // Qt's parser has no headings.
  table.erase(std::remove_if(table.begin(), table.end(),
                             [](const Option& row) { return row.longName.empty(); }),
              table.end());
  return table;
}

// The table is made at the first call and the same one is returned after that, so the parser and
// the loop in ParseOptions work from identical rows.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = Table();
  return options;
}

// A short name of 0 means the option has none. For help this gives "h" and "help", and Qt then
// finds the option under either, which is why ParseOptions can ask by the long name alone.
QStringList Names(const Option& option) {
  QStringList names;
  if (option.shortName != 0) names << QString(QChar::fromLatin1(option.shortName));
  names << QString::fromStdString(option.longName);
  return names;
}

// Qt's parser, knowing every option of the table.
struct Parser : QCommandLineParser {
  Parser() {
    // With this mode "-tags" means the same as "--tags". The price is that short flags cannot be
    // bundled: "-hV" is read as one long name.
    setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& option : Options()) {
      // An empty value name makes the option a flag for Qt. A row that needs a value must
      // therefore have a value name, or its argument is taken as a positional one.
      addOption(QCommandLineOption(Names(option), QString::fromStdString(option.help),
                                   QString::fromStdString(option.valueName)));
    }
    addPositionalArgument("DEVICE", "serial device such as /dev/ttyUSB0, or sim");
  }
};

QCommandLineParser& TheParser() {
  static Parser parser;
  return parser;
}

}  // namespace

bool ParseOptions(int argc, char** argv, MqttOptions* options, std::string* error) {
  QStringList arguments;
  // The program name stays in the list, because Qt's parser skips the first entry. The arguments
  // arrive in the locale's encoding; the rows later receive them as UTF-8.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser& parser = TheParser();
  if (!parser.parse(arguments)) {
    QString text = parser.errorText();  // Qt's sentence: "Unknown option 'x'."
    // The full stop goes so that the hint can follow in the same sentence: "Unknown option 'x';
    // see --help".
    if (text.endsWith('.')) text.chop(1);
    *error = text.toStdString() + "; see --help";
    return false;
  }
  // Rows run in table order, whatever the order on the command line. The values of one repeated
  // option run in the order given, so "--prefix a --prefix b" ends with b, though a is checked as
  // well.
  for (const Option& option : Options()) {
    const QString name = QString::fromStdString(option.longName);
    if (!parser.isSet(name)) continue;
    // Qt reports no values for a flag, and the loop below would never run its row. The list of one
    // entry makes it run once.
    const QStringList values = option.valueName.empty() ? QStringList{""} : parser.values(name);
    for (const QString& value : values) {
      std::string why;
      if (!option.apply(value.toStdString(), options, &why)) {
        *error = rk27host::OptionName(option.longName, option.shortName) + ": " + why;
        return false;
      }
    }
  }
  // Help and version need neither a device nor a broker, so they return before those checks. The
  // caller has to look at both flags before using the rest.
  if (options->help || options->version) return true;
  const QStringList devices = parser.positionalArguments();
  if (devices.size() != 1) {
    *error = devices.empty() ? "no device given: name a serial device such as /dev/ttyUSB0, or "
                               "sim; see --help"
                             : "one device only, not '" + devices.join(' ').toStdString() + "'";
    return false;
  }
  // The device must be stored before the next check, which judges the serial options against it.
  options->session.device = devices.front().toStdString();
  if (!rk27host::SerialOptionsFit(options->session.device, options->session.line, error)) {
    return false;
  }
  if (options->tagFile.empty() || options->broker.host.empty()) {
    *error = "--tags FILE and --broker URL are both needed; see --help";
    return false;
  }
  if (!options->caFile.empty() && !options->broker.tls) {
    *error = "--ca-file is for a TLS broker: give it as mqtts://HOST[:PORT]";
    return false;
  }
  if (options->caFile.empty() && options->broker.tls) {
    *error = "mqtts:// needs --ca-file, the CA the broker's certificate is checked against";
    return false;
  }
  const bool sparkplug = !options->sparkplugGroup.empty();
  if (!sparkplug && (!options->sparkplugDevice.empty() || !options->primaryHost.empty())) {
    *error = "--sparkplug-device and --primary-host need --sparkplug GROUP_ID/EDGE_NODE_ID";
    return false;
  }
  // An id given by the user is kept. Otherwise /dev/ttyUSB0 gives the device "ttyUSB0".
  if (sparkplug && options->sparkplugDevice.empty()) {
    options->sparkplugDevice = DefaultSparkplugDevice(options->session.device);
  }
  // In Sparkplug mode the group and node take the place of the prefix, so plant/line1 ends the id
  // with "plant-line1".
  if (options->clientId.empty()) {
    options->clientId = DefaultClientId(
        sparkplug ? options->sparkplugGroup + "/" + options->sparkplugNode : options->prefix);
  }
  return true;
}

// The first two lines of Qt's text, its own usage line and the blank one after it, are cut, since
// the usage above replaces them.
std::string HelpText() {
  return "Usage: rk27mqtt --tags FILE --broker mqtt://HOST[:PORT] [options] DEVICE|sim\n"
         "Publishes the tags of one PLC line to an MQTT broker and writes the values set "
         "through it.\n" +
         TheParser().helpText().section('\n', 2).toStdString();
}

std::vector<rk27host::OptionHelp> OptionHelpRows() {
  return rk27host::HelpOf(Options());
}

// The slashes are replaced after joining, so on host box1 the prefix "plant/a" gives
// "rk27mqtt-box1-plant-a".
std::string DefaultClientId(const std::string& prefix) {
  QString id = "rk27mqtt-" + QSysInfo::machineHostName() + "-" + QString::fromStdString(prefix);
  return id.replace('/', '-').toStdString();
}

// Empty path levels are skipped, so a trailing slash does no harm. A device of nothing but slashes
// leaves no name and becomes "line". No slash can remain after the split, so the loop need not
// look for one.
std::string DefaultSparkplugDevice(const std::string& device) {
  QString name = QString::fromStdString(device).section('/', -1, -1, QString::SectionSkipEmpty);
  if (name.isEmpty()) name = "line";
  for (QChar& c : name) {
    if (c == '+' || c == '#' || c == '$' || c == ':') c = '_';
  }
  return name.toStdString();
}

}  // namespace rk27mqtt
