#include "mirror/mirror.h"
namespace rk27 {
void WriteThrough(Zerin_RK27_Series&, const VarInfo&) {}  // STUB
}  // namespace rk27
