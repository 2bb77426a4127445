#include "simulator/rtu_request_length.h"

namespace rk27sim {
namespace {

constexpr size_t kFixedRequest = 8;  // station, function, address, count or value, CRC
constexpr size_t kByteCountAt = 6;   // of a write of several coils or registers
constexpr size_t kAroundPayload = 9;

}  // namespace

size_t RtuRequestLength(const uint8_t* bytes, size_t have) {
  if (have < 2) return 0;
  switch (bytes[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      return kFixedRequest;
    case 15:
    case 16:
      return have > kByteCountAt ? kAroundPayload + bytes[kByteCountAt] : 0;
    default:
      return 0;
  }
}

}  // namespace rk27sim
