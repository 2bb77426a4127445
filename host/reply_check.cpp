#include "host/reply_check.h"

#include <cstdint>
#include <cstdio>

#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

constexpr int kStationByte = 0;
constexpr int kFunctionByte = 1;
constexpr int kByteCountByte = 2;
constexpr int kQuantityByte = 4;
constexpr uint8_t kExceptionBit = 0x80;
// Station, function and the CRC: the least a reply carries besides its data.
constexpr int kFrameOverhead = 2 + static_cast<int>(rk27wire::kCrcSize);
// Station, function, code and CRC.
constexpr int kShortestReply = kFrameOverhead + 1;
// A write's reply repeats the request's station, function, address and value or quantity.
constexpr int kEchoLength = 6;
constexpr int kBitsPerByte = 8;
constexpr int kBytesPerRegister = 2;

enum Function : uint8_t {
  kReadCoils = 1,
  kReadInputs = 2,
  kReadRegisters = 3,
  kReadInputRegisters = 4,
  kWriteCoil = 5,
  kWriteRegister = 6,
  kWriteCoils = 15,
  kWriteRegisters = 16,
};

constexpr const char* kCrcFault = "CRC mismatch";
constexpr const char* kShortFault = "too short";
constexpr const char* kOwnEchoFault = "the request came back (a line that echoes what is sent)";

uint8_t At(const QByteArray& bytes, int i) {
  return static_cast<uint8_t>(bytes[i]);
}

std::string HexByte(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

bool CrcHolds(const QByteArray& reply) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const size_t body = static_cast<size_t>(reply.size()) - rk27wire::kCrcSize;
  const uint16_t crc = rk27wire::Crc16(bytes, body);
  return bytes[body] == (crc & 0xFF) && bytes[body + 1] == (crc >> kBitsPerByte);
}

// The data bytes a read of the request's quantity returns; -1 for a request that is no read.
int ExpectedDataBytes(const QByteArray& request) {
  if (request.size() < kQuantityByte + 2) return -1;
  const int quantity = At(request, kQuantityByte) << kBitsPerByte | At(request, kQuantityByte + 1);
  switch (At(request, kFunctionByte)) {
    case kReadCoils:
    case kReadInputs:
      return (quantity + kBitsPerByte - 1) / kBitsPerByte;
    case kReadRegisters:
    case kReadInputRegisters:
      return quantity * kBytesPerRegister;
    default:
      return -1;
  }
}

bool IsWrite(uint8_t function) {
  return function == kWriteCoil || function == kWriteRegister || function == kWriteCoils ||
         function == kWriteRegisters;
}

// The length of a sound data reply to the request; 0 when it cannot be told.
int FullLength(const QByteArray& request) {
  const int data = ExpectedDataBytes(request);
  if (data >= 0) return kFrameOverhead + 1 + data;
  if (request.size() > kFunctionByte && IsWrite(At(request, kFunctionByte))) {
    return kEchoLength + static_cast<int>(rk27wire::kCrcSize);
  }
  return 0;
}

}  // namespace

std::string ReplyFault(const QByteArray& request, const QByteArray& reply) {
  // A single write's reply is its request, and one cut short a part of it: only more than the
  // request, or a read's request or part of it where its reply should be, is the line's echo. (A
  // whole copy of a read's request with its sound CRC is taken for the echo it most likely is.)
  const bool read = request.size() > kFunctionByte && !IsWrite(At(request, kFunctionByte));
  const bool partOfRead = read && reply.size() >= kShortestReply && request.startsWith(reply) &&
                          (reply.size() == request.size() || !CrcHolds(reply));
  const bool ownEcho = !request.isEmpty() &&
                       (reply.size() > request.size() ? reply.startsWith(request) : partOfRead);
  if (ownEcho) return kOwnEchoFault;
  if (reply.size() < kShortestReply) {
    return std::string(kShortFault) + " (" + std::to_string(reply.size()) + " bytes)";
  }
  if (!CrcHolds(reply)) {
    // A frame cut short ends in data, not in its CRC: the length tells it from a damaged one.
    const int full = FullLength(request);
    if (reply.size() < full) {
      return std::string(kShortFault) + " (" + std::to_string(reply.size()) + " of " +
             std::to_string(full) + " bytes)";
    }
    return kCrcFault;
  }
  if (request.size() <= kFunctionByte) return {};
  if (At(reply, kStationByte) != At(request, kStationByte)) {
    return "station " + std::to_string(At(reply, kStationByte)) + " answered, " +
           std::to_string(At(request, kStationByte)) + " asked";
  }
  const uint8_t asked = At(request, kFunctionByte);
  const uint8_t function = At(reply, kFunctionByte);
  if (function == (asked | kExceptionBit)) {
    return reply.size() == kShortestReply ? std::string() : "exception reply of wrong length";
  }
  if (function != asked) {
    return "function code " + HexByte(function) + ", " + HexByte(asked) + " asked";
  }
  const int expected = ExpectedDataBytes(request);
  if (expected >= 0) {
    const int count = At(reply, kByteCountByte);
    if (count != expected) {
      return "byte count " + std::to_string(count) + ", " + std::to_string(expected) + " expected";
    }
    if (reply.size() != kFrameOverhead + 1 + count) {
      return "length " + std::to_string(reply.size()) + ", " +
             std::to_string(kFrameOverhead + 1 + count) + " expected";
    }
    return {};
  }
  if (IsWrite(asked) && request.size() >= kEchoLength &&
      (reply.size() != kEchoLength + static_cast<int>(rk27wire::kCrcSize) ||
       reply.left(kEchoLength) != request.left(kEchoLength))) {
    return "echo differs from the request";
  }
  return {};
}

bool IsFramingFault(const std::string& fault) {
  return fault == kCrcFault || fault.rfind(kShortFault, 0) == 0;
}

}  // namespace rk27host
