// The line and driver options that every host's command line shares: one row per option with
// its check and its help, whatever parser a program runs the rows through. A program puts the
// rows in its own table beside rows of its own; the panel checks its remembered settings against
// the same ranges.
#ifndef RK27HOST_LINE_OPTIONS_H
#define RK27HOST_LINE_OPTIONS_H

#include <functional>
#include <string>
#include <vector>

#include "host/session.h"
#include "wire/modbus_limits.h"
#include "wire/wire_time.h"

namespace rk27host {

// The whole numbers an option or a remembered setting takes.
struct Range {
  long long low;
  long long high;
  constexpr bool Holds(long long value) const { return value >= low && value <= high; }
};

inline constexpr Range kStopBitsRange{rk27wire::kMinStopBits, rk27wire::kMaxStopBits};
inline constexpr Range kStationRange{rk27wire::kFirstStation, rk27wire::kLastStation};
// A default station of 0 broadcasts the writes; a program that reads needs kStationRange.
inline constexpr Range kStationOrBroadcastRange{rk27wire::kBroadcastStation,
                                                rk27wire::kLastStation};
inline constexpr Range kBlockSizeRange{1, rk27wire::kMaxBlockSize};
// Beyond these a value is a slip of the keyboard rather than a setting.
inline constexpr Range kRetriesRange{0, 100};
inline constexpr Range kPeriodMsRange{0, 3600000};
inline constexpr Range kResponseTimeoutMsRange{1, 60000};
inline constexpr Range kCharTimeoutMsRange{1, 10000};
inline constexpr Range kTurnaroundMsRange{0, rk27wire::kMaxTurnaroundMs};
inline constexpr Range kWriteDeadlineMsRange{100, 3600000};
// Serial drivers hold RTS at most this long around a frame.
inline constexpr Range kRtsDelayMsRange{0, 100};

// Given in place of a block size: the driver's merged plan at the size whose plan takes the least
// time per pass.
inline constexpr const char* kAutoBlockSize = "auto";

// One command-line option; a row without a long name is a heading of the help text.
template <typename Target>
struct OptionRow {
  std::string longName;
  char shortName = 0;     // 0: the long form only
  std::string valueName;  // empty: a flag
  std::string help;
  std::function<bool(const std::string& value, Target* target, std::string* error)> apply;
};

// `rows` for a larger target, each applied to the part that `part(target)` returns.
template <typename Outer, typename Inner, typename Part>
std::vector<OptionRow<Outer>> RowsFor(const std::vector<OptionRow<Inner>>& rows, Part part) {
  std::vector<OptionRow<Outer>> out;
  for (const OptionRow<Inner>& row : rows) {
    OptionRow<Outer> lifted{row.longName, row.shortName, row.valueName, row.help, nullptr};
    if (row.apply) {
      lifted.apply = [apply = row.apply, part](const std::string& value, Outer* target,
                                               std::string* error) {
        return apply(value, part(target), error);
      };
    }
    out.push_back(std::move(lifted));
  }
  return out;
}

// "--baud (-b)": how a message names the option.
std::string OptionName(const std::string& longName, char shortName);

// A whole number in `range`; false with a message that names the range.
bool ParseWhole(const std::string& text, Range range, long long* value, std::string* error);
bool ParseWhole(const std::string& text, Range range, int* value, std::string* error);
// A number from `low` to `high`.
bool ParseNumber(const std::string& text, double low, double high, double* value,
                 std::string* error);
// "1,2": stations from 1 to 247.
bool ParseStationList(const std::string& text, std::vector<int>* stations, std::string* error);

// Where the programs' line options differ.
struct LineOptionsFor {
  std::string program;            // the driver library is looked for beside it
  bool broadcastStation = false;  // -a 0 is taken: the program may only write
};

// "Line:": --baud (-b), --parity (-P), --stop (-s), --timeout (-o), --char-timeout, --rs485,
// --rts-delay, --echo.
std::vector<OptionRow<SessionSettings>> LineOptionRows();
// "Driver:": --driver, --station (-a), --block-size, --turnaround, --retries, --relay,
// --word-order.
std::vector<OptionRow<SessionSettings>> DriverOptionRows(const LineOptionsFor& program);
// --period (-l).
OptionRow<SessionSettings> PeriodOptionRow();
// --write-deadline: how long a write may wait for its result before it is given up.
OptionRow<SessionSettings> WriteDeadlineOptionRow();

}  // namespace rk27host

#endif
