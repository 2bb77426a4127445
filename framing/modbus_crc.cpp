#include "framing/framing.h"
namespace rk27 {
uint16_t ModbusCrc16(const uint8_t*, uint16_t) { return 0; }  // STUB
}  // namespace rk27
