// rk27mqtt's command line: the line, driver and simulated PLC options as rk27poll takes them,
// one table of rows through both parsers.
#include "rk27mqtt/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rk27poll/options.h"

namespace rk27mqtt {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// The same extra arguments go through both programs' ParseOptions, and what each yields is
// gathered in a Taken, so that ExpectSame can compare the two field by field. Run builds the argv
// for either parser; its pointers lead into its own copies of the strings, which live until the
// parser returns. ThroughMqtt and ThroughPoll put the program name, the device and the rest of a
// valid command line around the extras. The other tests go to one parser or helper directly:
// Sparkplug names, station 0, and the stations the simulated PLC answers as.
bool Run(Args arguments, const std::function<bool(int, char**)>& parse) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return parse(static_cast<int>(argv.size()), argv.data());
}

// Parses a command line that starts a bridge on the simulated PLC, with `extra` before the device.
bool Parse(const Args& extra, MqttOptions* options, std::string* error) {
  Args arguments = {"rk27mqtt", "--tags", "plant.json", "--broker", "mqtt://127.0.0.1"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  // With sim as the device, a Sparkplug bridge given no --sparkplug-device is named "sim", as the
  // Sparkplug cases expect.
  arguments.push_back("sim");
  return Run(arguments,
             [&](int argc, char** argv) { return ParseOptions(argc, argv, options, error); });
}

// What either command line set: the session's settings and the simulated PLC for a poll of D0.
struct Taken {
  // Look at this first: the helpers fill in session and sim after a refusal too, and then they
  // hold only what the parser had got to.
  bool accepted = false;
  std::string error;
  rk27host::SessionSettings session;
  rk27simlink::SimulatedPlcOptions sim;
};

// The bridge's command line names no variable, while the simulated PLC's stations depend on the
// variables polled. D0 is therefore parsed here and handed to SimulatedPlcFor, to match the D0
// that ThroughPoll has on its command line.
Taken ThroughMqtt(const Args& extra) {
  Taken taken;
  MqttOptions options;
  taken.accepted = Parse(extra, &options, &taken.error);
  taken.session = options.session;
  rk27host::VariableRef d0;
  // A string of its own, so that parsing D0 cannot overwrite the message in taken.error, which the
  // refused rows compare.
  std::string error;
  EXPECT_TRUE(rk27host::ParseVariableRef("D0", false, &d0, &error)) << error;
  taken.sim = rk27simlink::SimulatedPlcFor(options.sim, options.session.driver, {d0});
  return taken;
}

// Here D0 is an argument like any other, so rk27poll's parser knows what is polled and has settled
// the simulated PLC's stations by the time it returns. That is why options.sim.plc is taken as it
// is, with no call of SimulatedPlcFor.
Taken ThroughPoll(const Args& extra) {
  Taken taken;
  rk27poll::PollOptions options;
  Args arguments = {"rk27poll"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), {"sim", "D0"});
  taken.accepted = Run(arguments, [&](int argc, char** argv) {
    return rk27poll::ParseOptions(argc, argv, &options, &taken.error);
  });
  // Only the session settings within the poll options are kept; the bridge has the same type as a
  // member of its options.
  taken.session = options;
  taken.sim = options.sim.plc;
  return taken;
}

// A row's own check is put to rk27poll's result alone, so the bridge's result is tied to it by the
// fields listed here. A setting added to either parser needs its line in this list before a row
// can say anything about the bridge. The checks are EXPECTs, so one run reports each field that
// differs.
void ExpectSame(const Taken& poll, const Taken& mqtt) {
  const rk27host::SessionSettings& p = poll.session;
  const rk27host::SessionSettings& m = mqtt.session;
  EXPECT_EQ(p.line.baud, m.line.baud);
  EXPECT_EQ(p.line.parity, m.line.parity);
  EXPECT_EQ(p.line.stopBits, m.line.stopBits);
  EXPECT_EQ(p.line.responseTimeout, m.line.responseTimeout);
  EXPECT_EQ(p.line.interCharTimeout, m.line.interCharTimeout);
  EXPECT_EQ(p.driverPath, m.driverPath);
  EXPECT_EQ(p.driver.blockSize, m.driver.blockSize);
  EXPECT_EQ(p.driver.defaultStation, m.driver.defaultStation);
  EXPECT_EQ(p.driver.retryLimit, m.driver.retryLimit);
  EXPECT_EQ(p.driver.relayMode, m.driver.relayMode);
  EXPECT_EQ(p.autoBlockSize, m.autoBlockSize);
  EXPECT_EQ(p.period, m.period);
  EXPECT_EQ(p.writeDeadline, m.writeDeadline);
  EXPECT_EQ(p.wordOrder, m.wordOrder);
  EXPECT_EQ(poll.sim.stations, mqtt.sim.stations);
  EXPECT_EQ(poll.sim.relay, mqtt.sim.relay);
  EXPECT_EQ(poll.sim.live, mqtt.sim.live);
  const rk27sim::FaultSettings& pf = poll.sim.faults;
  const rk27sim::FaultSettings& mf = mqtt.sim.faults;
  // One vector for each side, so that a mismatch prints all six together. The order of the fields
  // must be the same in both lists.
  EXPECT_EQ(
      std::vector<double>({pf.drop, pf.delay, pf.truncate, pf.corrupt, pf.duplicate, pf.exception}),
      std::vector<double>(
          {mf.drop, mf.delay, mf.truncate, mf.corrupt, mf.duplicate, mf.exception}));
  EXPECT_EQ(pf.delayMs, mf.delayMs);
  EXPECT_EQ(pf.seed, mf.seed);
}

// Sizes run from 1 to 123, so 0 and 124 are the nearest refused neighbours, and "Auto" shows that
// the word is matched with its case. The word auto sets a flag and leaves the size at the driver's
// default.
TEST(MqttOptions, BlockSizeTakesANumberOrAuto) {
  // Expected sizes come from a default-constructed object, so a changed default does not break the
  // rows that give no number.
  const rk27host::DriverSettings defaults;
  struct Case {
    std::vector<std::string> extra;
    bool accepted;
    int blockSize;
    bool autoBlockSize;
  };
  const Case cases[] = {
      {{}, true, defaults.blockSize, false},
      {{"--block-size", "61"}, true, 61, false},
      {{"--block-size", "auto"}, true, defaults.blockSize, true},
      {{"--block-size", "0"}, false, 0, false},
      {{"--block-size", "124"}, false, 0, false},
      {{"--block-size", "Auto"}, false, 0, false},
  };
  for (const Case& c : cases) {
    // back() on an empty vector is undefined, so the row without arguments gets a name of its own.
    SCOPED_TRACE(c.extra.empty() ? "none" : c.extra.back());
    MqttOptions options;
    std::string error;
    // An ASSERT, because after the wrong outcome the checks below would look at an error or at
    // options that mean nothing.
    ASSERT_EQ(Parse(c.extra, &options, &error), c.accepted) << error;
    if (!c.accepted) {
      // Naming the option is enough here; the exact wording is held by the table that runs both
      // parsers.
      EXPECT_NE(error.find("--block-size"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options.session.driver.blockSize, c.blockSize);
    EXPECT_EQ(options.session.autoBlockSize, c.autoBlockSize);
  }
}

// The IDs become levels of an MQTT topic, where a slash separates levels and + and # are
// wildcards, so none of these may stand inside an ID, nor may an ID be empty. "Plant/Line1" splits
// into group Plant and node Line1; "Plant" has too few parts and "Plant/Line/1" too many. The
// device and primary host options make sense only beside --sparkplug and are refused without it.
TEST(MqttOptions, SparkplugTakesAGroupAndANodeThatCanBeTopicLevels) {
  struct Case {
    Args extra;
    const char* error;  // a part of it; nullptr: accepted
    const char* group;
    const char* node;
    const char* device;
  };
  // In the refused rows the group, node and device are placeholders that nothing reads. The
  // --primary-host row checks that the option is accepted and leaves the names alone, not the host
  // it sets.
  const Case cases[] = {
      {{"--sparkplug", "Plant/Line1"}, nullptr, "Plant", "Line1", "sim"},
      {{"--sparkplug", "Plant/Line1", "--sparkplug-device", "Press"},
       nullptr,
       "Plant",
       "Line1",
       "Press"},
      {{"--sparkplug", "Plant/Line1", "--primary-host", "Scada"}, nullptr, "Plant", "Line1", "sim"},
      {{"--sparkplug", "Plant"}, "GROUP_ID/EDGE_NODE_ID", "", "", ""},
      {{"--sparkplug", "Plant/Line/1"}, "GROUP_ID/EDGE_NODE_ID", "", "", ""},
      {{"--sparkplug", "Plant/Li+ne"}, "'Plant/Li+ne'", "", "", ""},
      {{"--sparkplug", "/Line1"}, "--sparkplug", "", "", ""},
      {{"--sparkplug", "Plant/Line1", "--sparkplug-device", "a#b"},
       "--sparkplug-device",
       "",
       "",
       ""},
      {{"--sparkplug-device", "Press"}, "need --sparkplug", "", "", ""},
      {{"--primary-host", "Scada"}, "need --sparkplug", "", "", ""},
  };
  for (const Case& c : cases) {
    // Each row here has at least one argument, so back() needs no guard.
    SCOPED_TRACE(c.extra.back());
    MqttOptions options;
    std::string error;
    ASSERT_EQ(Parse(c.extra, &options, &error), c.error == nullptr) << error;
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options.sparkplugGroup, c.group);
    EXPECT_EQ(options.sparkplugNode, c.node);
    EXPECT_EQ(options.sparkplugDevice, c.device);
  }
}

// The default ID must itself fit in one topic level. A path keeps its last part, a network device
// loses its scheme, and the colon before the port becomes an underscore, so ":4001" ends as
// "_4001".
TEST(MqttOptions, TheSparkplugDeviceIsNamedAfterTheLinesDevice) {
  const struct {
    const char* device;
    const char* id;
  } cases[] = {
      {"/dev/ttyUSB0", "ttyUSB0"}, {"sim", "sim"}, {"tcp://10.0.0.5:4001", "10.0.0.5_4001"}};
  for (const auto& c : cases) EXPECT_EQ(DefaultSparkplugDevice(c.device), c.id) << c.device;
}

TEST(MqttOptions, TakesTheLineOptionsAsRk27pollDoes) {
  using Check = std::function<bool(const Taken&)>;
  // The lambdas in the rows hold this by reference, so it has to be declared before the table and
  // live as long as it.
  const rk27host::SessionSettings d;
  // The list of rates comes from the library that defines it, so a rate added there needs no
  // change in the refused rows.
  const std::string bauds = " is not a standard rate (" + rk27wire::StandardBaudsText() + ")";
  struct Row {
    Args args;
    Check holds;        // on what both took; null for a refused row
    std::string error;  // both refuse with this message; empty: as `holds`, or in their own words
  };
  // Most options appear with a value at or near the edge of their range and one just outside it. A
  // timeout is given in seconds and kept in whole milliseconds: 0.0015 is 1.5 ms and becomes 2 ms,
  // while 0.0005 lies under the smallest value, 0.001, and is refused, not rounded up. "nan"
  // parses as a number in many libraries, yet must fail the range check. A refused row has a null
  // check, and that alone marks it as refused.
  const Row rows[] = {
      {{}, [&](const Taken& t) { return t.session.line.baud == d.line.baud; }, ""},
      {{"-b", "9600"}, [](const Taken& t) { return t.session.line.baud == 9600; }, ""},
      {{"--baud", "230400"}, [](const Taken& t) { return t.session.line.baud == 230400; }, ""},
      {{"-b", "9601"}, nullptr, "--baud (-b): '9601'" + bauds},
      {{"-b", "1000000"}, nullptr, "--baud (-b): '1000000'" + bauds},
      {{"-b", "fast"}, nullptr, "--baud (-b): 'fast'" + bauds},
      {{"-P", "none"}, [](const Taken& t) { return t.session.line.parity == 'N'; }, ""},
      {{"--parity", "odd"}, [](const Taken& t) { return t.session.line.parity == 'O'; }, ""},
      {{"-P", "mark"}, nullptr, "--parity (-P): 'mark' is not none, even or odd"},
      {{"-s", "2"}, [](const Taken& t) { return t.session.line.stopBits == 2; }, ""},
      {{"-s", "3"}, nullptr, "--stop (-s): '3' is not a number from 1 to 2"},
      {{"-o", "0.2"}, [](const Taken& t) { return t.session.line.responseTimeout == 200ms; }, ""},
      {{"-o", "0.0015"}, [](const Taken& t) { return t.session.line.responseTimeout == 2ms; }, ""},
      {{"--timeout", "60"},
       [](const Taken& t) { return t.session.line.responseTimeout == 60s; },
       ""},
      {{"-o", "0.0005"}, nullptr, "--timeout (-o): '0.0005' is not a number from 0.001 to 60"},
      {{"-o", "61"}, nullptr, "--timeout (-o): '61' is not a number from 0.001 to 60"},
      {{"-o", "nan"}, nullptr, "--timeout (-o): 'nan' is not a number from 0.001 to 60"},
      {{"--char-timeout", "5"},
       [](const Taken& t) { return t.session.line.interCharTimeout == 5ms; },
       ""},
      {{"--char-timeout", "0"}, nullptr, "--char-timeout: '0' is not a number from 1 to 10000"},
      {{"--driver", "/opt/lib.so"},
       [](const Taken& t) { return t.session.driverPath == "/opt/lib.so"; },
       ""},
      {{"-a", "247"}, [](const Taken& t) { return t.session.driver.defaultStation == 247; }, ""},
      {{"-a", "248"}, nullptr, ""},
      // rk27poll takes station 0 for broadcast writes, then refuses the read of D0.
      {{"-a", "0"}, nullptr, ""},
      {{}, [](const Taken& t) { return !t.session.driverPlan; }, ""},
      {{"--block-size", "61"},
       [](const Taken& t) { return t.session.driverPlan && t.session.driver.blockSize == 61; },
       ""},
      {{"--block-size", "auto"},
       [&](const Taken& t) {
         // Asking for auto leaves the size itself untouched. In the row after this one, a later
         // --block-size 10 clears the flag again, so the last of the two options counts.
         return t.session.autoBlockSize && t.session.driver.blockSize == d.driver.blockSize;
       },
       ""},
      {{"--block-size", "auto", "--block-size", "10"},
       [](const Taken& t) { return !t.session.autoBlockSize && t.session.driver.blockSize == 10; },
       ""},
      {{"--block-size", "0"}, nullptr, "--block-size: '0' is not a number from 1 to 123"},
      {{"--block-size", "124"}, nullptr, "--block-size: '124' is not a number from 1 to 123"},
      {{"--block-size", "Auto"}, nullptr, "--block-size: 'Auto' is not a number from 1 to 123"},
      {{"--turnaround", "5"},
       [](const Taken& t) { return t.session.turnaround == 5ms && !t.session.driverPlan; },
       ""},
      {{"--turnaround", "10001"}, nullptr, "--turnaround: '10001' is not a number from 0 to 10000"},
      {{"--retries", "0"}, [](const Taken& t) { return t.session.driver.retryLimit == 0; }, ""},
      {{"--retries", "101"}, nullptr, "--retries: '101' is not a number from 0 to 100"},
      {{"--relay"}, [](const Taken& t) { return t.session.driver.relayMode && t.sim.relay; }, ""},
      {{"-l", "0"}, [](const Taken& t) { return t.session.period == 0ms; }, ""},
      {{"--period", "3600000"}, [](const Taken& t) { return t.session.period == 1h; }, ""},
      {{"-l", "-1"}, nullptr, "--period (-l): '-1' is not a number from 0 to 3600000"},
      {{"--write-deadline", "2.5"},
       [](const Taken& t) { return t.session.writeDeadline == 2500ms; },
       ""},
      {{"--write-deadline", "0"},
       nullptr,
       "--write-deadline: '0' is not a number from 0.1 to 3600"},
      {{"--word-order", "high-first"},
       [](const Taken& t) { return t.session.wordOrder == rk27host::WordOrder::kHighFirst; },
       ""},
      {{"--word-order", "middle"},
       nullptr,
       "--word-order: 'middle' is not low-first or high-first"},
      {{}, [](const Taken& t) { return t.sim.stations == std::vector<int>{1}; }, ""},
      {{"-a", "5"}, [](const Taken& t) { return t.sim.stations == std::vector<int>{5}; }, ""},
      {{"--sim-station", "2,3"},
       [](const Taken& t) {
         // Stations given by hand stand as they are, although a poll of D0 alone would have asked
         // for station 1.
         return t.sim.stations == std::vector<int>({2, 3});
       },
       ""},
      {{"--sim-station", "2,0"}, nullptr, "--sim-station: '0' is not a number from 1 to 247"},
      {{"--sim-no-live"}, [](const Taken& t) { return !t.sim.live; }, ""},
      {{"--sim-relay"},
       [](const Taken& t) { return t.sim.relay && !t.session.driver.relayMode; },
       ""},
      {{"--sim-drop", "0.5"}, [](const Taken& t) { return t.sim.faults.drop == 0.5; }, ""},
      {{"--sim-corrupt", "1.5"}, nullptr, "--sim-corrupt: '1.5' is not a number from 0 to 1"},
      {{"--sim-delay-ms", "600000"},
       [](const Taken& t) { return t.sim.faults.delayMs == 600000; },
       ""},
      {{"--sim-seed", "4294967295"},
       [](const Taken& t) { return t.sim.faults.seed == 4294967295u; },
       ""},
      {{"--sim-seed", "-1"}, nullptr, "--sim-seed: '-1' is not a number from 0 to 4294967295"},
  };
  // The arguments are joined for the trace because several rows share a last argument or have
  // none.
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& arg : row.args) line += arg + " ";
    SCOPED_TRACE(line);
    const Taken poll = ThroughPoll(row.args);
    const Taken mqtt = ThroughMqtt(row.args);
    // A null std::function compares equal to nullptr, so the row's check doubles as its expected
    // outcome. ASSERT ends the whole table at the first row that is wrongly taken or refused.
    ASSERT_EQ(poll.accepted, row.holds != nullptr) << poll.error;
    ASSERT_EQ(mqtt.accepted, row.holds != nullptr) << mqtt.error;
    if (row.holds != nullptr) {
      ExpectSame(poll, mqtt);
      EXPECT_TRUE(row.holds(poll));
    } else if (!row.error.empty()) {
      // Both messages are held to the row's text, and so to each other. The two station rows with
      // an empty text need only be refused: for station 0 the programs give different reasons.
      EXPECT_EQ(poll.error, row.error);
      EXPECT_EQ(mqtt.error, row.error);
    }
  }
}

// The serial-port options on a device server or gateway are refused as rk27poll refuses them.
TEST(MqttOptions, SerialOptionsAreRefusedOnANetworkDevice) {
  const std::string device = "tcp://127.0.0.1:4001";
  for (const char* option : {"--echo", "--rs485"}) {
    SCOPED_TRACE(option);
    std::string mqttError, pollError;
    MqttOptions mqtt;
    // Spelled out in full, because Parse puts sim as the device and this needs a network one.
    const Args bridge = {"rk27mqtt",         "--tags", "plant.json", "--broker",
                         "mqtt://127.0.0.1", option,   device};
    // The namespace is needed: a test body is a member of a class derived from testing::Test,
    // whose own Run would hide this one.
    EXPECT_FALSE(rk27mqtt::Run(bridge, [&](int argc, char** argv) {
      return ParseOptions(argc, argv, &mqtt, &mqttError);
    }));
    rk27poll::PollOptions poll;
    const Args poller = {"rk27poll", option, device, "D0"};
    EXPECT_FALSE(rk27mqtt::Run(poller, [&](int argc, char** argv) {
      return rk27poll::ParseOptions(argc, argv, &poll, &pollError);
    }));
    // The first check pins the reason, the second that both programs word it alike; two equal but
    // unrelated errors would pass the second alone.
    EXPECT_NE(mqttError.find("is a network device"), std::string::npos) << mqttError;
    EXPECT_EQ(mqttError, pollError);
  }
}

// The bridge's range starts at 1, whereas rk27poll lets 0 through for broadcast writes. The table
// above therefore gives no common message for "-a 0", and the bridge's is checked here.
TEST(MqttOptions, StationZeroIsRefusedForAPollingBridge) {
  MqttOptions options;
  std::string error;
  EXPECT_FALSE(Parse({"-a", "0"}, &options, &error));
  EXPECT_EQ(error, "--station (-a): '0' is not a number from 1 to 247");
}

TEST(SimulatedPlcFor, AnswersEveryStationTheRequestsGoTo) {
  const auto refs = [](const Args& texts) {
    std::vector<rk27host::VariableRef> out;
    for (const std::string& text : texts) {
      // The element is added first and parsed in place, so the result has an entry for each text,
      // in the same order.
      out.emplace_back();
      std::string error;
      EXPECT_TRUE(rk27host::ParseVariableRef(text, true, &out.back(), &error)) << error;
    }
    return out;
  };
  struct Case {
    Args refs;
    int defaultStation;
    std::vector<int> stations;
  };
  // Each station is listed once, and a reference without one counts as the default station. In the
  // second row 2 comes first, D0 adds the default 1, 2/D1 adds nothing new and 7/M0 adds 7, hence
  // 2, 1, 7. With nothing polled, the default station of 5 is not used either.
  const Case cases[] = {
      {{"D0"}, 3, {3}},
      {{"2/D0", "D0", "2/D1", "7/M0"}, 1, {2, 1, 7}},  // in the order first named
      {{"4/D0"}, 1, {4}},                              // the default station is not polled
      {{"0/D0", "D0"}, 3, {3}},                        // a broadcast is answered by none
      {{"D0"}, 0, {rk27host::kDefaultStation}},        // writes to all need one PLC to take them
      {{}, 5, {rk27host::kDefaultStation}},
  };
  for (const Case& c : cases) {
    rk27host::DriverSettings driver;
    driver.defaultStation = c.defaultStation;
    EXPECT_EQ(rk27simlink::SimulatedPlcFor({}, driver, refs(c.refs)).stations, c.stations);
  }
  // Stations stated by the user win over those the references name: 9 stays, although the only
  // variable is on station 2.
  rk27simlink::SimOptions given;
  given.plc.stations = {9};
  given.stationsGiven = true;
  EXPECT_EQ(rk27simlink::SimulatedPlcFor(given, {}, refs({"2/D0"})).stations, std::vector<int>{9});
}

}  // namespace
}  // namespace rk27mqtt
