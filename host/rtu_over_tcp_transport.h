// tcp://HOST:PORT, a serial device server: the driver's frames go out unchanged and the replies
// come back as bytes on the stream, with the response and inter-character timeouts of a serial
// line and the silent interval of the line behind the server kept between frames. Replies in
// Modbus TCP frames show a port of a gateway instead, and a note says to poll it as mbap://; so
// does the error of a line whose peer kept closing the connection after the first request, as a
// gateway does with bytes that are no Modbus TCP frame.
#ifndef RK27HOST_RTU_OVER_TCP_TRANSPORT_H
#define RK27HOST_RTU_OVER_TCP_TRANSPORT_H

#include "host/network_address.h"
#include "host/network_transport.h"

namespace rk27host {

class RtuOverTcpTransport : public NetworkTransport {
 public:
  RtuOverTcpTransport(std::string device, const LineSettings& settings);

  bool Send(const QByteArray& frame, std::string* error) override;
  ReceiveStatus Receive(int expected, QByteArray* reply) override;
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override;

 protected:
  std::string LossHint() const override;

 private:
  // "poll it as mbap://HOST:PORT".
  std::string PollAsMbap() const;
  // `received`: the reply and what has come behind it.
  void NoteModbusTcpReply(const QByteArray& received);

  std::chrono::microseconds silentInterval_;
  Clock::time_point lastActivity_;
  QByteArray lastFrame_;  // the request the next reply answers
  bool modbusTcpNoted_ = false;
  bool lossHintNoted_ = false;
};

}  // namespace rk27host

#endif
