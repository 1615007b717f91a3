// Drawing the routes only this module holds into a map window after the map
// module has drawn it: the routes of a held set other than the current one,
// and the previous and current routes of the comparison view. Each goes to
// the renderer's route drawing with a draw kind.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"

inline constexpr int32_t kDrawSelected = 10001;
inline constexpr int32_t kDrawKind1 = 10002;   // recommended
inline constexpr int32_t kDrawKind8 = 10003;   // shortest distance
inline constexpr int32_t kDrawKind16 = 10004;  // fewer highways
inline constexpr int32_t kDrawKind2 = 10005;   // highways first
inline constexpr int32_t kDrawKind32 = 10006;
inline constexpr int32_t kDrawOther = 10007;
inline constexpr int32_t kDrawClass4 = 10035;
inline constexpr int32_t kDrawClass8 = 10036;
inline constexpr int32_t kDrawPrevious = 10080;
inline constexpr int32_t kDrawCurrent = 10090;

// The renderer's route drawing: one route into a window with a draw kind.
using TmqDrawHeldRouteFn = int32_t (*)(void* window, int16_t window_index, const TmqRouteStore* route,
                                       int32_t draw_kind);
void tmq_hc_rp_SetHeldRouteDrawer(TmqDrawHeldRouteFn fn);

// Draws the comparison view and the held routes: a held set's unselected
// routes first and the selected one over them; the vehicle-class routes of
// the selection; or, for a set shown kind by kind, the route of each kind
// (8, 16, 2, 1, 32). Nothing without a window or a drawer.
void tmq_hc_rp_DrawHeldRoutes(int16_t window_index, void* window);
// The held route a route key names, with a draw kind; nothing when none.
void tmq_hc_rp_DrawKindRoute(void* window, int16_t window_index, uint32_t key, int32_t draw_kind);
// The held route of a vehicle class (4 or 8) of the shown kind.
void tmq_hc_rp_DrawClassRoute(void* window, int16_t window_index, uint32_t vehicle_class, int32_t draw_kind);
