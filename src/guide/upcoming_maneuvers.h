// Lists derived from the maneuver list: the main list the route pages and
// the simulated drive page through, the upcoming maneuvers (at most six items
// ahead of the vehicle, repeated same-road items dropped) and the exit list
// (the exit items of the whole route, numbered from its start).
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

// Opens the main list; *listOut is null on failure. 0, 2 no route, -1.
int tmq_gd_OpenManeuverList(TmqGuideEngine* engine, int fromStart, TmqManeuverList** listOut);

// Exit items (type 2, and type 8 with sub-kind 5) and class items (those
// and type 3).
int tmq_gd_IsClassItem(const TmqManeuverRecord* record);
int tmq_gd_IsExitItem(const TmqManeuverRecord* record);

// The upcoming list opens from the vehicle with only the metres ahead of it
// counted on its first link. Each answers -1 with parameter 423 off.
int tmq_gd_OpenUpcomingList(TmqGuideEngine* engine, int fromStart, TmqManeuverList** listOut);
int tmq_gd_ResetUpcomingList(TmqGuideEngine* engine);
int tmq_gd_RefreshUpcoming(TmqGuideEngine* engine);
// Up to *countInOut items ahead into `buffer`; the count copied in *countInOut.
int tmq_gd_GetUpcomingManeuvers(TmqGuideEngine* engine, TmqManeuverItem* buffer, int32_t* countInOut);

// The exit list, opened from the route start once per route.
int tmq_gd_OpenExitList();
void tmq_gd_ResetExitList();
// The number of exit items of the route, counted once per list.
int32_t tmq_gd_CountExits();
// The n-th exit item (from 0) and its list index: 0, or -1.
int tmq_gd_FindExitIndex(int32_t n, TmqManeuverRecord* record, int32_t* indexOut);
int tmq_gd_GetExitLink(int32_t n, uint32_t* cellOut, int32_t* linkOut);
int tmq_gd_IsExitPassed(int32_t n, int* out);
