/*
 * Each of the three functions returns 0 and leaves the driver and its lists untouched.
 */
#include "planning/planning.h"
namespace rk27 {
int AddListReadVar(Zerin_RK27_Series&, const VarInfo*) { return 0; }  // STUB
int AddListWriteVar(Zerin_RK27_Series&, const VarInfo*, int) { return 0; }  // STUB
int AddListOnceReadVar(Zerin_RK27_Series&, VarInfo*, int) { return 0; }  // STUB
}  // namespace rk27
