// Set-up calls: the host hands over its settings record and its callback.
#ifndef ZERIN_RK27_SETUP_H
#define ZERIN_RK27_SETUP_H

#include "core/driver_state.h"

namespace rk27 {

void SetComInfo(Zerin_RK27_Series& driver, ComInfo* info);
void RegisterCallback(Zerin_RK27_Series& driver, CallBackFunc callback, int tag);
int QueryFinishFlag();
// Stores the host's three register values, which the driver keeps but never reads; returns `c`.
int FlashLocalRegister(Zerin_RK27_Series& driver, int a, int b, int c);

}  // namespace rk27

#endif
