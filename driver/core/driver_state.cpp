/*
 * Defines the constructor out of line; the members' own initializers set the starting state.
 */
#include "core/driver_state.h"

Zerin_RK27_Series::Zerin_RK27_Series() = default;
