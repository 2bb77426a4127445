// The one instance that the exported functions work on.
#ifndef ZERIN_RK27_INSTANCE_H
#define ZERIN_RK27_INSTANCE_H

#include "core/driver_state.h"

namespace rk27 {

Zerin_RK27_Series& TheInstance();

}  // namespace rk27

#endif
