/*
 * Wraps libmosquitto, whose own thread runs the three static callbacks while the test thread
 * blocks in Connect, Publish or WaitFor. The callbacks record messages, acknowledgements and the
 * subscription under mutex_ and then signal changed_; each wait checks its condition on those
 * records again at every signal. SetCredentials belongs before Connect, which opens the connection
 * and starts the thread.
 */
#include "rk27mqtt/test_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <QJsonDocument>
#include <algorithm>

namespace rk27mqtt {
namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveS = 10;
constexpr std::chrono::milliseconds kAckWait{5000};

}  // namespace

QJsonObject Received::Json() const {
  return QJsonDocument::fromJson(payload).object();
}

TestClient::TestClient(const std::string& id, bool mqtt5) {
  mosquitto_lib_init();
  // Passing this makes it the self pointer that each callback receives.
  mosq_ = mosquitto_new(id.c_str(), true, this);
  if (mqtt5) mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_message_callback_set(mosq_, &TestClient::OnMessage);
  mosquitto_publish_callback_set(mosq_, &TestClient::OnPublish);
  mosquitto_subscribe_callback_set(mosq_, &TestClient::OnSubscribe);
}

TestClient::~TestClient() {
  // The order matters: disconnecting lets the network thread finish, loop_stop without force waits
  // for it, and only then can the handle its callbacks use be destroyed.
  mosquitto_disconnect(mosq_);
  mosquitto_loop_stop(mosq_, false);
  mosquitto_destroy(mosq_);
}

void TestClient::SetCredentials(const std::string& username, const std::string& password) {
  mosquitto_username_pw_set(mosq_, username.c_str(), password.c_str());
}

bool TestClient::Connect(int port, const std::string& filter) {
  if (mosquitto_connect(mosq_, "127.0.0.1", port, kKeepAliveS) != MOSQ_ERR_SUCCESS) return false;
  if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) return false;
  if (filter.empty()) return true;
  if (mosquitto_subscribe(mosq_, nullptr, filter.c_str(), kQos) != MOSQ_ERR_SUCCESS) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before sleeping, so an acknowledgement that came before the lock was
  // taken is not missed.
  return changed_.wait_for(lock, kAckWait, [this] { return subscribed_; });
}

bool TestClient::Publish(const QString& topic, const QByteArray& payload, bool retain,
                         std::optional<std::chrono::seconds> expiry) {
  int mid = 0;
  const QByteArray t = topic.toUtf8();
  mosquitto_property* properties = nullptr;
  if (expiry) {
    mosquitto_property_add_int32(&properties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL,
                                 static_cast<uint32_t>(expiry->count()));
  }
  std::unique_lock<std::mutex> lock(mutex_);
  const int rc = mosquitto_publish_v5(mosq_, &mid, t.constData(), payload.size(),
                                      payload.constData(), kQos, retain, properties);
  // The property list still belongs to the caller after publishing, so it is freed before the
  // result is looked at.
  mosquitto_property_free_all(&properties);
  if (rc != MOSQ_ERR_SUCCESS) return false;
  return changed_.wait_for(lock, kAckWait, [&] {
    // Looks for this message's own id, since the list also keeps those of earlier publishes.
    return std::find(acknowledged_.begin(), acknowledged_.end(), mid) != acknowledged_.end();
  });
}

bool TestClient::WaitFor(const std::function<bool(const Received&)>& match, Received* found,
                         std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Searches the whole list from the start and takes nothing out, so an old message matches again
  // until Clear. match runs with the mutex held and must not call All, Clear or another wait on
  // this client, which would deadlock.
  return changed_.wait_for(lock, timeout, [&] {
    for (const Received& r : received_) {
      if (match(r)) {
        if (found != nullptr) *found = r;
        return true;
      }
    }
    return false;
  });
}

bool TestClient::WaitForTopic(const QString& topic, Received* found) {
  return WaitFor([&](const Received& r) { return r.topic == topic; }, found);
}

bool TestClient::WaitForField(const QString& topic, const QString& key, const QJsonValue& value,
                              Received* found, std::chrono::milliseconds timeout) {
  return WaitFor([&](const Received& r) { return r.topic == topic && r.Json()[key] == value; },
                 found, timeout);
}

std::vector<Received> TestClient::All() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void TestClient::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only messages are dropped; acknowledgements and the subscribed state remain.
  received_.clear();
}

void TestClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* client = static_cast<TestClient*>(self);
  {
    std::lock_guard<std::mutex> lock(client->mutex_);
    // Topic and payload are copied because libmosquitto frees the message once the callback
    // returns.
    client->received_.push_back(
        {QString::fromUtf8(message->topic),
         QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
         message->retain});
  }
  client->changed_.notify_all();
}

void TestClient::OnPublish(mosquitto*, void* self, int mid) {
  auto* client = static_cast<TestClient*>(self);
  {
    std::lock_guard<std::mutex> lock(client->mutex_);
    // At QoS 1 this callback comes with the broker's acknowledgement, which is what Publish waits
    // for.
    client->acknowledged_.push_back(mid);
  }
  client->changed_.notify_all();
}

void TestClient::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* client = static_cast<TestClient*>(self);
  {
    std::lock_guard<std::mutex> lock(client->mutex_);
    client->subscribed_ = true;
  }
  client->changed_.notify_all();
}

}  // namespace rk27mqtt
