// Drawing the routes only this module holds into a map window after the map
// module has drawn it: the routes of a held set other than the current one,
// and the previous and current routes of the comparison view. Each goes to
// the renderer's route drawing with a draw kind.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"

inline constexpr int32_t kDrawSelected = 10001;
inline constexpr int32_t kDrawOther = 10007;
inline constexpr int32_t kDrawPrevious = 10080;
inline constexpr int32_t kDrawCurrent = 10090;

// The renderer's route drawing: one route into a window with a draw kind.
using TmqDrawHeldRouteFn = int32_t (*)(void* window, int16_t window_index, const TmqRouteStore* route,
                                       int32_t draw_kind);
void tmq_hc_rp_SetHeldRouteDrawer(TmqDrawHeldRouteFn fn);

// Draws the comparison view and the held set (unselected routes first, the
// selected one over them). Nothing without a window or a drawer.
void tmq_hc_rp_DrawHeldRoutes(int16_t window_index, void* window);
