// Geometry of a list of link references (a route, a detour, an avoided road):
// the shapes of the links' display roads joined in travel order, and the
// closed outline of a corridor of a given width around that shape.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"
#include "util/geo_types.h"

// The shapes of the listed links' road records (display-road cells), in list
// order, a reference with direction code 1 reversed; neighbouring links both
// write their shared point. *point_count holds the capacity on entry and the
// points written on return; the number written is returned. Without
// point_count the total number of shape points of the listed records is
// returned instead (records outside 1..record count add nothing).
int32_t tmq_dal_get_links_points(const TmqLinkRef* refs, int32_t ref_count, int32_t* point_count,
                                 TmqMapPoint* points);

// The closed outline (first point repeated at the end) of a corridor `width`
// metres wide around the listed links' shape: the left side forwards, the end
// cap, the right side backwards, closed by the start cap. *point_count holds
// the capacity on entry and the outline's points on return; 6 x (shape
// points - 1) + 3 always suffice (9 for a single point). At a turn whose inner offsets do not meet the
// inner side runs through the shape's corner, so the outline holds every point
// of the shape however tight its turns.
// 0; 210 width outside 1..10000; 205 the links have no points; 208 no work
// buffer or the outline does not fit the capacity (output cleared).
int tmq_dal_build_corridor_outline(const TmqLinkRef* refs, int32_t ref_count, int32_t width, int32_t* point_count,
                                   TmqMapPoint* points);

// The same outline under the name the core's host-call table uses (links,
// count, width 1..10000, capacity in/out, points).
inline int tmq_dal_build_links_polyline(const TmqLinkRef* refs, int32_t ref_count, int32_t width,
                                        int32_t* point_count, TmqMapPoint* points) {
  return tmq_dal_build_corridor_outline(refs, ref_count, width, point_count, points);
}
