// The panel's port over the host layer's Session: values through GetRegisterData, writes and
// one-shot reads queued for the exchange thread, and the traffic that thread reports, queued for
// the GUI thread. No call waits for the line.
#ifndef RK27PANEL_LINK_HOST_SESSION_PORT_H
#define RK27PANEL_LINK_HOST_SESSION_PORT_H

#include <deque>
#include <memory>
#include <mutex>

#include "host/session.h"
#include "host/station_tally.h"
#include "rk27panel/model/session_port.h"

namespace rk27panel {

class HostSessionPort : public SessionPort, private rk27host::ExchangeObserver {
 public:
  // Traffic events kept for the GUI thread between two refreshes; older ones are dropped.
  static constexpr size_t kTrafficQueueLimit = 5000;

  explicit HostSessionPort(rk27host::SessionSettings settings);
  ~HostSessionPort() override;

  // Opens the line and starts polling; false with the reason.
  bool Start(QString* error);

  std::vector<TagInfo> Tags() const override;
  TagValue Value(int tag) const override;
  bool CheckWrite(int tag, const QString& typed, WriteCheck* check, QString* reason) const override;
  bool Write(int tag, const WriteCheck& check, QString* reason) override;
  WriteStatus WriteOutcome(int tag) const override;
  bool ReadOnce(int tag, QString* reason) override;
  PortStats Stats() const override;
  std::vector<TrafficEvent> TakeTraffic() override;
  QString Meaning(int code) const override;
  QString Description() const override;

 private:
  // On the exchange thread.
  void Discarded(const QByteArray& bytes) override;
  void FrameSent(const VarInfo& request, const QByteArray& frame) override;
  void ReplyReceived(const VarInfo& request, const QByteArray& reply, int expected,
                     const std::string& exception) override;
  void Finished(const VarInfo& request, int code, rk27host::WorkKind kind) override;
  void LineEvent(const std::string& text) override;

  void Queue(TrafficEvent event);
  // An event of `request`, named in the PLC's numbering.
  TrafficEvent RequestEvent(TrafficKind kind, const VarInfo& request) const;
  // The bytes of a frame or reply as the wire carried them: a Modbus TCP gateway's frames have a
  // header in front of the station and PDU, and no CRC.
  QByteArray OnWire(const QByteArray& rtu) const;

  const rk27host::SessionSettings settings_;
  rk27host::Session session_;
  // Guards the traffic and the stations' tallies, both filled on the exchange thread.
  mutable std::mutex trafficMutex_;
  std::deque<TrafficEvent> traffic_;
  rk27host::StationTallies stations_;
  // The Modbus TCP transaction of the frame sent last (on the exchange thread), which the
  // gateway's line numbers as it sends them.
  const bool mbap_;
  uint16_t transaction_ = 0;
};

}  // namespace rk27panel

#endif
