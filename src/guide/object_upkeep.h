// Keeping the guidance objects current: the full rebuild, the per-fix
// advance that counts objects down, retires passed ones and builds new ones
// behind the last, the rules that join or drop close objects, the far point
// shown while no object lies ahead, and the route sums that go with the
// objects (the route's total and the distance to the end of each segment).
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

// Empties all slots and counts, the slot-4 point record, the per-segment
// tables, the current road name, the route totals and the last fix. 0, or -1
// without an engine or work area.
int tmq_gd_ResetObjects(TmqGuideEngine* engine);
// Builds up to three objects ahead from scratch. 0, or -1 when an object's
// ring entry is not in the ring.
int tmq_gd_RebuildObjects(TmqGuideEngine* engine);
// The per-fix advance by the entries popped and the metres and tenths of a
// second driven. 0, or -1 when a needed ring entry is missing.
int tmq_gd_AdvanceObjects(TmqGuideEngine* engine, int32_t popCount, int32_t distance, int32_t time);

// How objects are built and merged: the driving pipeline or the walking one.
struct TmqObjectPipeline {
  // The next object behind the last one: 0 when built.
  int (*build)(TmqGuideEngine* engine, TmqGuideObject* object);
  // -1 the previous object is dropped, 1 the new one is joined into it, 0
  // both stay.
  int (*merge)(TmqGuideEngine* engine, const TmqGuideObject* newObject, const TmqGuideObject* previous);
  // Driving also keeps the name-change object of slot 6 and the far
  // objects of fast roads.
  bool driving;
};
int tmq_gd_RebuildObjectsWith(TmqGuideEngine* engine, const TmqObjectPipeline* pipeline);
int tmq_gd_AdvanceObjectsWith(TmqGuideEngine* engine, const TmqObjectPipeline* pipeline, int32_t popCount,
                              int32_t distance, int32_t time);

// The last route object with its maneuver flag set; null when none.
TmqGuideObject* tmq_gd_LastMarkedObject(TmqGuideEngine* engine);
// Gap = distance ahead - (marked's distance ahead + inner length), or the
// distance ahead without a marked object.
void tmq_gd_RebaseObjectDistance(TmqGuideEngine* engine, TmqGuideObject* object, const TmqGuideObject* marked);
// -1 when three route objects exist or the last is the destination; else 0.
int tmq_gd_ObjectsFull(TmqGuideEngine* engine);
// -1 the previous object is dropped, 1 the new one is joined into it, 0 both
// stay.
int tmq_gd_DecideMerge(TmqGuideEngine* engine, const TmqGuideObject* newObject, const TmqGuideObject* previous);
// The far point shown while no object lies ahead (type 8, sub-kind 4).
void tmq_gd_BuildFarPoint(TmqGuideEngine* engine, TmqGuideObject* object);
// The first route object with its maneuver flag set: 0 and its slot; -1
// when there is none (slot 0 then).
int tmq_gd_FindActiveObject(TmqGuideEngine* engine, int16_t* slot);

// Total distance and time of the route from its start.
void tmq_gd_ComputeRouteTotals(TmqGuideEngine* engine);
// Distance and time from the vehicle to the end of each route segment.
void tmq_gd_ComputeSegmentTables(TmqGuideEngine* engine);

// Route links by segment and route-link index, through the expansion list.
const TmqRouteLink* tmq_gd_RouteLinkAt(TmqGuideEngine* engine, int32_t segment, int32_t routeLink);
// The route link's expansion entries: the first one's index and their count.
int tmq_gd_RouteLinkEntries(TmqGuideEngine* engine, int32_t segment, int32_t routeLink, int32_t* first, int32_t* count);
int32_t tmq_gd_RouteLinkEntryIndex(TmqGuideEngine* engine, int32_t segment, int32_t routeLink);
int tmq_gd_RouteLinkKind(TmqGuideEngine* engine, int32_t segment, int32_t routeLink);
// The from and to link kinds of an object.
void tmq_gd_ObjectLinkKinds(TmqGuideEngine* engine, const TmqGuideObject* object, int* fromKind, int* toKind);
