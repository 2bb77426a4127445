#include "mirror/mirror.h"
namespace rk27 {
int FindOrCreateItem(Zerin_RK27_Series&, int, int, int) { return 0; }  // STUB
}  // namespace rk27
