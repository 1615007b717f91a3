// The object scan: from where the last scan stopped, the route ring is
// walked junction by junction up to the look-ahead distance; each junction
// of the route is analysed and offered to the object recognizers, and the
// first object one of them builds is the next guidance object. A window
// without an object leaves the scan marker (slot 3) where the scan stopped.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/road_stretch.h"

// 0 with the object built into `object` (the object ring index then moves
// to its to link); -1 when none lies within the window.
int tmq_gd_BuildNextObject(TmqGuideEngine* engine, TmqGuideObject* object);

// Recognizers for the junction at the end of E, the route leaving it on F:
// 0 when the object was built.
int tmq_gd_BuildLinkChange(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o);
int tmq_gd_BuildTurn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* branches,
                     int32_t count, int32_t chosen, TmqGuideObject* o);
int tmq_gd_BuildSharpTurn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* branches,
                          int32_t count, int32_t chosen, TmqGuideObject* o);

// Fast-road entry (type 4), exit (5), toll point (6) and split (10).
int tmq_gd_BuildFastRoadObject(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                               TmqRoadStretch* branches, int32_t count, int32_t chosen, TmqGuideObject* o);
// The route leaves a named road and within 999 m comes onto the side road
// (kind 6) of the same name (type 5 sub-kind 3), or leaves the side road
// back onto the named road (type 4 sub-kind 3); the direction code is the
// side the route returns on (6 left, 1 right, 7 unknown) and the third code
// 1 when the two roads meet at the junction or the road it joins there has
// no other branch.
int tmq_gd_BuildSameNameReturn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o);
// Junctions where form-3 links meet others (type 2).
int tmq_gd_BuildFormChange(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                           TmqRoadStretch* branches, int32_t count, int32_t chosen, TmqGuideObject* o);
// A junction whose inner links are of kind 10 (a roundabout): entered,
// type 4 sub-kind 4 with the exit number (from 0) and the number of roads
// that leave it, placed where the route leaves it; left when the scan
// begins inside it, type 5 sub-kind 4.
int tmq_gd_BuildCompositeJunction(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                                  TmqRoadStretch* branches, int32_t count, int32_t chosen, TmqGuideObject* o);
// The entry onto a form-2 link where nothing else goes on (type 8 sub-kind 5).
int tmq_gd_BuildFormTwoEntry(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                             TmqRoadStretch* branches, int32_t count, int32_t chosen, TmqGuideObject* o);
// A junction with a lane record (type 8 sub-kind 7).
int tmq_gd_BuildLaneHint(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o);
// A junction whose picture the map holds (type 8 sub-kind 1) with the
// junctions it spans as sub-entries; 15 when there is no picture.
int tmq_gd_BuildJunctionView(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o);

// From `entry` on, the road name of the first ring entry of a name kind or
// of kind 6: 0, or -1 when there is none.
int tmq_gd_NextRoadName(TmqGuideWork* work, const TmqRouteRingEntry* entry, char16_t* buffer, int32_t size);

// The link slot of a ring entry: cell id, link index and route-link index.
TmqGuideLinkSlot tmq_gd_RingSlot(const TmqRouteRingEntry& e);
// The tail fields of an object from E to F: their segments (bits 8-23) and
// the directions of its from, via and to links (bits 24-26).
uint32_t tmq_gd_LinkTail(const TmqRouteRingEntry& e, const TmqRouteRingEntry& f);

// The node at the end of E in travel direction and, when `index` is given,
// its index in its cell: false when the link or node cannot be read.
bool tmq_gd_EndNode(const TmqRouteRingEntry& e, TmqGuideNode* node, int32_t* index = nullptr);
// What every recognizer fills for the junction at the end of E, the route
// leaving on F: links, ring indices, position, flags, the road name after
// the junction and its lanes; false when E's end node cannot be read.
bool tmq_gd_FillObjectCommon(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o);
// The object's type, sub-kind and direction code.
void tmq_gd_SetObjectType(TmqGuideObject* o, uint8_t type, int sub, uint8_t direction);
