// The plant's side in the tests: a plain libmosquitto client that subscribes, keeps every message
// it gets and publishes set requests.
#ifndef RK27MQTT_TESTS_TEST_CLIENT_H
#define RK27MQTT_TESTS_TEST_CLIENT_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace rk27mqtt {

struct Received {
  QString topic;
  QByteArray payload;
  bool retained;
  QJsonObject Json() const;
};

class TestClient {
 public:
  // MQTT 5 when `mqtt5`, for properties such as a message expiry.
  explicit TestClient(const std::string& id, bool mqtt5 = false);
  ~TestClient();
  void SetCredentials(const std::string& username, const std::string& password);
  bool Connect(int port, const std::string& filter);
  // QoS 1; true once the broker acknowledged it. A message expiry needs MQTT 5.
  bool Publish(const QString& topic, const QByteArray& payload, bool retain = false,
               std::optional<std::chrono::seconds> expiry = std::nullopt);
  // Waits up to `timeout` for a message that `match` accepts among those kept, and returns it.
  bool WaitFor(const std::function<bool(const Received&)>& match, Received* found,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // The first message on `topic`, or the first whose JSON has `key` equal to `value`.
  bool WaitForTopic(const QString& topic, Received* found);
  bool WaitForField(const QString& topic, const QString& key, const QJsonValue& value,
                    Received* found = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  std::vector<Received> All();
  void Clear();

 private:
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);

  mosquitto* mosq_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  std::vector<int> acknowledged_;
  bool subscribed_ = false;
};

}  // namespace rk27mqtt

#endif
