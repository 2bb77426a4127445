// A thin MQTT 5 client over libmosquitto for the bridge: a persistent session under a fixed client
// id (so the broker keeps the set messages that arrive while the bridge is away, and the bridge
// can answer them), a last will, QoS 1 publishing, and a network thread of its own that
// reconnects with a bounded back-off for as long as the bridge runs. Each message says what the
// bridge needs to judge its age and whether it was retained.
#ifndef RK27MQTT_MQTT_CLIENT_H
#define RK27MQTT_MQTT_CLIENT_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "rk27mqtt/broker_address.h"
#include "rk27mqtt/credentials.h"
#include "rk27mqtt/message_sink.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;
typedef struct mqtt5__property mosquitto_property;

namespace rk27mqtt {

struct ClientSettings {
  BrokerAddress broker;
  std::string clientId;
  std::string caFile;  // required for TLS: the broker's certificate must chain to it
  Credentials credentials;
  int keepAliveS = 30;
  std::chrono::seconds reconnectMin{1};   // first wait after a lost connection
  std::chrono::seconds reconnectMax{30};  // the waits double up to this
  // Subscribed at every connection, before anything can be published on it, so that whoever has
  // seen a message of ours can count on the subscription.
  QStringList subscriptions;
  // A persistent session keeps the messages sent while the client is away; a clean one starts
  // from nothing at each connection (what a Sparkplug edge node must do).
  bool cleanStart = false;
  QString willTopic;
  QByteArray willPayload;  // QoS 1
  bool willRetained = true;
  // When given, called before each connection for the will it registers, which then replaces
  // willPayload (a Sparkplug death certificate carries the number of its connection).
  std::function<QByteArray()> willAtConnect;
};

// A message on the subscription, as the broker delivered it.
struct InboundMessage {
  QString topic;
  QByteArray payload;
  // Published with the retain flag (the subscription asks the broker to keep it as published),
  // or sent from the broker's retained store.
  bool retained = false;
  // What is left of the sender's message expiry, when it gave one.
  std::optional<std::chrono::seconds> expiresIn;
  // Matched to the subscription of an earlier connection: it waited in the broker's session
  // while the bridge was away.
  bool queuedWhileAway = false;
};

class MqttClient : public MessageSink {
 public:
  // Called on the client's network thread; keep the work short.
  class Listener {
   public:
    virtual ~Listener() = default;
    // The broker accepted the connection, and the subscription is on its way ahead of anything
    // published on it.
    virtual void Connected() = 0;
    virtual void Disconnected() = 0;
    virtual void Message(const InboundMessage& message) = 0;
  };

  MqttClient(ClientSettings settings, Listener* listener);
  ~MqttClient() override;  // shuts down
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Sets up the session and starts the network thread, which connects and keeps reconnecting.
  // False only for settings that can never work (a CA file that cannot be used, say).
  bool Start(std::string* error);

  // False when not connected: nothing is queued here while the broker is away; the bridge
  // republishes its state on reconnection and keeps what it still owes.
  bool Publish(const QString& topic, const QByteArray& payload, bool retain) override;

  // Publishes a last message, waits up to `timeout` for the broker to acknowledge it, then
  // disconnects cleanly (so the broker does not send the will) and stops the thread. True when
  // the broker acknowledged the message.
  bool Stop(const QString& topic, const QByteArray& payload, std::chrono::milliseconds timeout,
            bool retain = true);

  // Disconnects cleanly and stops the network thread, after which no listener call comes.
  void Shutdown();

  int Connections() const { return connections_; }  // accepted connections so far

 private:
  static void OnConnect(mosquitto*, void* self, int rc, int flags, const mosquitto_property* props);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                        const mosquitto_property* props);

  void Run();
  bool SetWill(const QByteArray& payload);
  int Connect();
  void Subscribe(const mosquitto_property* connack);
  // Sleeps the back-off unless stopped; false when stopped.
  bool WaitBeforeRetry(std::chrono::seconds wait);

  ClientSettings settings_;
  Listener* listener_;
  mosquitto* mosq_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> disconnecting_{false};
  std::atomic<bool> connected_{false};
  std::atomic<int> connections_{0};
  std::chrono::seconds backoff_;
  // The identifier of this connection's subscription; messages matched to another one were
  // queued for an earlier connection. 0: the broker takes no identifiers.
  std::atomic<uint32_t> subscriptionId_{0};

  std::mutex mutex_;  // guards the farewell's state, finished_ and the waits on wake_
  std::condition_variable wake_;
  int farewellMid_ = -1;  // the message id of the last message, which Stop waits for
  bool farewellAcknowledged_ = false;
  bool finished_ = false;  // the network thread has ended
};

}  // namespace rk27mqtt

#endif
