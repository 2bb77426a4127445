// The line as a Sparkplug B edge node with one device: births that declare every tag as a metric,
// data by alias on change, death certificates (the node's as the MQTT will), rebirth and write
// commands. Runs on a thread of its own (Run); the MQTT client's network thread and the line only
// hand it events, and a look costs what changed, not what the line has.
#ifndef RK27MQTT_SPARKPLUG_BRIDGE_H
#define RK27MQTT_SPARKPLUG_BRIDGE_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "rk27mqtt/line_port.h"
#include "rk27mqtt/message_sink.h"
#include "rk27mqtt/mqtt_client.h"
#include "rk27mqtt/sparkplug_payloads.h"
#include "rk27mqtt/wake_loop.h"
#include "rk27mqtt/write_queue.h"

namespace rk27mqtt {

struct SparkplugSettings {
  QString group;
  QString node;
  // The device of the line's tags; when tags name their stations, each station is a device
  // DEVICE-STATION, the tags without one on the line's default station.
  QString device;
  int defaultStation = 1;
  QString line;  // the line's device, as a node metric
  // When given, the births and data wait until spBv1.0/STATE/ID says this primary host is
  // online, and everything is born again each time it comes back.
  QString primaryHost;
  // The line's health goes out in NDATA this often, and a change of its error at once.
  std::chrono::milliseconds healthInterval{10000};
  WriteTimes writes;  // of the device commands, as of the set topics

  // spBv1.0/GROUP/TYPE/NODE and spBv1.0/GROUP/TYPE/NODE/DEVICE
  QString NodeTopic(const char* type) const;
  QString DeviceTopic(const char* type, const QString& id) const;
  QString StateTopic() const;
  QStringList Subscriptions() const;  // the node's and the device's commands, the host's state
};

class SparkplugBridge : public MqttClient::Listener {
 public:
  using Clock = std::chrono::steady_clock;

  SparkplugBridge(SparkplugSettings settings, LinePort& port, MessageSink& sink);
  ~SparkplugBridge() override;

  // Looks until RequestStop: whenever the line changes a tag, a message arrives or something is
  // due by time (the health, a command's deadline).
  void Run();
  void RequestStop() { loop_.RequestStop(); }
  // One look: handles the commands received, publishes the births, deaths and data due, the data
  // of the tags the line changed alone.
  void Step();

  void Connected() override { loop_.Connected(); }
  void Disconnected() override { loop_.Disconnected(); }
  void Message(const InboundMessage& message) override { loop_.Message(message); }

  // Called before each connection: the next birth-death number and the NDEATH that carries it,
  // for the will.
  QByteArray NextDeath();
  // The NDEATH of the current connection, for a clean stop.
  QByteArray Death() const;

  const SparkplugSettings& Settings() const { return settings_; }

 private:
  // One metric per value of a tag.
  struct Slot {
    int tag = 0;
    int element = 0;
    uint64_t alias = 0;
    QString name;
    sparkplug::DataType type = sparkplug::UInt16;
  };

  struct Device {
    QString id;
    int station = -1;
    std::vector<int> tags;
    std::vector<int> metrics;  // indices into slots_
    bool born = false;
    int live = 0;              // tags read now: good or uncertain
    int unread = 0;            // tags not yet tried
    std::vector<int> changed;  // tags whose reading changed since the last look
  };

  Clock::time_point NextDue(Clock::time_point now) const;
  void Refresh(int tag);
  void HandleCommand(const InboundMessage& message, Clock::time_point now);
  void HandleState(const QByteArray& payload);
  void Write(const Device& device, const SparkplugMetric& metric, const InboundMessage& message,
             Clock::time_point now);
  void StepDevice(Device& device, const LineHealth& health);
  bool PublishNodeBirth(const LineHealth& health);
  void PublishHealth(const LineHealth& health);
  static void AddHealth(SparkplugPayload* payload, const LineHealth& health);
  bool PublishDeviceBirth(const Device& device);
  bool PublishDeviceData(Device& device);
  bool PublishDeviceDeath(const Device& device);
  void AddSlotValue(SparkplugMetric* metric, const Slot& slot, const PortReading& reading,
                    int64_t nowMs) const;
  bool Send(const QString& topic, SparkplugPayload* payload);
  QByteArray DeathWith(uint64_t bdSeq) const;

  SparkplugSettings settings_;
  LinePort& port_;
  MessageSink& sink_;
  std::vector<Slot> slots_;     // a tag's are next to each other, in the order of its values
  std::vector<int> firstSlot_;  // per tag
  std::vector<Device> devices_;
  std::vector<int> deviceOf_;  // per tag
  QHash<QString, int> slotByName_;
  std::atomic<int64_t> bdSeq_{-1};  // of the current connection; set by NextDeath
  WakeLoop loop_;

  // The bridge thread's own.
  WriteQueue writes_;
  bool online_ = false;
  bool hostOnline_ = false;  // the primary host's, or true without one
  bool nodeBorn_ = false;
  bool refused_ = false;  // the client refused a message: the broker is away
  Clock::time_point refusedAt_;
  uint64_t seq_ = 0;                    // of the next message after a birth
  std::vector<PortReading> readings_;   // per tag, as the line last changed it
  std::vector<PortReading> published_;  // per tag, as the last birth or data gave it
  std::string shownError_;              // the line's error as the node's metrics last gave it
  Clock::time_point healthSent_;
};

}  // namespace rk27mqtt

#endif
