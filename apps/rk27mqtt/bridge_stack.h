// The bridge wired to its MQTT client: the client hands its events to the bridge, which
// publishes through the client. One object, so neither outlives the other.
#ifndef RK27MQTT_BRIDGE_STACK_H
#define RK27MQTT_BRIDGE_STACK_H

#include "rk27mqtt/bridge.h"
#include "rk27mqtt/mqtt_client.h"

namespace rk27mqtt {

struct BridgeStack {
  // The client subscribes to the bridge's set topics, and its will is the bridge's "connection
  // lost" status.
  BridgeStack(ClientSettings clientSettings, const BridgeSettings& bridgeSettings, LinePort& line)
      : client(WithWill(std::move(clientSettings), bridgeSettings), &bridge),
        bridge(bridgeSettings, line, client) {}
  // The client's thread calls the bridge until the client is shut down.
  ~BridgeStack() { client.Shutdown(); }
  BridgeStack(const BridgeStack&) = delete;
  BridgeStack& operator=(const BridgeStack&) = delete;

  MqttClient client;
  Bridge bridge;

 private:
  static ClientSettings WithWill(ClientSettings settings, const BridgeSettings& bridge) {
    settings.subscriptions = QStringList{Topics(bridge.prefix).SetFilter()};
    settings.willTopic = Topics(bridge.prefix).Status();
    settings.willPayload = Bridge::WillPayload();
    return settings;
  }
};

}  // namespace rk27mqtt

#endif
