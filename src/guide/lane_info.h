// Lane information of a junction on the route: the lanes of the road the
// route arrives on, read from the map's lane records, with the lanes that
// lead onto the route marked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guide/guide_work.h"

struct TmqLaneInfo;

// The lane connections of a map lane record's data (`size` bytes): marks
// (bit 7) the lanes of the connections whose key is `key`, *codeOut the code
// of such a connection. 0 when there is one, else -1.
int tmq_gd_MarkLanesByKey(const uint8_t* data, size_t size, int32_t laneCount, uint32_t key, uint8_t* lanes,
                          uint8_t* codeOut);
// Marks (bit 7) the lanes of `map` whose connections lead onto the link of
// `entry`; *codeOut (when not null) gets the code of such a connection.
// 0 when a connection leads there, else -1; `lanes` are the guidance lane
// bytes of the same lanes.
int tmq_gd_MarkLanesToLink(const TmqLaneInfo* map, const TmqRouteRingEntry* entry, uint8_t* lanes,
                           uint8_t* codeOut);
// The lanes of the junction at or before `entry`, marked towards the first
// route link within 1000 m after it that a lane leads onto (*entryOut). 0; -1
// without a lane record, or when no lane leads onto the route (the out then
// keeps the unmarked lanes).
int tmq_gd_GetLaneInfo(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqGuideLanes* out,
                       TmqRouteRingEntry** entryOut);
// The first lane record from `from` up to (not including) `to`.
int tmq_gd_FindLaneInfo(TmqGuideEngine* engine, TmqRouteRingEntry* from, TmqRouteRingEntry* to, TmqGuideLanes* out,
                        TmqRouteRingEntry** entryOut);
// A straight-on turn object takes the side its first lane onto the route
// keeps to: a slight-left lane makes it a slight left (6), a slight-right
// lane a slight right (1).
void tmq_gd_DirectionFromLanes(TmqGuideObject* object);
// The guidance lane byte of a map lane's arrow bits.
uint8_t tmq_gd_LaneArrowCode(uint8_t arrows);
