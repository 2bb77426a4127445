#include "mirror/mirror.h"
namespace rk27 {
int SetRegisterData(Zerin_RK27_Series&, const QString*, int, const QString*, int, const QByteArray*, int, int, int) { return 0; }  // STUB
}  // namespace rk27
