// The host's route callbacks and the notice markers of the map overlay.
//
// The host hangs five callback words into the route-following table (slots
// 16-20), set through slot 21 and read through slot 22. The first,
// onRouteEvent, hears of passed waypoints (event 0), a cancelled route (1)
// and the guidance objects guidance reports (2); the other four are kept and
// handed back unchanged. The map module's overlay drawing asks for the
// screen points of the notices ahead and of the next restriction item.
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"

struct TmqGuideCommon;

inline constexpr int kRouteCallbackFirstSlot = 16;
inline constexpr int kRouteCallbackCount = 5;

// Route events.
inline constexpr int32_t kRouteEventWaypointPassed = 0;
inline constexpr int32_t kRouteEventCancelled = 1;
inline constexpr int32_t kRouteEventObject = 2;

using TmqRouteEventFn = int32_t (*)(int32_t event, void* record, intptr_t word1, intptr_t word2);

struct TmqRouteCallbacks {
  TmqRouteEventFn onRouteEvent;
  void* further[kRouteCallbackCount - 1];  // kept for the host
};
static_assert(sizeof(TmqRouteCallbacks) == kRouteCallbackCount * sizeof(void*));

// Slot 21: the five words into slots 16-20; slot 22: copied out. 0, 22 for
// null, 33 without the core.
int32_t tmq_hc_rp_SetRouteCallbacks(const TmqRouteCallbacks* callbacks);
int32_t tmq_hc_rp_GetRouteCallbacks(TmqRouteCallbacks* dst);
// Joins the route-planning module's waypoint and cancel events to the host's
// first callback, or parts them when there is none. Slot 21 and the module's
// start call it.
void tmq_hc_rp_JoinRouteEvents();
// Guidance's report of an object (its callback 307): event 2 with a road-name
// entry of the object. 0.
int32_t tmq_hc_rp_ReportObject(const TmqGuideCommon* head);

// Marker drawing. Rectangles are {x0, y0, x1, y1}, edges included; the map
// rectangle's corners may come in either order.
using TmqNoticeMarkerFn = void (*)(const TmqNoticeSummary* summary, const uint8_t* record, const int32_t point[2],
                                   intptr_t tag);
using TmqRestrictionMarkerFn = void (*)(const void* item, const int32_t point[2], intptr_t tag);

struct TmqMarkerServices {
  // A map point into screen coordinates of a map window: 0 when it converted.
  int (*pointToScreen)(int window, const int32_t point[2], int32_t screen[2]) = nullptr;
  // The point a notice record marks: an object notice's first point, a
  // camera's own point. 0 with the point.
  int (*noticePoint)(const TmqNoticeSummary& summary, const uint8_t* record, int32_t point[2]) = nullptr;
  // Restriction item `index` of the restriction-notice store into `item`
  // (at least 64 bytes) with its route segment and link number: 0, or the
  // store's error (no store: -1).
  int (*restrictionItem)(int32_t index, void* item, int32_t* segment, int32_t* link) = nullptr;
  // The map point of a route link (the route-planning module's route link
  // record): 0 with the point.
  int (*routeLinkPoint)(int32_t segment, int32_t link, int32_t point[2]) = nullptr;
};
TmqMarkerServices tmq_hc_rp_DefaultMarkerServices();
// Null puts the defaults back.
void tmq_hc_rp_SetMarkerServices(const TmqMarkerServices* services);

void tmq_hc_rp_DrawNoticeMarkers(TmqNoticeMarkerFn draw, int window, const int32_t mapRect[4],
                                 const int32_t screenRect[4], int32_t offsetX, int32_t offsetY, int32_t margin,
                                 intptr_t tag);
void tmq_hc_rp_DrawRestrictionMarker(TmqRestrictionMarkerFn draw, int window, const int32_t mapRect[4],
                                     const int32_t screenRect[4], int32_t offsetX, int32_t offsetY, int32_t margin,
                                     intptr_t tag);
