// Route links as the route walker turns them into run points: the view's
// cells, expansion to lower map levels and one link's cut shape in a run.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "tile/renderer.h"
#include "tile/route/route.h"

// 1 when the link lies in one of the listed cells (compared at the coarser of
// the two levels), else 0.
int32_t tmq_tile_RouteLinkInCells(const TmqLinkRef* link, const int32_t* cells, int32_t count);
// The links of `linkLevel` replaced by those of the target level that make
// them up, in travel order (a reversed link's in reverse order, their direction
// bits flipped): the input when nothing was expanded, else the output array of
// the last pass that expanded; *outCount its count.
const TmqLinkRef* tmq_tile_ExpandLinks(const TmqTileRenderer* renderer, const TmqLinkRef* links, int32_t count,
                                       int32_t linkLevel, TmqLinkRef* output, int32_t capacity, int32_t* outCount,
                                       int32_t targetLevel);
// Reads a link's shape into the scratch (when *shapeCount is 3000), cuts it at
// its leg's start (link 0 of the leg) and end (its last link), puts in the
// vehicle's point (vehicle non-zero) and appends it to the run when it meets
// the map rectangle: 0 appended; 1 not visible or unreadable (flush); 2 flush
// the run first and call again with the count handed back; -1 nothing to
// append.
int32_t tmq_tile_AppendLinkShape(TmqRouteDisplay* display, const TmqRouteLegView* segment, const TmqMapRect* mapRect,
                                 const TmqLinkRef* link, TmqMapPoint* scratch, TmqShapePoint* run, int32_t* runCount,
                                 int32_t* passed, int32_t cellKind, int vehicle, int32_t linkInSegment,
                                 int16_t* startHeight, int16_t* endHeight, int32_t* shapeCount, uint8_t* segmentEnd);
