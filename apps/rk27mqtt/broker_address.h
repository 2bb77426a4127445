// Where the broker is: mqtt://HOST[:PORT] in the clear, mqtts://HOST[:PORT] over TLS.
#ifndef RK27MQTT_BROKER_ADDRESS_H
#define RK27MQTT_BROKER_ADDRESS_H

#include <string>

namespace rk27mqtt {

struct BrokerAddress {
  std::string host;
  int port = 0;
  bool tls = false;
};

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

// False with a message for anything else, including a URL that carries a user name or password:
// those would be on the command line for every process listing to see.
bool ParseBrokerUrl(const std::string& url, BrokerAddress* address, std::string* error);

}  // namespace rk27mqtt

#endif
