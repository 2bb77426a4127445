#include "host/least_time_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "host/areas.h"

namespace rk27host {
namespace {

constexpr int kBitsPerByte = 8;
constexpr int kRequestBytes = 8;     // station, function, address, quantity, CRC
constexpr int kReplyFrameBytes = 5;  // station, function, byte count, CRC
constexpr int kRegistersPerCounter = 2;
constexpr double kNsPerSecond = 1e9;

// The units of one station's area that are asked for, and where a 32-bit value joins a unit to
// the one before it, so that no request may start there.
struct Wanted {
  std::vector<char> asked;
  std::vector<char> joined;
};

// Request units of each kind: the most one request carries and the reply bytes it takes.
int MostUnits(int areaType) {
  if (IsBitArea(areaType)) return rk27wire::kMaxReadBits;
  if (IsCounter32Area(areaType)) return rk27wire::kMaxReadRegisters / kRegistersPerCounter;
  return rk27wire::kMaxReadRegisters;
}

int DataBytes(int areaType, int units) {
  if (IsBitArea(areaType)) return (units + kBitsPerByte - 1) / kBitsPerByte;
  return units * UnitBytes(areaType);
}

// One request's time in nanoseconds: its frame and its reply's, a silent interval after each and
// the station's turnaround. The same sum as rk27wire::PollTime, in whole nanoseconds a character
// so that equal plans cost exactly the same on every machine (x87 arithmetic would otherwise
// break ties differently from SSE).
struct RequestCost {
  long long fixed;
  long long perByte;
  long long Of(int areaType, int units) const {
    return fixed + perByte * DataBytes(areaType, units);
  }
};

RequestCost CostAt(const LinePace& pace, int station) {
  const long long character =
      std::llround(rk27wire::CharacterBits(pace.framing) * kNsPerSecond / pace.framing.baud);
  const long long silence = static_cast<long long>(rk27wire::SilentInterval(pace.framing).count());
  return {character * (kRequestBytes + kReplyFrameBytes) + 2 * silence +
              static_cast<long long>(pace.TurnaroundOf(station).count()),
          character};
}

RequestKey KeyFor(int station, int areaType, int first, int units) {
  if (IsBitArea(areaType)) {
    const int bytes = DataBytes(areaType, units);
    // A read that would run past the area's end starts earlier instead: the area ends on a byte.
    const int start = std::min(first, rk27::kAreas[areaType].units - bytes * kBitsPerByte);
    return {station, areaType, std::max(start, 0), bytes};
  }
  // The driver's read of CV32 asks for count - 1 counters.
  return {station, areaType, first, IsCounter32Area(areaType) ? units + 1 : units};
}

// The least-cost cover of one area's wanted units, over the units in rising order: best[k] is
// the least time for the first k of them, each request spanning from a unit where a value
// starts to one where a value ends, within MostUnits.
void PlanArea(int station, int areaType, const Wanted& wanted, const RequestCost& cost,
              std::vector<RequestKey>* out) {
  std::vector<int> units;
  for (int u = 0; u < static_cast<int>(wanted.asked.size()); ++u) {
    if (wanted.asked[static_cast<size_t>(u)]) units.push_back(u);
  }
  const size_t n = units.size();
  if (n == 0) return;
  const int most = MostUnits(areaType);
  constexpr long long kNever = std::numeric_limits<long long>::max();
  std::vector<long long> best(n + 1, kNever);
  std::vector<size_t> from(n + 1, 0);
  best[0] = 0;
  for (size_t j = 0; j < n; ++j) {
    if (j + 1 < n && wanted.joined[static_cast<size_t>(units[j + 1])]) continue;
    for (size_t i = j + 1; i-- > 0;) {
      const int span = units[j] - units[i] + 1;
      if (span > most) break;
      if (best[i] == kNever) continue;
      const long long time = best[i] + cost.Of(areaType, span);
      if (time < best[j + 1]) {
        best[j + 1] = time;
        from[j + 1] = i;
      }
    }
  }
  std::vector<RequestKey> reversed;
  for (size_t end = n; end > 0; end = from[end]) {
    const size_t begin = from[end];
    reversed.push_back(KeyFor(station, areaType, units[begin], units[end - 1] - units[begin] + 1));
  }
  out->insert(out->end(), reversed.rbegin(), reversed.rend());
}

}  // namespace

bool LeastTimeApplies(const DriverSettings& settings) {
  return !settings.relayMode;
}

std::vector<RequestKey> LeastTimePlan(const std::vector<VariableRef>& variables,
                                      const DriverSettings& settings, const LinePace& pace) {
  std::map<std::pair<int, int>, Wanted> groups;  // by station, then area
  for (const VariableRef& ref : variables) {
    if (!IsArea(ref.areaType)) continue;
    const int size = rk27::kAreas[ref.areaType].units;
    Wanted& wanted = groups[{StationFor(settings, ref), ref.areaType}];
    if (wanted.asked.empty()) {
      wanted.asked.assign(static_cast<size_t>(size), 0);
      wanted.joined.assign(static_cast<size_t>(size), 0);
    }
    const int per = UnitsPerValue(ref.areaType, ref.type);
    // Units beyond the area's end are not read: the driver skips them.
    const int end = std::min(size, ref.index + ref.Units());
    for (int u = std::max(ref.index, 0); u < end; ++u) {
      wanted.asked[static_cast<size_t>(u)] = 1;
      if ((u - ref.index) % per != 0) wanted.joined[static_cast<size_t>(u)] = 1;
    }
  }
  std::vector<RequestKey> plan;
  for (const auto& [key, wanted] : groups) {
    PlanArea(key.first, key.second, wanted, CostAt(pace, key.first), &plan);
  }
  return plan;
}

}  // namespace rk27host
