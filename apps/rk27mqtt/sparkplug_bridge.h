// The line as a Sparkplug B edge node with one device: births that declare every tag as a metric,
// data by alias on change, death certificates (the node's as the MQTT will), rebirth and write
// commands. Runs on a thread of its own (Run); the MQTT client's network thread only hands it
// events.
#ifndef RK27MQTT_SPARKPLUG_BRIDGE_H
#define RK27MQTT_SPARKPLUG_BRIDGE_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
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
#include "rk27mqtt/sparkplug_payloads.h"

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
  std::chrono::milliseconds scanInterval{20};  // longest wait between looks at the line
  // The line's health goes out in NDATA this often, and a change of its error at once.
  std::chrono::milliseconds healthInterval{10000};

  // spBv1.0/GROUP/TYPE/NODE and spBv1.0/GROUP/TYPE/NODE/DEVICE
  QString NodeTopic(const char* type) const;
  QString DeviceTopic(const char* type, const QString& id) const;
  QString StateTopic() const;
  QStringList Subscriptions() const;  // the node's and the device's commands, the host's state
};

class SparkplugBridge : public MqttClient::Listener {
 public:
  SparkplugBridge(SparkplugSettings settings, LinePort& port, MessageSink& sink);
  ~SparkplugBridge() override;

  void Run();
  void RequestStop();
  // One look: handles the commands received, publishes the births, deaths and data due.
  void Step();

  void Connected() override;
  void Disconnected() override;
  void Message(const InboundMessage& message) override;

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
  };

  void HandleCommand(const InboundMessage& message);
  void HandleState(const QByteArray& payload);
  void LogOutcomes();
  void Write(const Device& device, const SparkplugMetric& metric);
  void StepDevice(Device& device, const LineHealth& health,
                  const std::vector<PortReading>& readings);
  bool PublishNodeBirth(const LineHealth& health);
  void PublishHealth(const LineHealth& health);
  static void AddHealth(SparkplugPayload* payload, const LineHealth& health);
  bool PublishDeviceBirth(const Device& device, const std::vector<PortReading>& readings);
  bool PublishDeviceData(const Device& device, const std::vector<PortReading>& readings);
  bool PublishDeviceDeath(const Device& device);
  void AddSlotValue(SparkplugMetric* metric, const Slot& slot, const PortReading& reading,
                    int64_t nowMs) const;
  bool Send(const QString& topic, SparkplugPayload* payload);
  QByteArray DeathWith(uint64_t bdSeq) const;

  SparkplugSettings settings_;
  LinePort& port_;
  MessageSink& sink_;
  std::vector<Slot> slots_;
  std::vector<Device> devices_;
  QHash<QString, int> slotByName_;
  std::atomic<int64_t> bdSeq_{-1};  // of the current connection; set by NextDeath

  // Shared with the network thread and the line's notifier.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<InboundMessage> inbox_;
  bool connectPending_ = false;
  bool lossPending_ = false;
  bool changed_ = false;
  bool stopRequested_ = false;

  // The bridge thread's own.
  bool online_ = false;
  bool hostOnline_ = false;  // the primary host's, or true without one
  bool nodeBorn_ = false;
  uint64_t seq_ = 0;                    // of the next message after a birth
  std::vector<PortReading> readings_;   // per tag, as this look read it
  std::vector<PortReading> published_;  // per tag, as the last birth or data gave it
  std::set<int> writing_;               // tags with a command's write not yet settled, for the log
  std::string shownError_;              // the line's error as the node's metrics last gave it
  std::chrono::steady_clock::time_point healthSent_;
};

}  // namespace rk27mqtt

#endif
