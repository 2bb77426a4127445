/*
 * Reads the panel's command line with Qt's parser, combining options of its own with a chosen part
 * of the shared line and driver options. The shared ones are kept as name and value pairs:
 * ParsePanelOptions tries them on default settings to find mistakes early, and ApplyLineOptions
 * later applies them to a real connection, converted to the session's form and back. The Parser
 * struct declares every option once, so parsing, the help text and the help rows draw on the same
 * definitions.
 */
#include "rk27panel/model/panel_options.h"

#include <zerin_rk27/version.h>

#include <QCommandLineParser>
#include <algorithm>
#include <chrono>

#include "host/line_options.h"
#include "rk27panel/model/panel_text.h"

namespace rk27panel {
namespace {

using LineRow = rk27host::OptionRow<rk27host::SessionSettings>;

// The shared line and driver options whose settings the panel's connection holds.
std::vector<LineRow> PanelLineRows() {
  // An option added here also needs its field copied in both SessionOf and TakeSession, or its
  // value would be accepted and then lost. A name that matches no shared row is silently left out.
  static const char* const kTaken[] = {"baud",    "parity",     "stop",    "timeout",
                                       "station", "block-size", "retries", "period"};
  std::vector<LineRow> all = rk27host::LineOptionRows();
  for (LineRow& row : rk27host::DriverOptionRows({"rk27panel"})) all.push_back(std::move(row));
  all.push_back(rk27host::PeriodOptionRow());
  std::vector<LineRow> rows;
  for (LineRow& row : all) {
    if (std::find(std::begin(kTaken), std::end(kTaken), row.longName) != std::end(kTaken)) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The pointer leads into the caller's vector and is good only as long as that vector lives
// unchanged.
const LineRow* RowNamed(const std::vector<LineRow>& rows, const QString& name) {
  for (const LineRow& row : rows) {
    if (FromStd(row.longName) == name) return &row;
  }
  return nullptr;
}

// The connection's line and driver settings in the session's form, and back.
rk27host::SessionSettings SessionOf(const ConnectionSettings& c) {
  // Fields not copied here keep the session's defaults, and TakeSession does not bring them back,
  // so both lists of fields must match.
  rk27host::SessionSettings s;
  s.line.baud = c.baud;
  s.line.parity = c.parity;
  s.line.stopBits = c.stopBits;
  s.line.responseTimeout = std::chrono::milliseconds(c.responseTimeoutMs);
  s.driver.defaultStation = c.defaultStation;
  s.driver.blockSize = c.blockSize;
  s.autoBlockSize = c.autoBlockSize;
  s.driver.retryLimit = c.retries;
  s.period = std::chrono::milliseconds(c.periodMs);
  return s;
}

void TakeSession(const rk27host::SessionSettings& s, ConnectionSettings* c) {
  c->baud = s.line.baud;
  c->parity = s.line.parity;
  c->stopBits = s.line.stopBits;
  c->responseTimeoutMs = static_cast<int>(s.line.responseTimeout.count());
  c->defaultStation = s.driver.defaultStation;
  c->blockSize = s.driver.blockSize;
  c->autoBlockSize = s.autoBlockSize;
  c->retries = s.driver.retryLimit;
  c->periodMs = static_cast<int>(s.period.count());
}

// Stops at the first bad option, when those before it have already been applied to the session.
// Both callers therefore pass a local session and drop it on failure.
bool ApplyRows(const std::vector<std::pair<QString, QString>>& given,
               rk27host::SessionSettings* session, QString* error) {
  const std::vector<LineRow> rows = PanelLineRows();
  for (const auto& option : given) {
    const LineRow* row = RowNamed(rows, option.first);
    if (row == nullptr) {
      *error = Tr("unknown option '%1'").arg(option.first);
      return false;
    }
    std::string why;
    if (!row->apply(option.second.toStdString(), session, &why)) {
      *error = FromStd(rk27host::OptionName(row->longName, row->shortName) + ": " + why);
      return false;
    }
  }
  return true;
}

// Enough for the slowest line to show values; anything longer is a mistake on the command line.
constexpr double kMaxAfterSeconds = 3600;

// Member order matters: parser comes first because the initializer of help already calls it. That
// also registers the help option before the constructor body adds the others.
struct Parser {
  QCommandLineParser parser;
  QCommandLineOption tags{QStringLiteral("tags"), Tr("Tag file (JSON) to open."), Tr("FILE")};
  QCommandLineOption device{QStringLiteral("device"),
                            Tr("Line: sim, a serial device, tcp://HOST:PORT or mbap://HOST:PORT."),
                            Tr("DEVICE")};
  QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                Tr("Save the main window to FILE.png and exit."), Tr("FILE.png")};
  QCommandLineOption after{
      QStringLiteral("after"),
      Tr("Seconds before the screenshot (default %1).").arg(PanelOptions::kDefaultAfterSeconds),
      Tr("SECONDS")};
  QCommandLineOption tab{QStringLiteral("tab"),
                         Tr("Show the tab NAME below the tags: traffic, statistics, trend or "
                            "alarms."),
                         Tr("NAME")};
  QCommandLineOption plot{QStringLiteral("plot"),
                          Tr("Plot the tags named in the trend from the start (comma-separated)."),
                          Tr("TAGS")};
  QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption version{{QStringLiteral("V"), QStringLiteral("version")},
                             Tr("Show the version of rk27panel.")};
  // Each shared option under its long name, the name by which ApplyRows finds its row again.
  std::vector<std::pair<QString, QCommandLineOption>> line;

  // The panel's own options, before the line options.
  QList<QCommandLineOption> Own() const {
    return {tags, device, screenshot, after, tab, plot, version};
  }

  Parser() {
    parser.setApplicationDescription(
        Tr("Operator panel for the RK27 series PLCs. Without --device it opens the last "
           "connection's dialog; the line options set the connection it opens."));
    parser.addOptions(Own());
    for (const LineRow& row : PanelLineRows()) {
      QStringList names{FromStd(row.longName)};
      // A row without a short name holds 0 there, which must not become an option name.
      if (row.shortName != 0) names.prepend(QString(QChar(row.shortName)));
      line.emplace_back(FromStd(row.longName),
                        QCommandLineOption(names, FromStd(row.help), FromStd(row.valueName)));
      parser.addOption(line.back().second);
    }
  }
};

}  // namespace

bool ParsePanelOptions(const QStringList& arguments, PanelOptions* options, QString* error) {
  Parser p;
  // parse, unlike Qt's process, neither prints nor exits, so errors, help and version are all left
  // to the caller.
  if (!p.parser.parse(arguments)) {
    *error = p.parser.errorText();
    return false;
  }
  if (!p.parser.positionalArguments().isEmpty()) {
    *error = Tr("unexpected argument '%1'").arg(p.parser.positionalArguments().first());
    return false;
  }
  // Set before the checks below, but these still run: --help beside a bad line option returns
  // false with the error.
  options->help = p.parser.isSet(p.help);
  options->version = p.parser.isSet(p.version);
  // Emptied first so that a reused options object does not gather pairs from an earlier call.
  options->line.clear();
  for (const auto& row : p.line) {
    // The pairs come out in the order of the option table, not of the command line; values of a
    // repeated option keep the order they were typed in.
    for (const QString& value : p.parser.values(row.second)) {
      options->line.emplace_back(row.first, value);
    }
  }
  // Checked here, against the defaults, so that a slip is told before any window opens.
  rk27host::SessionSettings checked;
  if (!ApplyRows(options->line, &checked, error)) return false;
  options->tagsFile = p.parser.value(p.tags);
  options->device = p.parser.value(p.device);
  options->screenshot = p.parser.value(p.screenshot);
  options->tab = p.parser.value(p.tab);
  // Empty parts are dropped, so "a,,b," names two tags and a missing --plot gives an empty list,
  // which the check further down relies on.
  options->plot = p.parser.value(p.plot).split(',', Qt::SkipEmptyParts);
  if (p.parser.isSet(p.after)) {
    bool ok = false;
    options->afterSeconds = p.parser.value(p.after).toDouble(&ok);
    if (!ok || options->afterSeconds < 0 || options->afterSeconds > kMaxAfterSeconds) {
      *error = Tr("--after takes seconds from 0 to %1, not '%2'")
                   .arg(kMaxAfterSeconds)
                   .arg(p.parser.value(p.after));
      return false;
    }
  }
  // Without a device the panel starts with the connection dialog instead of opening a line. An
  // empty device text counts as none.
  if (!options->screenshot.isEmpty() && options->device.isEmpty()) {
    *error = Tr("--screenshot needs --device");
    return false;
  }
  if (!options->plot.isEmpty() && options->device.isEmpty()) {
    *error = Tr("--plot needs --device");
    return false;
  }
  return true;
}

bool ApplyLineOptions(const PanelOptions& options, ConnectionSettings* settings, QString* error) {
  // Starts from the given settings, so options absent from the command line keep their present
  // values. The settings are written only once every option has been applied; link kind, host and
  // serial device are not touched.
  rk27host::SessionSettings session = SessionOf(*settings);
  if (!ApplyRows(options.line, &session, error)) return false;
  TakeSession(session, settings);
  return true;
}

QString PanelHelpText() {
  // Needs no parsed arguments, but Qt takes the program's name for the usage line from the
  // application object, which must exist by now.
  Parser p;
  return p.parser.helpText();
}

std::vector<rk27host::OptionHelp> PanelOptionHelp() {
  const auto help = [](const QCommandLineOption& option) {
    rk27host::OptionHelp row;
    // One-character names are gathered in one string and longer ones in the other: the version
    // option gives "V" and "version".
    for (const QString& name : option.names()) {
      (name.size() == 1 ? row.shortNames : row.longName) += name.toStdString();
    }
    row.valueName = option.valueName().toStdString();
    row.help = option.description().toStdString();
    return row;
  };
  Parser p;
  std::vector<rk27host::OptionHelp> rows;
  for (const QCommandLineOption& option : p.Own()) rows.push_back(help(option));
  // The rows follow the order in which they are pushed: own options, shared ones, then help.
  for (const auto& named : p.line) rows.push_back(help(named.second));
  rows.push_back(help(p.help));
  // Qt's parser adds it beside --help, with no option of its own to read it from.
  rows.push_back({"help-all", "", "", "show the help with Qt's own options too"});
  return rows;
}

}  // namespace rk27panel

namespace rk27panel {

QString PanelVersionText() {
  // The macro has to be a string literal, as it is joined with its neighbours at compile time. The
  // text brings its own line end.
  return QStringLiteral("rk27panel " RK27_VERSION_STRING "\n");
}

}  // namespace rk27panel
