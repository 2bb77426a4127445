#include "mirror/mirror.h"
namespace rk27 {
void DecodeReply(Zerin_RK27_Series&, const QByteArray&) {}  // STUB
}  // namespace rk27
