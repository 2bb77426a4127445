/*
 * Turns the sim device's command-line options into the settings of a simulated PLC. SimOptionRows
 * builds a table whose parsers write into the SimOptions handed to them. Once parsing is over,
 * SimulatedPlcFor copies the parsed settings and fills in what depends on the host: the stations
 * its references use, unless a list was given, and relay frames if the driver sends them. The
 * session overload gathers the tag addresses and leaves the rest to the other one.
 */
#include "simlink/sim_options.h"

#include <algorithm>

namespace rk27simlink {
namespace {

using Row = rk27host::OptionRow<SimOptions>;

std::string Default(const std::string& value) {
  return " (default " + value + ")";
}

// A fault of the simulated PLC, drawn with probability P for each reply.
Row Fault(const char* longName, const char* what, double rk27sim::FaultSettings::*field) {
  // The parser captures the member pointer by value, so one lambda body serves every fault, and it
  // passes 0 and 1 to ParseNumber as the bounds of a probability.
  return {longName, 0, "P", std::string("probability of ") + what + Default("0"),
          [field](const std::string& a, SimOptions* o, std::string* e) {
            return rk27host::ParseNumber(a, 0, 1, &(o->plc.faults.*field), e);
          }};
}

Row Flag(const char* longName, const char* help, bool value, bool SimulatedPlcOptions::*field) {
  // Stores the captured `value` rather than true, because --sim-no-live has to clear a field that
  // starts out true. The option's argument is ignored and parsing cannot fail.
  return {longName, 0, "", help, [value, field](const std::string&, SimOptions* o, std::string*) {
            o->plc.*field = value;
            return true;
          }};
}

}  // namespace

std::vector<rk27host::OptionRow<SimOptions>> SimOptionRows() {
  // Default settings, read only for the delay and seed quoted in the help, so those texts follow
  // FaultSettings.
  const rk27sim::FaultSettings d;
  return {
      {"", 0, "", std::string("Simulated PLC (DEVICE ") + kSimDevice + "):", nullptr},
      {"sim-station", 0, "LIST", "stations that answer, e.g. 1,2 (default: those polled)",
       [](const std::string& a, SimOptions* o, std::string* e) {
         // SimulatedPlcFor checks this flag, not the list, since `stations` already holds a
         // default and cannot show whether the user chose it.
         o->stationsGiven = true;
         return rk27host::ParseStationList(a, &o->plc.stations, e);
       }},
      Flag("sim-relay", "expect relay frames (default: as --relay)", true,
           &SimulatedPlcOptions::relay),
      Flag("sim-no-live", "keep the values still (default: some change over time)", false,
           &SimulatedPlcOptions::live),
      Fault("sim-drop", "no reply", &rk27sim::FaultSettings::drop),
      Fault("sim-delay", "a reply after --sim-delay-ms", &rk27sim::FaultSettings::delay),
      Fault("sim-truncate", "a reply cut short", &rk27sim::FaultSettings::truncate),
      Fault("sim-corrupt", "a flipped bit", &rk27sim::FaultSettings::corrupt),
      Fault("sim-duplicate", "a reply sent twice", &rk27sim::FaultSettings::duplicate),
      Fault("sim-exception", "a Modbus exception reply", &rk27sim::FaultSettings::exception),
      Fault("sim-wrong-framing", "a reply garbled as a master at twice the baud rate reads it",
            &rk27sim::FaultSettings::wrongFraming),
      {"sim-delay-ms", 0, "MS",
       "delay of a delayed reply, 0 to " + std::to_string(rk27sim::kMaxFaultDelayMs) +
           Default(std::to_string(d.delayMs)),
       [](const std::string& a, SimOptions* o, std::string* e) {
         return rk27host::ParseWhole(a, {0, rk27sim::kMaxFaultDelayMs}, &o->plc.faults.delayMs, e);
       }},
      {"sim-seed", 0, "N", "seed of the fault draws" + Default(std::to_string(d.seed)),
       [](const std::string& a, SimOptions* o, std::string* e) {
         // Parsed into a wider type and narrowed after the range check, so a rejected argument
         // leaves the earlier seed in place.
         long long seed = 0;
         if (!rk27host::ParseWhole(a, {0, rk27sim::kMaxFaultSeed}, &seed, e)) return false;
         o->plc.faults.seed = static_cast<unsigned>(seed);
         return true;
       }},
  };
}

std::vector<int> StationsToAnswer(const std::vector<rk27host::VariableRef>& refs,
                                  int defaultStation) {
  std::vector<int> stations;
  for (const rk27host::VariableRef& ref : refs) {
    // A negative station marks a reference that names none. With a default of 5, references to -1,
    // 2, 5 and 2 yield 5, 2. The broadcast test follows this substitution, so a broadcast default
    // is left out as well.
    const int station = ref.station >= 0 ? ref.station : defaultStation;
    if (station != rk27wire::kBroadcastStation &&
        std::find(stations.begin(), stations.end(), station) == stations.end()) {
      stations.push_back(station);
    }
  }
  // Reached when there are no references or all of them resolve to the broadcast station; the
  // result therefore holds at least one station.
  if (stations.empty()) stations.push_back(rk27host::kDefaultStation);
  return stations;
}

SimulatedPlcOptions SimulatedPlcFor(const SimOptions& options,
                                    const rk27host::DriverSettings& driver,
                                    const std::vector<rk27host::VariableRef>& refs) {
  SimulatedPlcOptions plc = options.plc;
  if (!options.stationsGiven) plc.stations = StationsToAnswer(refs, driver.defaultStation);
  // Either side can switch relay frames on, but neither can switch them off for the other.
  plc.relay = plc.relay || driver.relayMode;
  return plc;
}

SimulatedPlcOptions SimulatedPlcFor(const SimOptions& options,
                                    const rk27host::SessionSettings& session) {
  std::vector<rk27host::VariableRef> refs;
  for (const rk27host::Tag& tag : session.tags) refs.push_back(tag.address);
  return SimulatedPlcFor(options, session.driver, refs);
}

}  // namespace rk27simlink
