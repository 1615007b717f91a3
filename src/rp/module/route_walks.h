// Walks along the held route: the road ids ahead of the vehicle, the shape of
// the route along a chain of roads, and the small helpers the item walks use
// (matching road lists, distance along a shape, ordering two positions).
#pragma once

#include <cstdint>

#include "rp/module/route_link_list.h"
#include "util/geo_types.h"

// A road chain: each record names a road and the next record (null at the end).
struct TmqRoadChainLink {
  int32_t cellId = 0;
  int32_t roadId = 0;
  const TmqRoadChainLink* next = nullptr;
  int32_t nextRoadId = 0;
};

inline constexpr int32_t kWalkShapeCapacity = 2048;
inline constexpr int32_t kItemNotOnRoute = 0x7FFFFFFE;
inline constexpr int32_t kItemStop = 73;

// A point projected onto the route's shape.
struct TmqRouteProjection {
  int32_t entry = -1;         // nearest entry of the route link list
  int32_t part = -1;          // its route link (part record)
  TmqMapPoint point{};        // the projected point
  int32_t shapeSegment = 0;   // shape segment of the entry holding it
  int32_t distance = 0;       // metres from the point to the route
  int32_t placement = 0;      // 1 start vertex of that segment, 2 its end vertex, 3 inside
};

// Projects a point onto the route's entry shapes (radius in metres; <= 0 no
// limit). The module's own projection, standing in for the route display's.
// 0, or 1 when no entry lies within the radius.
int32_t tmq_hc_rp_ProjectPoint(const TmqRouteLinkList& list, const TmqMapPoint& point, int32_t radius,
                               TmqRouteProjection* out);
// Metres along the route from its start to the projection of a point, and
// from the point to the route. 0; 22; 1002; 1 not within the radius.
int32_t tmq_hc_rp_GetPointRoutePosition(const TmqMapPoint* point, int32_t radius, int32_t* along,
                                        int32_t* offset);  // slot 65
// The (cell, road id) of the entry nearest the point. 0; 22; 1002; 1.
int32_t tmq_hc_rp_GetRoadAtPoint(const TmqMapPoint* point, int32_t radius, TmqRoadIdPair* pair);  // slot 67

// The caller's item list as the item walk sees it (see
// tmq_hc_rp_LocateItemsAhead): 0 the item is valid, 73 stop, other: skip.
using TmqRouteItemAccessor = int32_t (*)(void* items, int32_t count, int32_t index, TmqRoadIdPair** roads,
                                         int32_t* roadCount, TmqMapPoint** points, int32_t* pointCount,
                                         int32_t** extent, int32_t** distance);
using TmqRouteItemSwap = void (*)(void* items, int32_t count, int32_t i, int32_t j);
// Distances (metres ahead of the vehicle) and extents of the caller's items
// along the route, then the items sorted by distance (stable). Items with
// roads are placed by their roads, items of one point by its projection;
// others, and items off the route, get 0x7FFFFFFE. 0; 22; 1002; 73 the
// accessor stopped the walk; 1 a matched road is not on the route ahead (the
// walk stops there, unsorted).
int32_t tmq_hc_rp_LocateItemsAhead(int32_t tag, int32_t radius, int32_t* lastRemaining,
                                   const TmqRoadIdPair* routeRoads, int32_t routeRoadCount, void* items,
                                   int32_t itemCount, TmqRouteItemAccessor accessor,
                                   TmqRouteItemSwap swap);  // slot 39

// Length of entry i of the route link list: the sum of its shape's point
// distances, each truncated to whole metres (0 without a shape).
int32_t tmq_hc_rp_EntryLength(const TmqRouteLinkList& list, int32_t i);
// Length of route link `number` (counted over all segments): the first and
// last links of the route measured on their shapes (the route starts and ends
// inside them), the others by their stored length. firstLength/lastLength are
// the caller's caches (<= 0: not measured yet).
int32_t tmq_hc_rp_RouteLinkLength(const TmqRouteLinkList& list, int32_t number, int32_t* firstLength,
                                  int32_t* lastLength);

// Appends the (cell, road id) pairs of `run` entries from `first`; a pair
// counts only when no earlier pair has its road id; stops at `capacity`.
void tmq_hc_rp_CollectRoadIds(const TmqRouteLinkList& list, int32_t first, int32_t run, int32_t capacity,
                              TmqRoadIdPair* pairs, int32_t* count);
// Distinct road ids from the vehicle (mode >= 0) or the route's start (mode
// -1) for maxDistance metres (negative: to the end). 0; 33 no state; 22 bad
// arguments; 1002 no route; 1 the start cannot be placed on the route.
int32_t tmq_hc_rp_GetRoadIdsAhead(int32_t mode, int32_t maxDistance, TmqRoadIdPair* pairs, int32_t* count);  // 38

// Matches an item's roads against the route's: *first the item road matching
// the earliest route road, *last the one matching the latest, *earliest that
// route road's index. 1 when some road matched.
int32_t tmq_hc_rp_MatchRoadList(TmqRoadIdPair* itemRoads, int32_t itemRoadCount, int32_t* first, int32_t* last,
                                const TmqRoadIdPair* routeRoads, int32_t routeRoadCount, int32_t* earliest);
// *offset := metres along the shape to the first point equal to a (the whole
// shape when none is). When *span >= 0 it is returned unchanged; else *span :=
// metres from there to the first point equal to b (or to the end).
int32_t tmq_hc_rp_PolylineSpan(const TmqMapPoint* points, int32_t count, const TmqMapPoint* a, const TmqMapPoint* b,
                               int32_t* span, int32_t* offset);
// Puts two positions in order on the shapes A and B (see the item walk).
void tmq_hc_rp_OrderEndPoints(const TmqMapPoint* a, int32_t na, const TmqMapPoint* b, int32_t nb, TmqMapPoint* first,
                              TmqMapPoint* last);

// Shape of the route from the first entry on the chain's first road while the
// entries stay on the chain, for at most roadCount roads and *count points. 0;
// 22 bad arguments; 1002 no route; 74 empty route link list; 1 the first road
// is not on the route. *count := points written (0 on every failure after the
// argument check).
int32_t tmq_hc_rp_GetRoadChainShape(const TmqRoadChainLink* chain, int32_t roadCount, TmqMapPoint* points,
                                    int32_t* count);  // slot 93
int32_t tmq_hc_rp_GetRoadShape(const TmqRoadChainLink* road, TmqMapPoint* points, int32_t* count);  // slot 68

// The route's shape from `start` metres ahead of the vehicle for `length`
// metres, cut at both ends; *count is the room on input and the points
// written on output. 0 (a count of 0 when the section lies beyond the route);
// -1 empty route link list; 1002 no route; 22 bad arguments.
int32_t tmq_hc_rp_GetRouteSection(int32_t start, int32_t length, TmqMapPoint* points, int32_t* count);
// Route shape points from the vehicle's position (mode -1: the route's start)
// for at most maxDistance metres (-1 unlimited) and *count points.
int32_t tmq_hc_rp_GetRoutePointsAhead(int32_t mode, int32_t maxDistance, TmqMapPoint* points,
                                      int32_t* count);  // slot 66
// Where the vehicle (the matched position, or the given one) stands on the
// held route: the entry of the route link list nearest it, that entry's route
// link number and the metres from the route's start to the entry. 0; 1002 no
// route; 1 not placed.
int32_t tmq_hc_rp_LocateVehicle(const TmqMapPoint* position, int32_t* entry, int32_t* linkNumber,
                                int32_t* along);  // slot 105
