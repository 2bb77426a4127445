#include "framing/framing.h"
namespace rk27 {
void AppendFrame(Zerin_RK27_Series&, const FrameInfo&) {}  // STUB
}  // namespace rk27
