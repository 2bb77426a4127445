#include "rk27mqtt/mqtt_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

constexpr int kQos = 1;
// Sets are taken at up to QoS 2: a sender that publishes them so has each delivered exactly once,
// where QoS 1 may deliver one again after a lost connection, and so write it twice.
constexpr int kSetQos = 2;
// Without a clean start, the broker keeps the session (subscriptions and the QoS 1 messages for
// it) while the bridge is away, so set messages sent meanwhile are delivered when it is back, and
// answered.
constexpr uint32_t kSessionNeverExpires = 0xFFFFFFFF;
constexpr uint32_t kSessionEndsWithConnection = 0;
// The broker keeps the retain flag of each set as its sender published it, so that a retained
// set is known as one when it is delivered live too.
constexpr int kSubscriptionOptions = MQTT_SUB_OPT_RETAIN_AS_PUBLISHED;
constexpr uint32_t kMaxSubscriptionId = 268435455;  // the largest variable byte integer
constexpr int kLoopTimeoutMs = 100;                 // also how soon the thread sees a stop
constexpr int kPacketsPerLoop = 1;                  // libmosquitto ignores it; documented value
// How long a stop lets the network thread send the DISCONNECT before it is cut short.
constexpr std::chrono::milliseconds kDisconnectGrace{1000};

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Where(const ClientSettings& s) {
  return s.broker.host + ":" + std::to_string(s.broker.port);
}

}  // namespace

MqttClient::MqttClient(ClientSettings settings, Listener* listener)
    : settings_(std::move(settings)), listener_(listener), backoff_(settings_.reconnectMin) {
  InitLibrary();
}

MqttClient::~MqttClient() {
  Shutdown();
  if (mosq_ != nullptr) mosquitto_destroy(mosq_);
}

bool MqttClient::Start(std::string* error) {
  mosq_ = mosquitto_new(settings_.clientId.c_str(), settings_.cleanStart, this);
  if (mosq_ == nullptr) {
    *error = "cannot create an MQTT client with id '" + settings_.clientId + "'";
    return false;
  }
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_threaded_set(mosq_, true);
  mosquitto_connect_v5_callback_set(mosq_, &MqttClient::OnConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
  mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
  mosquitto_message_v5_callback_set(mosq_, &MqttClient::OnMessage);
  // libmosquitto's own errors say what its return codes do not, such as why a certificate
  // failed; they never carry the password.
  mosquitto_log_callback_set(mosq_, [](mosquitto*, void*, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) != 0) Log(std::string("broker connection: ") + text);
  });

  if (!SetWill(settings_.willPayload)) {
    *error = "the broker's last will cannot be set on " + settings_.willTopic.toStdString();
    return false;
  }
  const Credentials& c = settings_.credentials;
  if (!c.username.empty() &&
      mosquitto_username_pw_set(mosq_, c.username.c_str(),
                                c.password.empty() ? nullptr : c.password.c_str()) !=
          MOSQ_ERR_SUCCESS) {
    *error = "the broker's user name and password cannot be used";
    return false;
  }
  if (settings_.broker.tls) {
    if (settings_.caFile.empty()) {
      *error =
          "mqtts:// needs --ca-file, the certificate authority the broker's certificate is "
          "checked against";
      return false;
    }
    const int rc =
        mosquitto_tls_set(mosq_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      *error = "cannot use the CA file " + settings_.caFile + ": " + mosquitto_strerror(rc);
      return false;
    }
  }
  thread_ = std::thread(&MqttClient::Run, this);
  return true;
}

bool MqttClient::SetWill(const QByteArray& payload) {
  const QByteArray will = settings_.willTopic.toUtf8();
  return will.isEmpty() ||
         mosquitto_will_set(mosq_, will.constData(), payload.size(), payload.constData(), kQos,
                            settings_.willRetained) == MOSQ_ERR_SUCCESS;
}

int MqttClient::Connect() {
  if (settings_.willAtConnect && !SetWill(settings_.willAtConnect())) {
    Log("the broker's last will cannot be set on " + settings_.willTopic.toStdString());
  }
  // Every time, not only the first: libmosquitto's reconnection sends no properties, and a
  // session without an expiry ends with the connection.
  mosquitto_property* properties = nullptr;
  mosquitto_property_add_int32(
      &properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
      settings_.cleanStart ? kSessionEndsWithConnection : kSessionNeverExpires);
  const int rc =
      mosquitto_connect_bind_v5(mosq_, settings_.broker.host.c_str(), settings_.broker.port,
                                settings_.keepAliveS, nullptr, properties);
  mosquitto_property_free_all(&properties);
  return rc;
}

void MqttClient::Run() {
  int rc = Connect();
  while (!stopping_) {
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop(mosq_, kLoopTimeoutMs, kPacketsPerLoop);
    if (rc == MOSQ_ERR_SUCCESS) continue;
    if (disconnecting_) break;
    const std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    Log("broker " + Where(settings_) + ": " + why + " (retrying in " +
        std::to_string(backoff_.count()) + " s)");
    const std::chrono::seconds wait = backoff_;
    backoff_ = std::min(backoff_ * 2, settings_.reconnectMax);
    if (!WaitBeforeRetry(wait)) break;
    rc = Connect();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  wake_.notify_all();
}

bool MqttClient::WaitBeforeRetry(std::chrono::seconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, wait, [this] { return stopping_ || disconnecting_; });
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc, int flags,
                           const mosquitto_property* props) {
  auto* client = static_cast<MqttClient*>(self);
  if (rc != 0) {
    Log("broker " + Where(client->settings_) +
        " refused the connection: " + mosquitto_reason_string(rc));
    return;
  }
  client->backoff_ = client->settings_.reconnectMin;
  const bool sessionPresent = (flags & 1) != 0;
  Log("connected to broker " + Where(client->settings_) +
      (sessionPresent ? " (session kept)" : " (new session)"));
  client->Subscribe(props);
  client->connected_ = true;
  ++client->connections_;
  client->listener_->Connected();
}

void MqttClient::Subscribe(const mosquitto_property* connack) {
  // Again even when the broker kept the session: it may have been made before the first
  // subscription went out; and each connection's subscription has an identifier of its own.
  if (settings_.subscriptions.isEmpty()) return;
  uint8_t available = 1;
  mosquitto_property_read_byte(connack, MQTT_PROP_SUBSCRIPTION_ID_AVAILABLE, &available, false);
  // Random, so that a bridge started again does not take up the identifier of the one before.
  static std::mt19937 random{std::random_device{}()};
  const uint32_t id =
      available != 0 ? std::uniform_int_distribution<uint32_t>(1, kMaxSubscriptionId)(random) : 0;
  subscriptionId_ = id;
  mosquitto_property* properties = nullptr;
  if (id != 0) mosquitto_property_add_varint(&properties, MQTT_PROP_SUBSCRIPTION_IDENTIFIER, id);
  for (const QString& subscription : settings_.subscriptions) {
    const QByteArray filter = subscription.toUtf8();
    if (mosquitto_subscribe_v5(mosq_, nullptr, filter.constData(), kSetQos, kSubscriptionOptions,
                               properties) != MOSQ_ERR_SUCCESS) {
      Log("cannot subscribe to " + filter.toStdString());
    }
  }
  mosquitto_property_free_all(&properties);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MqttClient*>(self);
  const bool was = client->connected_.exchange(false);
  if (was && rc != 0) Log("lost the broker " + Where(client->settings_));
  if (was) client->listener_->Disconnected();
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
  auto* client = static_cast<MqttClient*>(self);
  std::lock_guard<std::mutex> lock(client->mutex_);
  if (mid != client->farewellMid_) return;
  client->farewellAcknowledged_ = true;
  client->wake_.notify_all();
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                           const mosquitto_property* props) {
  auto* client = static_cast<MqttClient*>(self);
  InboundMessage m;
  m.topic = QString::fromUtf8(message->topic);
  m.payload = QByteArray(static_cast<const char*>(message->payload), message->payloadlen);
  m.retained = message->retain;
  uint32_t expiry = 0;
  if (mosquitto_property_read_int32(props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false)) {
    m.expiresIn = std::chrono::seconds(expiry);
  }
  // Without an identifier it matched a subscription made before identifiers were asked for.
  uint32_t subscription = 0;
  const uint32_t current = client->subscriptionId_;
  if (current != 0) {
    m.queuedWhileAway = mosquitto_property_read_varint(props, MQTT_PROP_SUBSCRIPTION_IDENTIFIER,
                                                       &subscription, false) == nullptr ||
                        subscription != current;
  }
  client->listener_->Message(m);
}

bool MqttClient::Publish(const QString& topic, const QByteArray& payload, bool retain) {
  if (!connected_) return false;
  const QByteArray t = topic.toUtf8();
  return mosquitto_publish(mosq_, nullptr, t.constData(), payload.size(), payload.constData(), kQos,
                           retain) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Stop(const QString& topic, const QByteArray& payload,
                      std::chrono::milliseconds timeout, bool retain) {
  bool acknowledged = false;
  if (mosq_ != nullptr && connected_) {
    const QByteArray t = topic.toUtf8();
    std::unique_lock<std::mutex> lock(mutex_);
    int mid = 0;
    // Under the lock, so that the acknowledgement cannot come before its id is awaited.
    if (mosquitto_publish(mosq_, &mid, t.constData(), payload.size(), payload.constData(), kQos,
                          retain) == MOSQ_ERR_SUCCESS) {
      farewellMid_ = mid;
      acknowledged = wake_.wait_for(lock, timeout, [this] { return farewellAcknowledged_; });
    }
  }
  Shutdown();
  return acknowledged;
}

void MqttClient::Shutdown() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    disconnecting_ = true;
  }
  wake_.notify_all();
  // The network thread sends it and then ends: a clean end, on which the broker drops the will.
  mosquitto_disconnect(mosq_);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, kDisconnectGrace, [this] { return finished_; });
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace rk27mqtt
