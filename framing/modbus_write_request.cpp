#include "framing/framing.h"
namespace rk27 {
void BuildModbusWriteRequest(Zerin_RK27_Series&, const VarInfo&) {}  // STUB
}  // namespace rk27
