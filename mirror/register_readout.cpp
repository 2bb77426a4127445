#include "mirror/mirror.h"
namespace rk27 {
int GetRegisterData(Zerin_RK27_Series&, unsigned int, const QString*, int, QByteArray*, int) { return 0; }  // STUB
}  // namespace rk27
