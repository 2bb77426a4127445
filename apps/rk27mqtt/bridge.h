// The bridge between one line and the broker: publishes a tag's state when the line changes it
// and at the keep-alive interval, the bridge's status, and turns set messages into writes on the
// line with a result message each. Runs on a thread of its own (Run); the MQTT client's network
// thread and the line only hand it events, and a look costs what changed, not what the line has.
#ifndef RK27MQTT_BRIDGE_H
#define RK27MQTT_BRIDGE_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <vector>

#include "rk27mqtt/line_port.h"
#include "rk27mqtt/message_sink.h"
#include "rk27mqtt/mqtt_client.h"
#include "rk27mqtt/payloads.h"
#include "rk27mqtt/topics.h"
#include "rk27mqtt/wake_loop.h"
#include "rk27mqtt/write_queue.h"

namespace rk27mqtt {

struct BridgeSettings {
  QString prefix;
  std::chrono::milliseconds keepAlive{60000};       // every tag is published at least this often
  std::chrono::milliseconds statusInterval{10000};  // and the status
  WriteTimes writes;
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

  // Looks until RequestStop: whenever the line changes a tag, a message arrives or something is
  // due by time (a keep-alive, the status, a write's deadline).
  void Run();
  void RequestStop() { loop_.RequestStop(); }

  // One look: handles the messages received, advances the writes, publishes the tags that
  // changed and what is due.
  void Step(Clock::time_point now);

  // Publishes every tag as it stands, a good value as stale (the bridge no longer watches it), so
  // that subscribers do not take the last values for live ones once the bridge is gone. After Run
  // has returned, before the stopped status.
  void PublishFarewell();

  void Connected() override { loop_.Connected(); }
  void Disconnected() override { loop_.Disconnected(); }
  void Message(const InboundMessage& message) override { loop_.Message(message); }

  // The status payloads: the last will (connection lost) and the farewell on a stop.
  static QByteArray WillPayload();
  static QByteArray StoppedPayload();
  const Topics& TopicNames() const { return topics_; }

 private:
  struct TagState {
    bool published = false;  // since the last connection
    bool marked = false;     // in changed_
    PortReading last;
    Clock::time_point lastSent;
    bool listed = false;              // in sentOrder_, once ever published
    std::list<int>::iterator sentAt;  // its place there
  };

  Clock::time_point NextDue(Clock::time_point now) const;
  void Resynchronise();
  void Mark(int tag);
  void HandleSet(const InboundMessage& message, Clock::time_point now);
  void PublishTags(Clock::time_point now);
  bool PublishTag(int tag, const PortReading& reading, Clock::time_point now);
  void PublishStatus(Clock::time_point now, const LineHealth& health);
  void FlushResults();
  bool Publish(const QString& topic, const QByteArray& payload, bool retained);

  BridgeSettings settings_;
  LinePort& port_;
  MessageSink& sink_;
  Topics topics_;
  QHash<QString, int> tagIndex_;
  WakeLoop loop_;

  // The bridge thread's own.
  WriteQueue writes_;
  std::vector<TagState> tags_;
  std::deque<int> changed_;   // tags to look at, in the order they changed
  std::list<int> sentOrder_;  // the published tags, the longest unsent first
  std::deque<std::pair<QString, QByteArray>> results_;  // owed to the broker, in order
  bool refused_ = false;  // the client refused a message: the broker is away
  Clock::time_point refusedAt_;
  bool statusSent_ = false;
  Clock::time_point lastStatus_;
  std::string lineError_;   // as the last look found it
  std::string shownError_;  // the line's error as the last status said it
  Clock::time_point errorShownAt_;
  std::optional<Clock::time_point> clearSince_;  // the line has had no error since
};

}  // namespace rk27mqtt

#endif
