// Command line of rk27mqtt: the line, the driver and the simulated PLC as rk27poll takes them,
// the tag file, and the broker. Credentials are not among them: they come from a file or the
// environment.
#ifndef RK27MQTT_OPTIONS_H
#define RK27MQTT_OPTIONS_H

#include <chrono>
#include <string>
#include <vector>

#include "host/option_help.h"
#include "host/session.h"
#include "rk27mqtt/broker_address.h"
#include "simlink/sim_options.h"

namespace rk27mqtt {

struct MqttOptions {
  rk27host::SessionSettings session;  // device, line, driver, period, word order; tags: below
  rk27simlink::SimOptions sim;
  std::string tagFile;
  BrokerAddress broker;
  std::string prefix = "rk27";
  std::string clientId;  // empty: made from the host name and the prefix
  std::string credentialsFile;
  std::string caFile;
  std::chrono::seconds keepAlive{60};
  std::chrono::seconds statusInterval{10};
  // Sparkplug B in place of the JSON topics: empty group for JSON.
  std::string sparkplugGroup;
  std::string sparkplugNode;
  std::string sparkplugDevice;  // empty: made from the line's device
  std::string primaryHost;      // empty: births without waiting for a host
  bool help = false;
  bool version = false;
};

// Fills *options; false with a message naming the bad argument.
bool ParseOptions(int argc, char** argv, MqttOptions* options, std::string* error);

std::string HelpText();
// The option rows HelpText prints.
std::vector<rk27host::OptionHelp> OptionHelpRows();

// The client id the broker keeps the bridge's session under: stable across restarts of one
// bridge, distinct between bridges of different prefixes on one machine.
std::string DefaultClientId(const std::string& prefix);

// The Sparkplug device id a line's device implies: its last path level, each character MQTT
// gives a meaning in topics replaced by '_'.
std::string DefaultSparkplugDevice(const std::string& device);

}  // namespace rk27mqtt

#endif
