#include "framing/framing.h"

namespace rk27 {

uint32_t ByteSum(const uint8_t* bytes, uint16_t length) {
  uint32_t sum = 0;
  for (uint16_t i = 0; i < length; ++i) sum += bytes[i];
  return sum;
}

}  // namespace rk27
