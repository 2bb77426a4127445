#include "mirror/mirror.h"
namespace rk27 {
int ValidateReply(const Zerin_RK27_Series&, const QByteArray&, int) { return 0; }  // STUB
}  // namespace rk27
