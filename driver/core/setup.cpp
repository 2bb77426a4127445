#include "core/setup.h"

namespace rk27 {

void SetComInfo(Zerin_RK27_Series& driver, ComInfo* info) {
  driver.settings = info;
  if (!info) return;
  info->resetOnAttach1 = 0;
  info->resetOnAttach2 = 0;
}

void RegisterCallback(Zerin_RK27_Series& driver, CallBackFunc callback, int tag) {
  driver.callback = callback;
  driver.callbackTag = tag;
}

int QueryFinishFlag() {
  return 1;
}

int FlashLocalRegister(Zerin_RK27_Series& driver, int a, int b, int c) {
  driver.hostRegisters[0] = a;
  driver.hostRegisters[1] = b;
  driver.hostRegisters[2] = c;
  return c;
}

}  // namespace rk27
