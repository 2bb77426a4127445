#include "mirror/mirror.h"

namespace rk27 {

// The host's own values: stored, never read by the driver, and no lock is needed for them.
int FlashLocalRegister(Zerin_RK27_Series& driver, int a, int b, int c) {
  driver.localRegisters[0] = a;
  driver.localRegisters[1] = b;
  driver.localRegisters[2] = c;
  return c;
}

}  // namespace rk27
