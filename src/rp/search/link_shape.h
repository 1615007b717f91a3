// A point placed on the shape of a routing link: leg ends and the same-link
// test of the search measure along the link's shape.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Most shape points a link may have to place a point on it.
inline constexpr int32_t kRpMaxShapePoints = 1024;

// Places a point on the shape of a link: the nearest point, the index of the
// shape segment holding it, the shape's point count and the metres from the
// point to the shape's last point. 0; -1 when no segment was found; 3 no
// memory; 0x80041105 when the shape has no point or more than 1024.
int32_t tmq_rp_PlaceOnLinkShape(int32_t link, int32_t cell_id, int32_t x, int32_t y, TmqMapPoint* on_link,
                                 int32_t* segment, int32_t* point_count, int32_t* metres_to_end);
