// Far objects: on a fast road, the toll points, splits and exits and the
// next via point or the destination that lie beyond the route-link ring,
// found in the route record. They are shown, not announced.
#pragma once

#include "guide/guide_work.h"

inline constexpr int kFarAny = 0;   // toll point, split, exit, via point or destination
inline constexpr int kFarToll = 1;  // toll point or via point, never the destination

// 0 with the next far object in `object` (behind the last far object, or
// behind where the object scan stopped when there is none); -1 when none.
// Far objects keep route-link indices within their segment in their ring
// index and link fields.
int tmq_gd_BuildFarObject(TmqGuideEngine* engine, int mode, TmqGuideObject* object);
