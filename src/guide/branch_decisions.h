// Decisions on the branches of a junction, each described by a road
// stretch with its turn angle and state (turn class): whether two stretches
// are the carriageways of one road, whether another branch competes with
// the one the route takes, on which side the others lie, and the class the
// chosen branch is announced with. Branch 0 is the arriving road.
#pragma once

#include <cstdint>

#include "guide/link_info.h"
#include "guide/road_stretch.h"

int tmq_gd_SameRoad(const TmqRoadStretch* first, const TmqRoadStretch* second, int32_t tolerance, int strict);
// The composite-junction form of tmq_gd_SameRoad for branches `first` and
// `second` of the list: equal link attribute values, or neighbours in the
// list (the first and the last count as neighbours) whose headings differ by
// at most `tolerance` degrees, one-way the opposite ways, by less than 6
// degrees or of one name (unnamed both, only the second passable). 1 or 0.
int tmq_gd_SameCarriageways(const TmqRoadStretch* branches, int32_t count, int32_t first, int32_t second,
                            int32_t tolerance);
// 0 when a branch after the chosen one competes with it, -1 when none does.
int tmq_gd_BranchCompetes(int namesOnly, const TmqRoadStretch* branches, int32_t count, int32_t chosen);
int tmq_gd_IsSimpleTurn(const TmqRoadStretch* branches, int32_t count, int32_t chosen);
// On which side of the first link the second leaves: 0 with *sideOut 1
// (left) or 0 (right); -1 with *sideOut -1 when a shape cannot be read.
int tmq_gd_LinkSide(const TmqGuideLinkInfo* first, int firstAtStart, const TmqGuideLinkInfo* second, int secondAtEnd,
                    int* sideOut);
// -1 when every usable branch after the chosen one lies to its right (or
// there is none), 1 when all lie to its left, 0 for both sides.
int tmq_gd_BranchSides(const TmqRoadStretch* branches, int32_t count, int32_t chosen);
// Sets the chosen branch's announced class; *announceOut 1 when the turn
// needs its own announcement. fromEntry and toEntry are the route's links
// into and out of the junction. 0.
int tmq_gd_DecideBranchClass(TmqGuideEngine* engine, TmqRoadStretch* branches, int32_t count, int32_t chosen,
                             const TmqRouteRingEntry* fromEntry, const TmqRouteRingEntry* toEntry, int* announceOut);
// Announced class for a chosen branch of state 1 or 6: 0, or -1 undecided.
int tmq_gd_RefineSlightTurn(TmqRoadStretch* branches, int32_t count, int32_t chosen, int* announceOut);

struct TmqGuideObject;
// Writes a two-way fork into the object: the usable branches from the chosen
// one on must be exactly two. 0, or -1.
int tmq_gd_FillForkObject(const TmqRoadStretch* branches, int32_t count, int32_t chosen, TmqGuideObject* object);
