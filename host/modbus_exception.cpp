#include "host/modbus_exception.h"

namespace rk27host {
namespace {

constexpr int kFunctionByte = 1;
constexpr int kCodeByte = 2;
constexpr unsigned char kExceptionBit = 0x80;
// Station, function, code and the two CRC bytes.
constexpr int kExceptionLength = 5;

constexpr const char* kNames[] = {
    "unknown exception",  "illegal function",         "illegal data address",
    "illegal data value", "server device failure",    "acknowledge",
    "server device busy", "unknown exception",        "memory parity error",
    "unknown exception",  "gateway path unavailable", "gateway target device failed to respond"};

}  // namespace

int ExceptionCode(const QByteArray& reply) {
  if (reply.size() < kExceptionLength) return 0;
  if ((static_cast<unsigned char>(reply[kFunctionByte]) & kExceptionBit) == 0) return 0;
  return static_cast<unsigned char>(reply[kCodeByte]);
}

const char* ExceptionName(int code) {
  const int known = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  return code > 0 && code < known ? kNames[code] : kNames[0];
}

std::string ExceptionText(const QByteArray& reply) {
  const int code = ExceptionCode(reply);
  if (code == 0) return {};
  return "exception " + std::to_string(code) + ", " + ExceptionName(code);
}

}  // namespace rk27host
