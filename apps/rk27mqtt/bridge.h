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
#include <optional>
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
  // A set not handed to the line within this time of its arrival is refused; for one that
  // waited on the broker while the bridge was away, the time counts from the moment the bridge
  // lost the broker. A sender's shorter message expiry shortens it. The line settles a write
  // within its own deadline, the same.
  std::chrono::milliseconds writeDeadline = rk27host::kDefaultWriteDeadline;
  // How long past that deadline the line may take to report a write's outcome before the bridge
  // reports it unconfirmed, so that a fault of the line cannot hold the tag's later writes.
  std::chrono::milliseconds outcomeGrace{5000};
  // A change of the line's error goes out in the status at once, but no more often than this, so
  // that a line that fails and recovers many times a second neither floods the broker nor
  // hides its error between two looks.
  std::chrono::milliseconds errorHold{1000};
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

  // Publishes every tag as it stands, a good value as stale (the bridge no longer watches it), so
  // that subscribers do not take the last values for live ones once the bridge is gone. After Run
  // has returned, before the stopped status.
  void PublishFarewell();

  void Connected() override;
  void Disconnected() override;
  void Message(const InboundMessage& message) override;

  // The status payloads: the last will (connection lost) and the farewell on a stop.
  static QByteArray WillPayload();
  static QByteArray StoppedPayload();
  const Topics& TopicNames() const { return topics_; }

 private:
  enum class Lateness { kDeadline, kExpiry, kAway };
  struct QueuedSet {
    SetRequest request;
    Clock::time_point deadline;
    Lateness late = Lateness::kDeadline;  // why, once it has passed
  };
  struct TagState {
    bool published = false;
    PortReading last;
    Clock::time_point lastSent;
    std::deque<QueuedSet> waiting;  // set requests after the one in flight, in arrival order
    bool inFlight = false;
    QueuedSet current;
    Clock::time_point startedAt;
  };

  void Resynchronise();
  void HandleSet(const InboundMessage& message, Clock::time_point now);
  bool Deadline(const InboundMessage& message, Clock::time_point now, QueuedSet* set) const;
  void AdvanceWrites(Clock::time_point now);
  void DropLateSets(int tag, Clock::time_point now);
  void StartNextWrite(int tag, Clock::time_point now);
  void Settle(int tag, SetOutcome outcome, int code, const QString& detail);
  void PublishTags(Clock::time_point now);
  void PublishStatus(Clock::time_point now, const LineHealth& health);
  void FlushResults();
  void Refuse(const QString& tagName, const QJsonValue& id, const QString& reason);
  void RefuseLate(const QString& tagName, const QueuedSet& set);
  void QueueResult(const QString& tagName, const SetResult& result);

  BridgeSettings settings_;
  LinePort& port_;
  MessageSink& sink_;
  Topics topics_;
  QHash<QString, int> tagIndex_;

  // Shared with the network thread and the line's notifier.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<InboundMessage> inbox_;
  bool connectPending_ = false;
  bool lossPending_ = false;
  bool changed_ = false;
  bool stopRequested_ = false;

  // The bridge thread's own.
  std::vector<TagState> tags_;
  std::set<int> writing_;                               // tags with a write in flight or waiting
  std::deque<std::pair<QString, QByteArray>> results_;  // owed to the broker, in order
  // When the broker was last lost; none before, when a set that waited on the broker may have
  // waited there for any time.
  std::optional<Clock::time_point> brokerLostAt_;
  bool statusSent_ = false;
  Clock::time_point lastStatus_;
  std::string shownError_;  // the line's error as the last status said it
  Clock::time_point errorShownAt_;
  std::optional<Clock::time_point> clearSince_;  // the line has had no error since
};

}  // namespace rk27mqtt

#endif
