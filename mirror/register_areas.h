// The area helpers live in areas/register_areas.h; this name stays only for the host tool, which
// includes it until it moves onto the host layer.
#ifndef ZERIN_RK27_MIRROR_REGISTER_AREAS_H
#define ZERIN_RK27_MIRROR_REGISTER_AREAS_H

#include "areas/register_areas.h"

#endif
