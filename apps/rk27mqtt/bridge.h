// The bridge between one line and the broker: publishes every tag's state when it changes and at
// the keep-alive interval, the bridge's status, and turns set messages into writes on the line
// with a result message each. Runs on a thread of its own (Run); the MQTT client's network thread
// only hands it events.
#ifndef RK27MQTT_BRIDGE_H
#define RK27MQTT_BRIDGE_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "rk27mqtt/line_port.h"
#include "rk27mqtt/message_sink.h"
#include "rk27mqtt/mqtt_client.h"
#include "rk27mqtt/payloads.h"
#include "rk27mqtt/topics.h"

namespace rk27mqtt {

struct BridgeSettings {
  QString prefix;
  std::chrono::milliseconds keepAlive{60000};       // every tag is published at least this often
  std::chrono::milliseconds statusInterval{10000};  // and the status
  std::chrono::milliseconds scanInterval{20};       // longest wait between looks at the line
  // A write whose outcome the line has not given by then is reported given up. The line gives
  // one long before (retries times the response timeout); this only keeps a fault of the line
  // from holding the tag's later writes for ever.
  std::chrono::milliseconds writeTimeout{30000};
};

class Bridge : public MqttClient::Listener {
 public:
  using Clock = std::chrono::steady_clock;

  Bridge(BridgeSettings settings, LinePort& port, MessageSink& sink);
  ~Bridge() override;

  // Looks at the line and the broker's messages until RequestStop; waits between looks for a
  // change of the line, a message or the scan interval.
  void Run();
  void RequestStop();

  // One look: handles the messages received, advances the writes, publishes what is due.
  void Step(Clock::time_point now);

  void Connected() override;
  void Disconnected() override;
  void Message(const QString& topic, const QByteArray& payload, bool retained) override;

  // The status payloads: the last will (connection lost) and the farewell on a stop.
  static QByteArray WillPayload();
  static QByteArray StoppedPayload();
  const Topics& TopicNames() const { return topics_; }

 private:
  struct Incoming {
    QString topic;
    QByteArray payload;
    bool retained;
  };
  struct TagState {
    bool published = false;
    PortReading last;
    Clock::time_point lastSent;
    std::deque<SetRequest> waiting;  // set requests after the one in flight, in arrival order
    bool inFlight = false;
    SetRequest current;
    Clock::time_point startedAt;
  };

  void Resynchronise();
  void HandleSet(const Incoming& message);
  void AdvanceWrites(Clock::time_point now);
  void StartNextWrite(int tag, Clock::time_point now);
  void PublishTags(Clock::time_point now);
  void PublishStatus(Clock::time_point now);
  void FlushResults();
  void Refuse(const QString& tagName, const QJsonValue& id, const QString& reason);
  void QueueResult(const QString& tagName, const SetResult& result);

  BridgeSettings settings_;
  LinePort& port_;
  MessageSink& sink_;
  Topics topics_;
  QHash<QString, int> tagIndex_;

  // Shared with the network thread and the line's notifier.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Incoming> inbox_;
  bool connectPending_ = false;
  bool changed_ = false;
  bool stopRequested_ = false;

  // The bridge thread's own.
  std::vector<TagState> tags_;
  std::set<int> writing_;                               // tags with a write in flight or waiting
  std::deque<std::pair<QString, QByteArray>> results_;  // owed to the broker, in order
  bool statusSent_ = false;
  Clock::time_point lastStatus_;
  std::string lastLineError_;  // as the last status said it
};

}  // namespace rk27mqtt

#endif
