/*
 * Gives callers a pointer to the driver's own ResultInfo, not a copy, so later changes show
 * through it.
 */
#include "driver/exchange.h"
namespace rk27 {
VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray*, int) { return &driver.ResultInfo; }  // STUB
int HandleLocalReply(Zerin_RK27_Series&, const QByteArray&, int) { return 0; }  // STUB
int HandleForeignReply(Zerin_RK27_Series&, const QByteArray&, int) { return 0; }  // STUB
int MakeResultCode(int, int) { return 0; }  // STUB
}  // namespace rk27
