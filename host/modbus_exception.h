// Modbus exception replies (the function code with bit 7 set), named from the reply's bytes.
#ifndef RK27HOST_MODBUS_EXCEPTION_H
#define RK27HOST_MODBUS_EXCEPTION_H

#include <QByteArray>
#include <string>

namespace rk27host {

// Station, function | 0x80, code and the two CRC bytes.
inline constexpr int kExceptionReplyLength = 5;

// The exception code of an RTU reply that begins with a whole exception frame whose CRC holds;
// 0 otherwise, so that a damaged frame is never named as an exception.
int ExceptionCode(const QByteArray& reply);

// A gateway's own answer for a station behind it that is unreachable (10) or silent (11): the
// station did not answer.
bool IsGatewayException(int code);

// "illegal data address" for 2; "unknown exception" beyond the standard ones.
const char* ExceptionName(int code);

// "exception 2, illegal data address"; empty when the reply is no exception.
std::string ExceptionText(const QByteArray& reply);

}  // namespace rk27host

#endif
