#include "exports/instance.h"

namespace rk27 {
namespace {

// Built when the library is loaded and destroyed when it is unloaded.
Zerin_RK27_Series instance;

}  // namespace

Zerin_RK27_Series& TheInstance() {
  return instance;
}

}  // namespace rk27
