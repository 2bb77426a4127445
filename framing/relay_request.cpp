#include "framing/framing.h"
namespace rk27 {
uint32_t ByteSum(const uint8_t*, uint16_t) { return 0; }  // STUB
void BuildRelayReadRequest(Zerin_RK27_Series&, const VarInfo&) {}  // STUB
void BuildRelayWriteRequest(Zerin_RK27_Series&, const VarInfo&) {}  // STUB
}  // namespace rk27
