// The route ahead of the vehicle: data requests for the cells it crosses and
// the shape link of a map link.
#pragma once

#include <cstdint>

#include "tile/route/route.h"

inline constexpr uint32_t kRouteAheadRoads = 1;    // the road network (sub-kind 6)
inline constexpr uint32_t kRouteAheadBaseMap = 2;  // the base map (sub-kind 1)

// Asks the data engine for the data of every cell the route crosses from the
// vehicle on: within `distance` metres when cellCount is below 1, else up to
// cellCount cells. 0; -2 without display, kinds or work area; -3 without a
// route; -202 when a key cannot be made or a cell's data is not there yet.
int32_t tmq_tile_CollectRouteAhead(TmqRouteDisplay* display, uint32_t kinds, int32_t distance, int32_t cellCount,
                                   void* area);
// The first shape link of the route that is (cell, link); -1 none, -2 no
// route, -3 no display. The point receives the link's end in its own direction.
int32_t tmq_tile_FindShapeLinkOfLink(TmqRouteDisplay* display, int32_t cellId, int32_t link, TmqMapPoint* point);
