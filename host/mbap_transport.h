// mbap://HOST:PORT, a Modbus TCP gateway: each RTU frame of the driver goes out as a Modbus TCP
// request (unit id = station, 0 for a broadcast, the CRC dropped, a fresh transaction id), and
// the reply whose transaction id matches comes back as the RTU reply it stands for (CRC added).
// Replies to other transactions (late, repeated) are dropped. Relay frames have no Modbus TCP
// form, so relay mode is refused.
#ifndef RK27HOST_MBAP_TRANSPORT_H
#define RK27HOST_MBAP_TRANSPORT_H

#include <cstdint>

#include "host/network_transport.h"

namespace rk27host {

inline constexpr const char* kMbapScheme = "mbap://";

// What the gateway's bytes hold for the exchange awaiting `transaction`.
struct MbapReplyScan {
  QByteArray reply;     // the RTU reply, once a frame of the transaction is complete
  int consumed = 0;     // bytes taken from the front: whole frames, stale or matching
  int staleFrames = 0;  // frames of other transactions among them
  bool broken = false;  // a header no Modbus TCP frame has: the stream cannot be trusted
};

// The transaction id of the request after the one that had `last` (the first has 1): one per
// frame sent, so a host that sees each frame sent can tell the id it went out with.
inline uint16_t NextMbapTransaction(uint16_t last) {
  return static_cast<uint16_t>(last + 1);
}

// The Modbus TCP frame that carries the RTU frame `rtu` (station, PDU, CRC) as `transaction`:
// the bytes a gateway's line carries for it. Empty when `rtu` holds no PDU.
QByteArray MbapWireForm(uint16_t transaction, const QByteArray& rtu);

// Scans the frames at the front of `bytes` up to the first of `transaction`.
MbapReplyScan ScanMbapReplies(const QByteArray& bytes, uint16_t transaction);

class MbapTransport : public NetworkTransport {
 public:
  MbapTransport(std::string device, const LineSettings& settings);

  bool Send(const QByteArray& frame, std::string* error) override;
  ReceiveStatus Receive(int expected, QByteArray* reply) override;
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override;
  bool SupportsRelay() const override { return false; }
  bool TellsRepliesApart() const override { return true; }

 private:
  void DropStale(int frames);

  uint16_t transaction_ = 0;
};

}  // namespace rk27host

#endif
