// Road-geometry services of the core that need no map data.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Eight-way direction code of the vector from b to a: 1 to 4 the axis
// directions +x, -y, -x, +y (within 5 degrees), 5 to 8 the sectors between
// them (5 between -y and +x, 6 between +x and +y, 7 between +y and -x, 8
// between -x and -y); -1 for a zero vector. A heading other than -1 (taken as
// 16-bit signed) is subtracted from the vector's angle first; 0 only after a
// heading beyond a full turn. Utility table slot 9.
int32_t tmq_geo_DirectionCode(const TmqMapPoint* a, const TmqMapPoint* b, int32_t heading);
