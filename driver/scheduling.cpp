#include "driver/exchange.h"
namespace rk27 {
FrameInfo* ComCommunication(Zerin_RK27_Series&) { return nullptr; }  // STUB
}  // namespace rk27
