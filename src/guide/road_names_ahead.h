// Road names ahead on the route: the name of the next road after the one the
// vehicle is on, and the distance until the road name changes.
#pragma once

#include <cstdint>

struct TmqGuideEngine;

// The name of the first road ahead on the route ring that has one, the
// vehicle's own road first (at most 64 characters, `length` units with the
// terminator): 0, or -1 when no road ahead has a name.
int tmq_gd_GetCurrentRoadName(TmqGuideEngine* engine, char16_t* text, int32_t length);
// The next road's name (at most 64 characters, `length` units with the
// terminator): 0, or -1 when there is none.
int tmq_gd_GetNextRoadName(TmqGuideEngine* engine, char16_t* text, int32_t length);
// Metres to the first link with another road name and that name (`length`
// units with the terminator): 0, or -1 with 0 metres when the name does not
// change before the route's end.
int tmq_gd_GetNameChangeDistance(TmqGuideEngine* engine, int32_t* metres, char16_t* text, int32_t length);
// Metres until the road name changes, or to the route's end when it does not
// change; 0 without a route.
int32_t tmq_gd_GetCurrentRoadDistance(TmqGuideEngine* engine);
