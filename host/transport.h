// Platform I/O behind a thin interface, one per line, used by the exchange thread only, and the
// table of backends that turns a device text ("/dev/ttyUSB0", "sim", "tcp://...") into one.
#ifndef RK27HOST_TRANSPORT_H
#define RK27HOST_TRANSPORT_H

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/line_settings.h"
#include "host/stop_signal.h"

namespace rk27host {

enum class ReceiveStatus { kComplete, kTimeout, kLineLost, kStopped };

// How long the exchange loop listens for frames that no request is waiting for. RTU replies carry
// no transaction id, so a reply that comes late or twice looks like the answer to whatever frame
// went out last; the loop listens for them where they would show.
struct ListenWindows {
  // After a reply: a copy of it, or the reply to the frame just sent when an earlier one was
  // taken for it, begins within two silent intervals (the gap, then the device's turnaround);
  // one more and two characters allow for the scheduling of both ends.
  std::chrono::microseconds echo{0};
  // After a timeout: a reply that missed it is still awaited for two more response timeouts.
  std::chrono::microseconds late{0};
  // The time of one character and the silent interval on the line, for the shortest time an
  // exchange can take: the request, the device's silent interval and the reply, each crossing
  // the line. Zero for a line without such timing.
  std::chrono::nanoseconds character{0};
  std::chrono::nanoseconds silent{0};
};

ListenWindows WindowsFor(const LineSettings& line);

// When the last exchange's request had left the host and the first byte of its reply was in,
// as the transport saw them: what the station's turnaround is measured from.
struct ReplyTiming {
  bool known = false;  // false when no reply came, or the transport cannot tell
  std::chrono::steady_clock::time_point requestEnd;
  std::chrono::steady_clock::time_point firstByte;
};

class Transport {
 public:
  using EventSink = std::function<void(const std::string&)>;

  virtual ~Transport() = default;

  // Clear message on failure. Called again after the line failed, it opens the line afresh.
  virtual bool Open(std::string* error) = 0;
  // One whole RTU or relay frame; false with the reason when the line fails.
  virtual bool Send(const QByteArray& frame, std::string* error) = 0;
  // Waits up to the response timeout for the first byte, then until `expected` bytes (any
  // length for rk27::kReplyAnyLength, ending at the inter-character silence) or the silence.
  // The reply is what DataCom takes: the RTU or relay bytes.
  virtual ReceiveStatus Receive(int expected, QByteArray* reply) = 0;
  // Takes away what has come, waiting up to `firstByteWithin` for a first byte, and then what
  // follows within the silent interval: the whole of a frame that no request awaits. Returns
  // the bytes thrown away, empty when the line stayed quiet.
  virtual QByteArray Discard(std::chrono::microseconds firstByteWithin) = 0;
  virtual ListenWindows Windows() const = 0;
  // Replies carry the id of their request (Modbus TCP), so a late or repeated one is dropped by
  // the transport and never taken for another's.
  virtual bool TellsRepliesApart() const { return false; }
  // Waits until every byte sent has left (a broadcast before the host exits).
  virtual void Drain() {}
  virtual bool SupportsRelay() const { return true; }
  // Of the last Send and the Receive after it; unknown unless the transport keeps the times.
  virtual ReplyTiming LastReplyTiming() const { return {}; }
  // LastReplyTiming knows the times, so a station's turnaround can be measured on this line.
  virtual bool TimesReplies() const { return false; }
  virtual quint64 Reconnects() const { return 0; }
  // The connection that carried the last frame sent was lost before its reply was in: the frame
  // may have reached the device, and a retry would go out on a connection made anew.
  virtual bool LostAfterSend() const { return false; }
  // Connections in a row to a network peer that failed or brought nothing: the host that opens
  // the line again waits as after that many failed attempts, so that a peer that takes each
  // connection and drops it is not reached in a storm.
  virtual int FailedInARow() const { return 0; }
  // "/dev/ttyUSB0 19200 8E1", "tcp://10.0.0.5:502".
  virtual std::string Describe() const = 0;

  // Line events (a setting skipped, a reconnect, a drop) for the host to show.
  void SetEventSink(EventSink sink) { events_ = std::move(sink); }
  // Every wait ends at once when `stop` is raised.
  void SetStopSignal(const StopSignal* stop) { stop_ = stop; }
  // Modbus RTU replies (not relay frames): a receive ends at a whole exception reply.
  virtual void ExpectModbusReplies(bool modbus) { modbusReplies_ = modbus; }

 protected:
  void Event(const std::string& text) const {
    if (events_) events_(text);
  }
  const StopSignal* Stop() const { return stop_; }
  bool ModbusReplies() const { return modbusReplies_; }
  // `bytes` begin with a whole Modbus exception reply, which ends a receive short of the length
  // expected.
  bool BeginsWithException(const QByteArray& bytes) const;

 private:
  EventSink events_;
  const StopSignal* stop_ = nullptr;
  bool modbusReplies_ = false;
};

using TransportFactory =
    std::function<std::unique_ptr<Transport>(const std::string& device, const LineSettings&)>;

// A device text that starts with `prefix` (or equals it, for a prefix without "://") is served by
// `create`. The empty prefix is the serial line, the fallback for every other text.
struct TransportBackend {
  std::string prefix;
  TransportFactory create;
};

// Adds or replaces the backend for its prefix; front ends add theirs ("sim", "tcp://") at start.
void RegisterBackend(TransportBackend backend);

// The transport for `device`, not yet opened; nullptr with a message when no backend takes it.
std::unique_ptr<Transport> CreateTransport(const std::string& device, const LineSettings& line,
                                           std::string* error);

}  // namespace rk27host

#endif
