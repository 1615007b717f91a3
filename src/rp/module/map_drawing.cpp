/*
 * Joins held-route drawing to the map module's renderer through installed function pointers. After
 * tmq_hc_rp_InstallMapDrawing sets them, the map module calls in once a window is drawn, and the
 * routes chosen for it come back through draw_held. Held routes and snapshot routes both get a
 * shape buffer built in g_shapes before they go to tmq_tile_DrawRouteInWindow; only held routes
 * take the block in g_styles along. The renderer is looked up anew for each drawing.
 */
#include "rp/module/map_drawing.h"

#include <vector>

#include "core/routes.h"
#include "rp/module/draw_routes.h"
#include "rp/module/snapshot.h"
#include "rp/record/stored_route.h"
#include "tile/module.h"
#include "tile/route.h"

namespace {

// The style block installed for the next route drawn (none: empty). The
// drawing runs on the UI thread only, inside the map module's window drawing.
std::vector<uint8_t> g_styles;
// Shared by both drawing paths and refilled for each route, so a header from build_shapes holds
// only until the next build.
std::vector<uint8_t> g_shapes;

TmqTileRenderer* map_renderer() {
  const TmqHcMapState* m = tmq_hc_map_GetState();
  return m != nullptr ? m->renderer : nullptr;
}

int32_t set_styles(const uint8_t* block, int32_t length) {
  // The bytes are copied, so the caller's block need not outlive the call.
  if (block == nullptr || length <= 0)
    g_styles.clear();
  else
    g_styles.assign(block, block + length);
  return 0;
}

uint32_t* display_flags() {
  TmqTileRenderer* r = map_renderer();
  return r != nullptr ? &r->display.labelFlags : nullptr;
}

int32_t draw_held(void* window_record, int16_t window, const TmqRouteStore* route, int32_t draw_kind) {
  if (window_record == nullptr) return -1;
  return tmq_hc_rp_DrawRouteWithRenderer(route, window, draw_kind);
}

// The route's shape buffer, built in the module's own block (null when it
// cannot be built).
TmqShapeBufferHeader* build_shapes(const TmqRouteStore* route, TmqShapeRouteView* view) {
  // Fills the caller's view, not a local one, because view.holder still goes to the renderer after
  // this returns.
  tmq_rp_ShapeRouteOf(route, view);
  g_shapes.assign(kTmqShapeBufferReserve, 0);
  TmqShapeBufferHeader* shapes = tmq_hc_ShapeBufferInit(g_shapes.data(), static_cast<uint32_t>(g_shapes.size()));
  if (tmq_hc_BuildShapeBuffer(nullptr, &view->route, shapes, static_cast<uint32_t>(g_shapes.size())) != 0)
    return nullptr;
  return shapes;
}

// A snapshot's route with the two style words of slot 109.
int32_t draw_snapshot(const TmqRouteStore* route, int32_t window, int32_t, int32_t b, int32_t c) {
  TmqTileRenderer* r = map_renderer();
  if (r == nullptr || route == nullptr) return -1;
  TmqShapeRouteView view;
  TmqShapeBufferHeader* shapes = build_shapes(route, &view);
  if (shapes == nullptr) return -1;
  return tmq_tile_DrawRouteInWindow(r, &view.holder, shapes, window, b, c, nullptr, 0);
}

}  // namespace

int32_t tmq_hc_rp_DrawRouteWithRenderer(const TmqRouteStore* route, int32_t window, int32_t draw_kind) {
  TmqTileRenderer* r = map_renderer();
  // A store marked valid but without links is refused here, before any shape is built.
  if (r == nullptr || route == nullptr || route->valid == 0 || route->linksUsed <= 0) return -1;
  TmqShapeRouteView view;
  TmqShapeBufferHeader* shapes = build_shapes(route, &view);
  if (shapes == nullptr) return -1;
  return tmq_tile_DrawRouteInWindow(r, &view.holder, shapes, window, draw_kind, draw_kind,
                                    g_styles.empty() ? nullptr : g_styles.data(),
                                    static_cast<int32_t>(g_styles.size()));
}

void tmq_hc_rp_DrawHeldRoutesAfterWindow(int window, void* window_record) {
  tmq_hc_rp_DrawHeldRoutes(static_cast<int16_t>(window), 0, 0, window_record);
}

void tmq_hc_rp_InstallMapDrawing(bool install) {
  if (install) {
    const TmqHeldRouteRenderer renderer{draw_held, set_styles, display_flags};
    tmq_hc_rp_SetHeldRouteRenderer(&renderer);
    tmq_hc_rp_SetRouteDrawer(draw_snapshot);
    tmq_hc_map_SetRouteModuleDrawing(tmq_hc_rp_DrawHeldRoutesAfterWindow, tmq_hc_rp_DrawRouteInWindow);
  } else {
    // Undone in reverse order of installing: the map module stops calling in before the drawers
    // and buffers behind it go.
    tmq_hc_map_SetRouteModuleDrawing(nullptr, nullptr);
    tmq_hc_rp_SetRouteDrawer(nullptr);
    tmq_hc_rp_SetHeldRouteRenderer(nullptr);
    g_styles.clear();
    g_shapes.clear();
    g_shapes.shrink_to_fit();
  }
}
