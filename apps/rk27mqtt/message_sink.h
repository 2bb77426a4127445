// Where the bridge sends its messages: the MQTT client, or a recorder in tests.
#ifndef RK27MQTT_MESSAGE_SINK_H
#define RK27MQTT_MESSAGE_SINK_H

#include <QByteArray>
#include <QString>

namespace rk27mqtt {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // QoS 1. False when the message cannot go out now (no connection); the caller keeps it.
  virtual bool Publish(const QString& topic, const QByteArray& payload, bool retain) = 0;
};

}  // namespace rk27mqtt

#endif
