/*
 * Recognises a Modbus exception at the front of an RTU reply and puts it into words. ExceptionText
 * relies on ExceptionCode, which checks length, exception bit and CRC before it believes the code
 * byte, and on ExceptionName for the wording; a code of 0 stands for no exception between them.
 */
#include "host/modbus_exception.h"

#include <cstdint>

#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

constexpr int kFunctionByte = 1;
constexpr int kCodeByte = 2;
constexpr unsigned char kExceptionBit = 0x80;
constexpr int kCrcByte = 3;
constexpr int kBitsPerByte = 8;
constexpr int kGatewayPathUnavailable = 10;
constexpr int kGatewayTargetSilent = 11;

// Indexed by the exception code itself, so the order is fixed: entries 0, 7 and 9 are fillers that
// keep the later names in place.
constexpr const char* kNames[] = {
    "unknown exception",  "illegal function",         "illegal data address",
    "illegal data value", "server device failure",    "acknowledge",
    "server device busy", "unknown exception",        "memory parity error",
    "unknown exception",  "gateway path unavailable", "gateway target device failed to respond"};

}  // namespace

int ExceptionCode(const QByteArray& reply) {
  if (reply.size() < kExceptionReplyLength) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  if ((bytes[kFunctionByte] & kExceptionBit) == 0) return 0;
  // The CRC covers the three bytes before it and is sent low byte first; bytes past the fifth are
  // not looked at.
  const uint16_t crc = rk27wire::Crc16(bytes, kCrcByte);
  if (bytes[kCrcByte] != (crc & 0xFF) || bytes[kCrcByte + 1] != (crc >> kBitsPerByte)) return 0;
  return bytes[kCodeByte];
}

bool IsGatewayException(int code) {
  return code == kGatewayPathUnavailable || code == kGatewayTargetSilent;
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
