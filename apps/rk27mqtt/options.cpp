#include "rk27mqtt/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QSysInfo>
#include <cmath>
#include <functional>
#include <vector>

#include "rk27mqtt/topics.h"

namespace rk27mqtt {
namespace {

using rk27host::LineSettings;

constexpr int kMaxSeconds = 24 * 3600;
constexpr int kMaxPeriodMs = 3600 * 1000;
constexpr int kMaxRetries = 100;
constexpr double kMaxTimeoutS = 60;
constexpr int kMaxCharTimeoutMs = 10000;

// One option: its names, what it takes, its help, and how it lands in the options.
struct Option {
  QStringList names;
  QString valueName;  // empty: a flag
  QString help;
  std::function<bool(const QString& value, MqttOptions* o, std::string* error)> apply;
};

bool ToInt(const QString& text, int low, int high, int* value, std::string* error) {
  bool ok = false;
  const int parsed = text.toInt(&ok, 10);
  if (!ok || parsed < low || parsed > high) {
    *error = "'" + text.toStdString() + "' is not a whole number from " + std::to_string(low) +
             " to " + std::to_string(high);
    return false;
  }
  *value = parsed;
  return true;
}

bool ToSeconds(const QString& text, std::chrono::seconds* value, std::string* error) {
  int seconds = 0;
  if (!ToInt(text, 1, kMaxSeconds, &seconds, error)) return false;
  *value = std::chrono::seconds(seconds);
  return true;
}

QString Default(const std::string& text) {
  return " (default " + QString::fromStdString(text) + ")";
}

QString Default(long long value) {
  return Default(std::to_string(value));
}

const std::vector<Option>& Options() {
  static const MqttOptions d;
  static const std::vector<Option> options = {
      {{"tags"},
       "FILE",
       "the tag list (JSON), required",
       [](const QString& v, MqttOptions* o, std::string*) {
         o->tagFile = v.toStdString();
         return true;
       }},
      {{"broker"},
       "URL",
       "mqtt://HOST[:PORT] or mqtts://HOST[:PORT], required",
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ParseBrokerUrl(v.toStdString(), &o->broker, e);
       }},
      {{"prefix"},
       "PREFIX",
       "topic levels before the tag names" + Default(d.prefix),
       [](const QString& v, MqttOptions* o, std::string* e) {
         const QString problem = TopicPrefixProblem(v);
         if (!problem.isEmpty()) *e = "prefix '" + v.toStdString() + "': " + problem.toStdString();
         o->prefix = v.toStdString();
         return problem.isEmpty();
       }},
      {{"client-id"},
       "ID",
       "MQTT client id (default rk27mqtt-HOSTNAME-PREFIX)",
       [](const QString& v, MqttOptions* o, std::string* e) {
         if (v.isEmpty()) *e = "the client id must not be empty";
         o->clientId = v.toStdString();
         return !v.isEmpty();
       }},
      {{"credentials"},
       "FILE",
       "user name (first line) and password (second line) for the broker; without it, "
       "RK27MQTT_USERNAME and RK27MQTT_PASSWORD",
       [](const QString& v, MqttOptions* o, std::string*) {
         o->credentialsFile = v.toStdString();
         return true;
       }},
      {{"ca-file"},
       "FILE",
       "CA certificates the broker's certificate must chain to (mqtts://)",
       [](const QString& v, MqttOptions* o, std::string*) {
         o->caFile = v.toStdString();
         return true;
       }},
      {{"keep-alive"},
       "SEC",
       "publish every tag at least this often, changed or not" + Default(d.keepAlive.count()),
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ToSeconds(v, &o->keepAlive, e);
       }},
      {{"status-interval"},
       "SEC",
       "publish the line's health this often" + Default(d.statusInterval.count()),
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ToSeconds(v, &o->statusInterval, e);
       }},
      {{"b", "baud"},
       "RATE",
       QString("baud rate, one of ") + rk27host::SupportedBaudsText() +
           Default(d.session.line.baud),
       [](const QString& v, MqttOptions* o, std::string* e) {
         int baud = 0;
         if (!ToInt(v, 1, 1000000, &baud, e)) return false;
         if (!rk27host::IsSupportedBaud(baud)) {
           *e = "'" + v.toStdString() + "' is not a standard rate (" +
                rk27host::SupportedBaudsText() + ")";
           return false;
         }
         o->session.line.baud = baud;
         return true;
       }},
      {{"P", "parity"},
       "PARITY",
       "none, even or odd" + Default(rk27host::ParityName(d.session.line.parity)),
       [](const QString& v, MqttOptions* o, std::string* e) {
         const char parity = rk27host::ParityFromName(v.toStdString());
         if (parity == 0) *e = "'" + v.toStdString() + "' is not none, even or odd";
         o->session.line.parity = parity;
         return parity != 0;
       }},
      {{"s", "stop"},
       "BITS",
       "stop bits, 1 or 2" + Default(d.session.line.stopBits),
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ToInt(v, 1, 2, &o->session.line.stopBits, e);
       }},
      {{"o", "timeout"},
       "SEC",
       "response timeout in seconds" +
           Default(QString::number(d.session.line.responseTimeout.count() / 1000.0).toStdString()),
       [](const QString& v, MqttOptions* o, std::string* e) {
         bool ok = false;
         const double seconds = v.toDouble(&ok);
         if (!ok || !(seconds >= 0.001 && seconds <= kMaxTimeoutS)) {
           *e = "'" + v.toStdString() + "' is not a number of seconds from 0.001 to 60";
           return false;
         }
         o->session.line.responseTimeout = std::chrono::milliseconds(std::lround(seconds * 1000));
         return true;
       }},
      {{"char-timeout"},
       "MS",
       "inter-character timeout in ms (default: from the baud rate)",
       [](const QString& v, MqttOptions* o, std::string* e) {
         int ms = 0;
         if (!ToInt(v, 1, kMaxCharTimeoutMs, &ms, e)) return false;
         o->session.line.interCharTimeout = std::chrono::milliseconds(ms);
         return true;
       }},
      {{"driver"},
       "PATH",
       "driver library (default: libZerin_RK27_Series.so beside rk27mqtt)",
       [](const QString& v, MqttOptions* o, std::string*) {
         o->session.driverPath = v.toStdString();
         return true;
       }},
      {{"a", "station"},
       "N",
       "default station, 1 to 247" + Default(d.session.driver.defaultStation),
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ToInt(v, 1, rk27host::kMaxStation, &o->session.driver.defaultStation, e);
       }},
      {{"block-size"},
       "N|auto",
       "largest request in units, 1 to 123" + Default(d.session.driver.blockSize) +
           "; auto: the size whose plan takes the least wire time per pass at the line settings",
       [](const QString& v, MqttOptions* o, std::string* e) {
         o->session.autoBlockSize = v == QLatin1String("auto");
         return o->session.autoBlockSize ||
                ToInt(v, 1, rk27host::kMaxBlockSize, &o->session.driver.blockSize, e);
       }},
      {{"retries"},
       "N",
       "retries before a request is given up" + Default(d.session.driver.retryLimit),
       [](const QString& v, MqttOptions* o, std::string* e) {
         return ToInt(v, 0, kMaxRetries, &o->session.driver.retryLimit, e);
       }},
      {{"relay"},
       "",
       "send relay frames instead of Modbus RTU (default off)",
       [](const QString&, MqttOptions* o, std::string*) {
         o->session.driver.relayMode = true;
         o->sim.relay = true;
         return true;
       }},
      {{"l", "period"},
       "MS",
       "start a pass every MS milliseconds" + Default(d.session.period.count()),
       [](const QString& v, MqttOptions* o, std::string* e) {
         int ms = 0;
         if (!ToInt(v, 0, kMaxPeriodMs, &ms, e)) return false;
         o->session.period = std::chrono::milliseconds(ms);
         return true;
       }},
      {{"word-order"},
       "ORDER",
       "registers of 32-bit values: low-first (as the PLC) or high-first (default low-first)",
       [](const QString& v, MqttOptions* o, std::string* e) {
         if (v != "low-first" && v != "high-first") {
           *e = "'" + v.toStdString() + "' is not low-first or high-first";
           return false;
         }
         o->session.wordOrder =
             v == "low-first" ? rk27host::WordOrder::kLowFirst : rk27host::WordOrder::kHighFirst;
         return true;
       }},
      {{"sim-no-live"},
       "",
       "DEVICE sim: keep the values still (default: some change over time)",
       [](const QString&, MqttOptions* o, std::string*) {
         o->sim.live = false;
         return true;
       }},
      {{"h", "help"},
       "",
       "show this text",
       [](const QString&, MqttOptions* o, std::string*) {
         o->help = true;
         return true;
       }},
  };
  return options;
}

// Qt's parser, knowing every option of the table.
struct Parser : QCommandLineParser {
  Parser() {
    setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& option : Options()) {
      addOption(QCommandLineOption(option.names, option.help, option.valueName));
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
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser& parser = TheParser();
  if (!parser.parse(arguments)) {
    QString text = parser.errorText();  // Qt's sentence: "Unknown option 'x'."
    if (text.endsWith('.')) text.chop(1);
    *error = text.toStdString() + "; see --help";
    return false;
  }
  for (const Option& option : Options()) {
    const QString name = option.names.back();
    if (!parser.isSet(name)) continue;
    const QStringList values = option.valueName.isEmpty() ? QStringList{""} : parser.values(name);
    for (const QString& value : values) {
      if (!option.apply(value, options, error)) {
        *error = "--" + name.toStdString() + ": " + *error;
        return false;
      }
    }
  }
  if (options->help) return true;
  const QStringList devices = parser.positionalArguments();
  if (devices.size() != 1) {
    *error = devices.empty() ? "no device given: name a serial device such as /dev/ttyUSB0, or "
                               "sim; see --help"
                             : "one device only, not '" + devices.join(' ').toStdString() + "'";
    return false;
  }
  options->session.device = devices.front().toStdString();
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
  if (options->clientId.empty()) options->clientId = DefaultClientId(options->prefix);
  return true;
}

std::string HelpText() {
  return "Usage: rk27mqtt --tags FILE --broker mqtt://HOST[:PORT] [options] DEVICE|sim\n"
         "Publishes the tags of one PLC line to an MQTT broker and writes the values set "
         "through it.\n" +
         TheParser().helpText().section('\n', 2).toStdString();
}

std::string DefaultClientId(const std::string& prefix) {
  QString id = "rk27mqtt-" + QSysInfo::machineHostName() + "-" + QString::fromStdString(prefix);
  return id.replace('/', '-').toStdString();
}

}  // namespace rk27mqtt
