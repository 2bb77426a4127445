// Drives the exchange cycle as a host does: asks for the next frame and answers it with a reply
// built here, well-formed or deliberately broken.
#ifndef ZERIN_RK27_TESTS_EXCHANGE_FIXTURE_H
#define ZERIN_RK27_TESTS_EXCHANGE_FIXTURE_H

#include <QByteArray>
#include <cstdint>

#include "exchange/exchange.h"
#include "support/driver_fixture.h"

namespace rk27::test {

// The payload of a read reply of `registers` 16-bit registers that all hold `value`, each
// most significant byte first as on the wire.
inline QByteArray RegisterPayload(int registers, uint16_t value) {
  QByteArray payload;
  payload.reserve(2 * registers);
  for (int i = 0; i < registers; ++i) {
    payload.append(static_cast<char>(value >> 8));
    payload.append(static_cast<char>(value & 0xFF));
  }
  return payload;
}

// Bytes of a write reply that echo the request: start address, then value or quantity.
constexpr int kWriteEchoFrom = 2;
constexpr int kWriteEchoTo = 6;

// A well-formed reply to `frame` in the Modbus reply form it expects: the frame's station and
// function code, then a read's byte count and `payload` at dataOffset (zero-padded or cut to
// dataLen), or a write's echo of the frame's address and value or quantity; CRC. Empty when the
// frame expects no reply.
inline QByteArray ReplyTo(const FrameInfo& frame, const QByteArray& payload = QByteArray()) {
  if (frame.replyLength < 2) return QByteArray();
  QByteArray body(frame.replyLength - 2, '\0');
  body[0] = static_cast<char>(frame.var.station);
  if (body.size() > 1) body[1] = frame.bytes.size() > 1 ? frame.bytes[1] : '\x03';
  if (frame.var.kind == kKindRead && body.size() > 2) body[2] = static_cast<char>(frame.dataLen);
  if (frame.var.kind == kKindWrite)
    for (int i = kWriteEchoFrom; i < kWriteEchoTo && i < body.size() && i < frame.bytes.size(); ++i)
      body[i] = frame.bytes[i];
  for (int i = 0; i < payload.size() && i < frame.dataLen; ++i) {
    const int at = frame.dataOffset + i;
    if (at >= body.size()) break;
    body[at] = payload[i];
  }
  return WithCrc(body);
}

// A reply of the right length whose CRC does not match.
inline QByteArray CorruptReplyTo(const FrameInfo& frame) {
  QByteArray reply = ReplyTo(frame);
  if (!reply.isEmpty()) reply[reply.size() - 1] = static_cast<char>(reply[reply.size() - 1] ^ 0x5A);
  return reply;
}

// Returned by Exchange when ComCommunication had nothing to send.
constexpr int kNothingSent = -1;

class ExchangeTest : public DriverTest {
 protected:
  // Hands `reply` to DataCom; returns the result code.
  int Reply(const QByteArray& reply, int length) { return DataCom(driver, &reply, length)->result; }
  int Reply(const QByteArray& reply) { return Reply(reply, reply.size()); }

  // Answers the pending frame well; `payload` fills a read reply's values.
  int Answer(const QByteArray& payload = QByteArray()) {
    return Reply(ReplyTo(driver.FrameList.at(0), payload));
  }
  int AnswerCorrupt() { return Reply(CorruptReplyTo(driver.FrameList.at(0))); }

  // One turn of the host's loop with a well-formed reply: the result code, or kNothingSent.
  int Exchange(const QByteArray& payload = QByteArray()) {
    if (!ComCommunication(driver)) return kNothingSent;
    return Answer(payload);
  }
};

}  // namespace rk27::test

#endif
