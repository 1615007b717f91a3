// The map pages' joins: what the shared toolbar handler, the map screen's
// bottom bar, the browse pages, the position event, the hardware keys and the
// service tools ask of the map view, route planning, the page manager and the
// HMI state, filled where those records leave a word empty.
#pragma once

#include <cstdint>

#include "poi/search_types.h"

// Fills the empty words of the map pages' service records (after the pages'
// own joins, which keep what they set).
void tmq_hmi_JoinMapPageSlots();
// The joins that need the page manager (its direct input reader); run when the
// map screen is set up.
void tmq_hmi_JoinMapPageManager();

// The point a page shows ("B5" or "B5.lay"): the point pages' own points, page
// B3's for B7, the vehicle's position for a page whose name begins with 'A'.
// False for other pages and for a point at (0, 0).
bool tmq_hmi_GetPagePoint(const char* page, TmqPoiResult* out);

// The configured route-option string of option set 1..3 turned into route
// following's options record: 0 when the plug-in took the record, else route
// following's result.
int32_t tmq_ui_ApplyRouteOptionString(int32_t set);

// While the map shows a history track with "A2" as home page: the track is
// released and A1 is the home page again.
void tmq_hmi_FinishTrackAndShowMap();

// The return button of the browsed map: shown while the browse centre has
// left the top page's point, else hidden.
void tmq_hmi_UpdateReturnPoiButton();
