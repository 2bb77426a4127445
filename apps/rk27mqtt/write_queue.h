// The writes the broker's messages ask for, one queue per tag: a write waits behind the one in
// flight, in arrival order, until the line has settled that one; each ends with one result. Both
// the set topics and Sparkplug's device commands write through here.
#ifndef RK27MQTT_WRITE_QUEUE_H
#define RK27MQTT_WRITE_QUEUE_H

#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "rk27mqtt/line_port.h"
#include "rk27mqtt/mqtt_client.h"
#include "rk27mqtt/payloads.h"

namespace rk27mqtt {

struct WriteTimes {
  // A write not handed to the line within this time of its arrival is refused; for one that
  // waited on the broker while the bridge was away, the time counts from the moment the bridge
  // lost the broker. A sender's shorter message expiry shortens it. The line settles a write
  // within its own deadline, the same.
  std::chrono::milliseconds deadline = rk27host::kDefaultWriteDeadline;
  // How long past that deadline the line may take to report a write's outcome before it is
  // reported unconfirmed, so that a fault of the line cannot hold the tag's later writes.
  std::chrono::milliseconds outcomeGrace{5000};
};

class WriteQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // Receives each result, with the name of its tag, after the log has it.
  using ResultSink = std::function<void(const QString& tag, const SetResult& result)>;

  // `label` starts each log line of a write ("set", "DCMD").
  WriteQueue(WriteTimes times, LinePort& port, const char* label, ResultSink results);

  // The broker was lost: messages it holds for the bridge wait from now on.
  void BrokerLost(Clock::time_point now) { brokerLostAt_ = now; }

  // Queues a write of `tag` that `message` asked for, or refuses it: the tag is not writable, it
  // is too late, or too many writes of the tag wait already.
  void Submit(int tag, const SetRequest& request, const InboundMessage& message,
              Clock::time_point now);
  // Refuses a request the queue never took (a bad payload, an unknown tag).
  void Refuse(const QString& tagName, const QJsonValue& id, const QString& reason);

  // Settles the writes the line has settled or owes for too long, and hands the next of each tag
  // to the line; `handed` gets the tags whose write the line took, as its reading now shows it.
  void Advance(Clock::time_point now, std::vector<int>* handed);
  // When Advance has something to do without news from the line: a deadline or a grace ending.
  std::optional<Clock::time_point> NextDue() const;

 private:
  enum class Lateness { kDeadline, kExpiry, kAway };
  struct Queued {
    SetRequest request;
    Clock::time_point deadline;
    Lateness late = Lateness::kDeadline;  // why, once it has passed
  };
  struct TagWrites {
    std::deque<Queued> waiting;  // after the one in flight, in arrival order
    bool inFlight = false;
    Queued current;
    Clock::time_point startedAt;
  };

  bool Deadline(const InboundMessage& message, Clock::time_point now, Queued* set) const;
  void DropLate(int tag, TagWrites& writes, Clock::time_point now);
  void StartNext(int tag, TagWrites& writes, Clock::time_point now, std::vector<int>* handed);
  void Settle(int tag, TagWrites& writes, SetOutcome outcome, int code, const QString& detail);
  void RefuseLate(const QString& tagName, const Queued& set);
  void Report(const QString& tagName, const SetResult& result);
  std::chrono::milliseconds OutcomeAllowance() const;

  WriteTimes times_;
  LinePort& port_;
  const char* label_;
  ResultSink results_;
  std::map<int, TagWrites> tags_;  // only the tags with a write in flight or waiting
  // When the broker was last lost; none before, when a message that waited on the broker may
  // have waited there for any time.
  std::optional<Clock::time_point> brokerLostAt_;
};

}  // namespace rk27mqtt

#endif
