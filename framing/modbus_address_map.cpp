#include "framing/framing.h"
namespace rk27 {
int ModbusStartAddress(int, int) { return 0; }  // STUB
}  // namespace rk27
