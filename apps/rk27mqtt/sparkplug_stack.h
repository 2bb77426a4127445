// The Sparkplug bridge wired to its MQTT client: a clean session subscribed to the node's and the
// device's commands, with the node's death certificate as the will, renewed for each connection.
#ifndef RK27MQTT_SPARKPLUG_STACK_H
#define RK27MQTT_SPARKPLUG_STACK_H

#include "rk27mqtt/mqtt_client.h"
#include "rk27mqtt/sparkplug_bridge.h"

namespace rk27mqtt {

struct SparkplugStack {
  SparkplugStack(ClientSettings clientSettings, const SparkplugSettings& settings, LinePort& line)
      : client(WithWill(std::move(clientSettings), settings, this), &bridge),
        bridge(settings, line, client) {}
  ~SparkplugStack() { client.Shutdown(); }
  SparkplugStack(const SparkplugStack&) = delete;
  SparkplugStack& operator=(const SparkplugStack&) = delete;

  MqttClient client;
  SparkplugBridge bridge;

 private:
  // The bridge is made after the client, but the client asks for the will only once started.
  static ClientSettings WithWill(ClientSettings settings, const SparkplugSettings& sparkplug,
                                 SparkplugStack* stack) {
    settings.subscriptions = sparkplug.Subscriptions();
    settings.willTopic = sparkplug.NodeTopic("NDEATH");
    settings.cleanStart = true;
    settings.willRetained = false;
    settings.willAtConnect = [stack] { return stack->bridge.NextDeath(); };
    return settings;
  }
};

}  // namespace rk27mqtt

#endif
