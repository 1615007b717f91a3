// The via-point and destination objects: built from the ring entry that ends
// a route segment, they stand at the segment's end point and carry the
// point's name.
#pragma once

#include "guide/guide_work.h"

// 0 when `entry` ends a route segment and `object` was filled as type 7
// (sub-kind 0 for the destination, segment index + 1 for a via point); -1
// otherwise. The caller sets the object's distance and time ahead to the
// start of `entry` and its inner length and time before the call.
int tmq_gd_BuildWaypointObject(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqGuideObject* object);

// The name of the point that ends route segment `segment` into the object's
// road-name field, cut at a word's end when it does not fit.
void tmq_gd_SetPointName(TmqGuideObject* object, int32_t segment);
