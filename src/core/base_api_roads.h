// Road-geometry services of the base service table: shapes of links and link
// lists, nearest roads and road points, link levels, road names and ids, the
// cells of a rectangle (slots 31-37, 63, 66, 83, 84 and 88).
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/geo_types.h"

struct TmqHcBaseApi;

// Status codes of these services.
inline constexpr int TMQ_ROADS_BAD_ARGUMENT = 22;
inline constexpr int TMQ_ROADS_NO_MEMORY = 3;
inline constexpr int TMQ_ROADS_BAD_ARGUMENT_NEG = -22;
inline constexpr int TMQ_ROADS_NO_MEMORY_NEG = -3;
inline constexpr int TMQ_LINK_SHAPE_WORK_REFS = 512;

int32_t tmq_hc_GetLinksPoints(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity);
int tmq_hc_BuildLinksPolyline(const TmqLinkRef* links, int32_t count, int32_t width, TmqMapPoint* points,
                              int32_t* capacity);
int32_t tmq_hc_GetRoadShape(int32_t cell, int32_t road, TmqMapPoint* points, int32_t* capacity);
int tmq_hc_FindNearestRoadPoint(const TmqMapPoint* position, int32_t radius, int32_t* kind, int32_t* point,
                                int32_t* second);
int tmq_hc_GetLinkShape(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity);
int tmq_hc_FindNearestRoad(const TmqMapPoint* position, int32_t radius, TmqNearRoad* results, int32_t* count);
int tmq_hc_FindNearestRoad2(const TmqMapPoint* position, int32_t radius, TmqNearRoad* results, int32_t* count);
int tmq_hc_GetLinkLevel(int32_t link, int32_t cell, int32_t* level, int32_t* attribute);
int tmq_hc_GetLinksShapeAtLevel(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity,
                                int32_t scale);
int tmq_hc_ListCellsInRect(const TmqMapRect* rect, int32_t scale, int32_t* cells, int32_t capacity);
int tmq_hc_GetRoadNameAndNumber(int32_t cell, int32_t road, char16_t* name, char16_t* number, int32_t nameCapacity,
                                int32_t numberCapacity);
int32_t tmq_hc_GetLinkRoadIds(int32_t link, int32_t cell, int32_t capacity, void* output);
int tmq_hc_NearestLinkAt(int32_t x, int32_t y, int32_t* link, int32_t* value);
int32_t tmq_hc_RoadClassToLevel(int32_t roadClass);
void tmq_util_ReversePairs(TmqMapPoint* points, int32_t count);

// Fills the slots: flag 1 the direct operations, flag 0 the core-lock
// wrappers of the locked ones.
void tmq_hc_FillRoadBaseSlots(TmqHcBaseApi* table, int flag);
