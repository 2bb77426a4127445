// The Sparkplug host application of the tests (sparkplug/host.js on Node.js, on the Eclipse
// Sparkplug payload library) as a child process: every message it decodes comes as one JSON
// object, and it publishes the commands it is given.
#ifndef RK27MQTT_TESTS_SPARKPLUG_HOST_H
#define RK27MQTT_TESTS_SPARKPLUG_HOST_H

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <string>
#include <vector>

#include "rk27mqtt/child_process.h"

namespace rk27mqtt {

class SparkplugHost {
 public:
  SparkplugHost();
  ~SparkplugHost();

  // Starts it on the broker's port, for one group and edge node, and waits until it is
  // subscribed.
  bool Start(int port, const QString& group, const QString& node);

  // Waits, within a bounded time, for a message that `match` accepts, among those not yet taken
  // by an earlier wait; *found is that message.
  bool WaitFor(const std::function<bool(const QJsonObject&)>& match, QJsonObject* found = nullptr);
  bool WaitForType(const QString& type, QJsonObject* found = nullptr);
  // Waits for a message that `match` accepts among all since message `since`, whatever the
  // other waits took.
  bool WaitForSince(size_t since, const std::function<bool(const QJsonObject&)>& match);
  size_t Count() const { return messages_.size(); }

  void Rebirth();
  void PrimaryHostState(const QString& host, bool online);
  void Command(const QString& device, const QJsonArray& metrics);

  // Every message decoded so far, in order.
  const std::vector<QJsonObject>& All() const { return messages_; }
  std::string Log() const;

 private:
  bool ReadSome(int waitMs);
  void Send(const QJsonObject& command);

  ChildProcess process_;
  QByteArray partial_;
  std::vector<QJsonObject> messages_;
  size_t next_ = 0;  // the first message a wait has not taken
  QByteArray errors_;
};

// The metric of a birth called `name`; an empty object when there is none.
QJsonObject MetricNamed(const QJsonObject& birth, const QString& name);

}  // namespace rk27mqtt

#endif
