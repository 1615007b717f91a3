// The module's routes drawn by the map module's renderer: a held route (or a
// snapshot's route) with a shape buffer of its own goes to the renderer's
// route drawing for one map window, with the style block installed for it.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"

// Installs the renderer drawing into the held-route drawing and the snapshot
// drawing, and the module's drawing into the map module (after each map
// window, and slot 109); with false, takes all of it out again.
void tmq_hc_rp_InstallMapDrawing(bool install);

// One route into map window `window` of the map module's renderer with a
// draw kind (as route style and as driven-part style), with the style block
// installed last (none: plain). -1 without a renderer or when the route's
// shape cannot be built, else the renderer's answer.
int32_t tmq_hc_rp_DrawRouteWithRenderer(const TmqRouteStore* route, int32_t window, int32_t draw_kind);

// What the map module calls after drawing a map window: the held routes with
// the renderer's style for the routes beside the selected one (0) and
// without their own style blocks.
void tmq_hc_rp_DrawHeldRoutesAfterWindow(int window, void* window_record);
