// Which check an RTU reply fails against its Modbus request, named from the bytes, so that an
// invalid reply says why it was refused.
#ifndef RK27HOST_REPLY_CHECK_H
#define RK27HOST_REPLY_CHECK_H

#include <QByteArray>
#include <string>

namespace rk27host {

// The first check `reply` fails, in the order a receiver makes them: length and CRC, station,
// function code, then the byte count of a read or the echo of a write ("CRC mismatch",
// "station 4 answered, 3 asked", "byte count 4, 2 expected"). Empty when the reply is sound,
// an exception reply included.
std::string ReplyFault(const QByteArray& request, const QByteArray& reply);

// The fault is one that a line at the wrong baud rate, parity or stop bits makes: garbled bytes.
bool IsFramingFault(const std::string& fault);

}  // namespace rk27host

#endif
