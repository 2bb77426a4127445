/*
 * Builds the option rows that hosts put in their command-line tables, and holds the parsers those
 * rows call. Each builder reads a default-constructed SessionSettings for the default named in its
 * help, so help and real defaults cannot drift apart. The row's lambda runs later, when a program
 * applies the option: it checks the text, stores the result in the SessionSettings it is given and
 * returns true, or writes a message and returns false. The ranges from the header feed both the
 * check and the help text.
 */
#include "host/line_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace rk27host {
namespace {

using Row = OptionRow<SessionSettings>;

constexpr double kMsPerSecond = 1000;
// Taken from the first and last entries of the table, so the table must stay in ascending order.
// This is only a coarse bound; IsStandardBaud decides.
constexpr Range kBaudRange{rk27wire::kStandardBauds[0],
                           rk27wire::kStandardBauds[std::size(rk27wire::kStandardBauds) - 1]};

// A stream's default format drops trailing zeros: 60.0 becomes "60" and 0.001 stays "0.001", where
// std::to_string would give "60.000000".
std::string Text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string Default(const std::string& value) {
  return " (default " + value + ")";
}

// The int settings widen to this overload, while texts and names go to the one above.
std::string Default(long long value) {
  return Default(std::to_string(value));
}

std::string RangeText(Range range) {
  return std::to_string(range.low) + " to " + std::to_string(range.high);
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

Row Baud(const SessionSettings& d) {
  return {"baud", 'b', "RATE", "baud rate: " + rk27wire::StandardBaudsText() + Default(d.line.baud),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            long long baud = 0;
            // A text that is no number and a number missing from the table end in the same
            // message, which replaces the one ParseWhole wrote.
            if (!ParseWhole(a, kBaudRange, &baud, e) || !rk27wire::IsStandardBaud(baud)) {
              *e = Quoted(a) + " is not a standard rate (" + rk27wire::StandardBaudsText() + ")";
              return false;
            }
            // The range check has already bounded the value, so the narrowing loses nothing.
            s->line.baud = static_cast<int>(baud);
            return true;
          }};
}

Row Parity(const SessionSettings& d) {
  return {"parity", 'P', "PARITY",
          rk27wire::ParityNamesText() + ", or its first letter" +
              Default(rk27wire::ParityName(d.line.parity)),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            const char parity = rk27wire::ParityFromName(a);
            // Zero stands for a name that was not recognised; it must not reach the settings,
            // where the parity is printed as a letter.
            if (parity == 0) {
              *e = Quoted(a) + " is not " + rk27wire::ParityNamesText();
              return false;
            }
            s->line.parity = parity;
            return true;
          }};
}

Row Stop(const SessionSettings& d) {
  return {"stop", 's', "BITS",
          "stop bits, " + std::to_string(kStopBitsRange.low) + " or " +
              std::to_string(kStopBitsRange.high) + Default(d.line.stopBits),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            // ParseWhole writes its target only on success, so a refused value leaves the earlier
            // setting in place.
            return ParseWhole(a, kStopBitsRange, &s->line.stopBits, e);
          }};
}

// Seconds on the command line, whole milliseconds on the line.
Row Timeout(const SessionSettings& d) {
  // Dividing by a double keeps the fraction: 1 ms becomes 0.001 s and 60000 ms becomes 60 s. The
  // lambda takes both bounds by value because it outlives this function.
  const double low = kResponseTimeoutMsRange.low / kMsPerSecond;
  const double high = kResponseTimeoutMsRange.high / kMsPerSecond;
  return {"timeout", 'o', "SEC",
          "response timeout in seconds, " + Text(low) + " to " + Text(high) +
              Default(Text(d.line.responseTimeout.count() / kMsPerSecond)),
          [low, high](const std::string& a, SessionSettings* s, std::string* e) {
            double seconds = 0;
            if (!ParseNumber(a, low, high, &seconds, e)) return false;
            // Rounds to the nearest millisecond instead of cutting off: 0.0016 s is 1.6 ms and
            // becomes 2 ms. The lower bound of 0.001 s keeps the result from reaching zero.
            s->line.responseTimeout =
                std::chrono::milliseconds(std::lround(seconds * kMsPerSecond));
            return true;
          }};
}

Row CharTimeout(const SessionSettings& d) {
  // The default interCharTimeout is zero, so this gives the derived timeout for the default
  // framing, cut to whole milliseconds. Help therefore shows the value in effect instead of a bare
  // 0.
  const auto effective =
      std::chrono::duration_cast<std::chrono::milliseconds>(EffectiveCharTimeout(d.line));
  return {"char-timeout", 0, "MS",
          "silence in ms that ends a reply, " + RangeText(kCharTimeoutMsRange) + " (default " +
              std::to_string(effective.count()) + ", or the silent interval when longer)",
          [](const std::string& a, SessionSettings* s, std::string* e) {
            int ms = 0;
            if (!ParseWhole(a, kCharTimeoutMsRange, &ms, e)) return false;
            // The range starts at 1, so a value given here can never be the zero that means
            // "derive it from the silent interval".
            s->line.interCharTimeout = std::chrono::milliseconds(ms);
            return true;
          }};
}

Row Rs485() {
  return {"rs485", 0, "",
          "turn on the serial driver's RS-485 mode: RTS raised while a frame is sent (default "
          "off; refused by a device that has no such mode)",
          [](const std::string&, SessionSettings* s, std::string*) {
            // Sets the flag alone and leaves the delays as they are, so --rs485 and --rts-delay
            // give the same result in either order.
            s->line.rs485.enabled = true;
            return true;
          }};
}

// One delay for both sides, or the one before and the one after.
Row RtsDelay() {
  return {
      "rts-delay", 0, "MS[,MS]",
      "with RS-485 mode (turned on by this option), raise RTS MS ms before sending and hold "
      "it MS ms after, " +
          RangeText(kRtsDelayMsRange) + "; two values: before, after (default 0)",
      [](const std::string& a, SessionSettings* s, std::string* e) {
        const size_t comma = a.find(',');
        int before = 0;
        int after = 0;
        // Without a comma, substr(0, npos) is the whole text. "5" gives 5 before and 5 after;
        // "2,7" gives 2 and 7. In "2,7,1" the second part is "7,1", which ParseWhole refuses, as
        // it does the empty part of "2,".
        if (!ParseWhole(a.substr(0, comma), kRtsDelayMsRange, &before, e)) return false;
        if (comma == std::string::npos) {
          after = before;
        } else if (!ParseWhole(a.substr(comma + 1), kRtsDelayMsRange, &after, e)) {
          return false;
        }
        // Reached only when both parts are good, so a bad second value never leaves half a setting
        // behind.
        s->line.rs485 = {true, std::chrono::milliseconds(before), std::chrono::milliseconds(after)};
        return true;
      }};
}

Row Echo() {
  return {"echo", 0, "",
          "take away the copy of each request that the adapter returns, as 2-wire RS-485 "
          "adapters without echo suppression do (default off)",
          [](const std::string&, SessionSettings* s, std::string*) {
            s->line.echo = true;
            return true;
          }};
}

Row Driver(const LineOptionsFor& program) {
  return {
      "driver", 0, "PATH",
      "driver library (default: the one beside " + program.program + ", else the installed one)",
      [](const std::string& a, SessionSettings* s, std::string*) {
        // The path is stored unchecked, so this row accepts whatever text it is given.
        s->driverPath = a;
        return true;
      }};
}

Row Station(const SessionSettings& d, const LineOptionsFor& program) {
  // A program that may only write accepts 0 as well. The same range goes into the help and, by
  // value, into the lambda, which keeps the two in step.
  const Range range = program.broadcastStation ? kStationOrBroadcastRange : kStationRange;
  const std::string low = program.broadcastStation ? std::to_string(range.low) + " (broadcast)"
                                                   : std::to_string(range.low);
  return {"station", 'a', "N",
          "default station, " + low + " to " + std::to_string(range.high) +
              Default(d.driver.defaultStation),
          [range](const std::string& a, SessionSettings* s, std::string* e) {
            return ParseWhole(a, range, &s->driver.defaultStation, e);
          }};
}

Row BlockSize(const SessionSettings& d) {
  return {"block-size", 0, std::string("N|") + kAutoBlockSize,
          "units a request, " + RangeText(kBlockSizeRange) + Default(d.driver.blockSize) +
              ", for writes and one-shot reads and, given, the driver's merged read plan; " +
              kAutoBlockSize +
              ": the size whose merged plan takes the least time per pass (without it: the "
              "least-time plan)",
          [](const std::string& a, SessionSettings* s, std::string* e) {
            // Giving the option at all selects the driver's merged plan, whether the value is a
            // number or "auto".
            s->driverPlan = true;
            // Assigned on every use, so the last one wins: "auto" followed by "1" clears the flag
            // again.
            s->autoBlockSize = a == kAutoBlockSize;
            // With "auto" the number parser is skipped, and blockSize keeps the value it had.
            return s->autoBlockSize || ParseWhole(a, kBlockSizeRange, &s->driver.blockSize, e);
          }};
}

Row Turnaround(const SessionSettings& d) {
  return {"turnaround", 0, "MS",
          "time in ms the PLC takes to start an answer, which the read plan weighs, " +
              RangeText(kTurnaroundMsRange) +
              Default(std::to_string(d.turnaround.count()) +
                      ", then each station's own as measured on its replies"),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            int ms = 0;
            if (!ParseWhole(a, kTurnaroundMsRange, &ms, e)) return false;
            s->turnaround = std::chrono::milliseconds(ms);
            // Lets a value that equals the default be told from no value at all.
            s->turnaroundGiven = true;
            return true;
          }};
}

Row Retries(const SessionSettings& d) {
  return {"retries", 0, "N",
          "retries before a request is given up, " + RangeText(kRetriesRange) +
              Default(d.driver.retryLimit),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            return ParseWhole(a, kRetriesRange, &s->driver.retryLimit, e);
          }};
}

Row Relay() {
  return {"relay", 0, "", "send relay frames instead of Modbus RTU (default off)",
          [](const std::string&, SessionSettings* s, std::string*) {
            s->driver.relayMode = true;
            return true;
          }};
}

struct WordOrderName {
  WordOrder order;
  const char* name;
};
// One table serves both the parser and NameOf, so a word order added to the enum needs a row here.
// The help and the error message name the two orders themselves and need the same change.
constexpr WordOrderName kWordOrders[] = {{WordOrder::kLowFirst, "low-first"},
                                         {WordOrder::kHighFirst, "high-first"}};

const char* NameOf(WordOrder order) {
  for (const WordOrderName& w : kWordOrders) {
    if (w.order == order) return w.name;
  }
  // Reached only for an order without a row in the table.
  return "";
}

Row WordOrderRow(const SessionSettings& d) {
  return {"word-order", 0, "ORDER",
          std::string("registers of u32, s32 and f32 values: ") + NameOf(WordOrder::kLowFirst) +
              ", as the PLC keeps them, or " + NameOf(WordOrder::kHighFirst) +
              Default(NameOf(d.wordOrder)),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            // The match is exact, including case; on a miss wordOrder keeps its value.
            for (const WordOrderName& w : kWordOrders) {
              if (a != w.name) continue;
              s->wordOrder = w.order;
              return true;
            }
            *e = Quoted(a) + " is not " + NameOf(WordOrder::kLowFirst) + " or " +
                 NameOf(WordOrder::kHighFirst);
            return false;
          }};
}

}  // namespace

// A short name of 0 leaves out the bracket: "period" with 'l' gives "--period (-l)", "echo" with 0
// gives "--echo".
std::string OptionName(const std::string& longName, char shortName) {
  std::string name = "--" + longName;
  if (shortName != 0) name += std::string(" (-") + shortName + ")";
  return name;
}

// Leaves *value untouched on failure. strtoll reports overflow only through errno and does not
// clear it on success, so errno must be reset first or an older error would refuse a good number.
bool ParseWhole(const std::string& text, Range range, long long* value, std::string* error) {
  errno = 0;
  char* end = nullptr;
  // Base 10 is fixed, so "010" is ten and not octal eight.
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // Empty text needs its own test: strtoll would return 0 with end at the terminator, which passes
  // in any range that holds 0. The test of *end refuses trailing text, as in "12x".
  if (text.empty() || *end != '\0' || errno != 0 || !range.Holds(parsed)) {
    *error = Quoted(text) + " is not a number from " + RangeText(range);
    return false;
  }
  *value = parsed;
  return true;
}

// The narrowing is not checked here, so the range passed in must itself fit in an int.
bool ParseWhole(const std::string& text, Range range, int* value, std::string* error) {
  long long parsed = 0;
  if (!ParseWhole(text, range, &parsed, error)) return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool ParseNumber(const std::string& text, double low, double high, double* value,
                 std::string* error) {
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // Written as a negated "within" test so that "nan", which strtod accepts, is refused: its
  // comparisons are all false. "inf" and overflowing numbers fall outside finite bounds, so errno
  // is not needed.
  if (text.empty() || *end != '\0' || !(parsed >= low && parsed <= high)) {
    *error = Quoted(text) + " is not a number from " + Text(low) + " to " + Text(high);
    return false;
  }
  *value = parsed;
  return true;
}

// The list is emptied first and filled as items pass, so after a failure it may hold the stations
// before the bad one; use it only when the result is true. Order and duplicates are kept.
bool ParseStationList(const std::string& text, std::vector<int>* stations, std::string* error) {
  std::stringstream list(text);
  std::string item;
  stations->clear();
  while (std::getline(list, item, ',')) {
    int station = 0;
    // An empty item, as in "1,,2", is refused here as not a number.
    if (!ParseWhole(item, kStationRange, &station, error)) return false;
    stations->push_back(station);
  }
  // Empty text yields no items, so the loop never ran and no message has been written yet.
  if (stations->empty()) *error = "expected stations such as 1,2";
  return !stations->empty();
}

std::vector<OptionRow<SessionSettings>> LineOptionRows() {
  // Needed only while the rows are built: the help texts hold their own copies of the defaults.
  const SessionSettings d;
  return {{"", 0, "", "Line:", nullptr},
          Baud(d),
          Parity(d),
          Stop(d),
          Timeout(d),
          CharTimeout(d),
          Rs485(),
          RtsDelay(),
          Echo()};
}

// Only the driver and station rows depend on the program: one names it in the help, the other
// takes its station range from it.
std::vector<OptionRow<SessionSettings>> DriverOptionRows(const LineOptionsFor& program) {
  const SessionSettings d;
  return {{"", 0, "", "Driver:", nullptr},
          Driver(program),
          Station(d, program),
          BlockSize(d),
          Turnaround(d),
          Retries(d),
          Relay(),
          WordOrderRow(d)};
}

OptionRow<SessionSettings> PeriodOptionRow() {
  const SessionSettings d;
  return {"period", 'l', "MS",
          "start a pass every MS milliseconds, " + RangeText(kPeriodMsRange) +
              Default(d.period.count()),
          [](const std::string& a, SessionSettings* s, std::string* e) {
            int ms = 0;
            // The range begins at 0, so a period of zero is accepted.
            if (!ParseWhole(a, kPeriodMsRange, &ms, e)) return false;
            s->period = std::chrono::milliseconds(ms);
            return true;
          }};
}

OptionRow<SessionSettings> WriteDeadlineOptionRow() {
  const SessionSettings d;
  // 100 ms and 3600000 ms appear in the help, and are checked, as 0.1 and 3600 seconds.
  const double low = static_cast<double>(kWriteDeadlineMsRange.low) / kMsPerSecond;
  const double high = static_cast<double>(kWriteDeadlineMsRange.high) / kMsPerSecond;
  return {"write-deadline", 0, "SEC",
          "give a write up when it has no result SEC seconds after it was asked for (never "
          "sent after that), " +
              Text(low) + " to " + Text(high) +
              Default(Text(static_cast<double>(d.writeDeadline.count()) / kMsPerSecond)),
          [low, high](const std::string& a, SessionSettings* s, std::string* e) {
            double seconds = 0;
            if (!ParseNumber(a, low, high, &seconds, e)) return false;
            // Rounded to the nearest millisecond, as the response timeout is.
            s->writeDeadline = std::chrono::milliseconds(std::lround(seconds * kMsPerSecond));
            return true;
          }};
}

}  // namespace rk27host
