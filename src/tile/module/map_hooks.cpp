// What the core asks of the renderer and the map module (core/module_hooks.h):
// the renderer record in the engine instance, its windows and view size, the map
// module's state and start-up, the worker's map update, and the pixels of the main
// map window for a host that paints them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/module_hooks.h"
#include "core/online_data.h"
#include "tile/draw/draw.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"
#include "tile/module/map_symbols.h"
#include "tile/module/port_drawing.h"
#include "tile/overlay/online_layers.h"
#include "tile/render/render.h"
#include "tile/style/style.h"
#include "tile/traffic/traffic_layer.h"

namespace {

constexpr int32_t kDefaultCentreX = 407700000;  // 113.25 E
constexpr int32_t kDefaultCentreY = 83100000;   // 23.0833 N

constexpr uint32_t kMinTileSize = 256, kMaxTileSize = 1024;
TmqTileRenderer* g_renderer = nullptr;  // constructed in the engine's renderer record
std::unique_ptr<TmqStyleTables> g_style;

TmqTileRenderer* Renderer() {
  TmqContext* c = tmq_hc_GetContext();
  void* record = c && c->engine ? c->engine->rendererRecord : nullptr;
  if (!record) return nullptr;
  if (g_renderer != record) g_renderer = new (record) TmqTileRenderer();
  return g_renderer;
}

uint32_t renderer_record_size() { return sizeof(TmqTileRenderer); }
int make_gdi_surface(int, int, int, int) { return 1; }

void set_view_size(int width, int height, uint32_t) {
  TmqTileRenderer* r = Renderer();
  if (!r) return;
  r->screenWidth = width;
  r->screenHeight = height;
}
void get_view_size(int* width, int* height) {
  TmqTileRenderer* r = Renderer();
  if (width) *width = r ? r->screenWidth : 0;
  if (height) *height = r ? r->screenHeight : 0;
}

int create_render_window(int index, int width, int height, int pixelType, int flags) {
  TmqTileRenderer* r = Renderer();
  if (!r) return -1;
  if (!r->ready) {
    r->mainWindow = 1;
    r->linkedWindow = 1;
    if (tmq_tile_InitDefaults(r) != 0) return -1;
  }
  const int made = tmq_tile_CreateWindow(r, width, height, pixelType, static_cast<uint32_t>(flags), nullptr);
  (void)index;
  // The further window of the screen's size the engine makes for the
  // road-ahead view and the junction picture is the renderer's third window.
  constexpr int kThirdWindowFlags = 2;
  if (made > 0 && flags == kThirdWindowFlags) r->thirdWindow = made;
  return made;
}

int resize_render_window(int index, int width, int height) {
  TmqTileRenderer* r = Renderer();
  if (!r) return 21;
  return tmq_tile_ResizeWindow(r, width, height, nullptr, index) >= 0 ? 0 : 21;
}
void notify_landscape(int) {}
void mark_full_redraw() { tmq_hc_map_RequestRedrawAll(1, 0); }

// The user-data stores the map draws, reached through the core's hooks so that
// the map view and the stores do not link to each other.
int place_entry(int32_t index, TmqHcMapPlaceEntry* out) {
  int32_t point[2] = {0, 0};
  const int r = tmq_hc_Hooks()->storesMapPoint(index, point);
  if (r != 0) return r;
  // Address-book entries carry no symbol of their own: the base symbol and its number.
  *out = TmqHcMapPlaceEntry{point[0], point[1], 0};
  return 0;
}

int track_info(int32_t index, TmqHcMapTrackInfo* out) {
  uint32_t flags = 0;
  const int32_t* points = nullptr;
  const int r = tmq_hc_Hooks()->storesTrackInfo(index, &flags, &points);
  if (r != 0) return r;
  *out = TmqHcMapTrackInfo{flags, points};
  return 0;
}

// The frequently used places: the store walks its places, the module draws each icon.
int often_used_icon(void* window, int32_t x, int32_t y, int32_t rect[4]) {
  return tmq_hc_map_DrawOftenUsedIcon(*static_cast<const int*>(window), x, y, rect);
}
void draw_often_used(const int32_t rect[4], int window) {
  if (tmq_hc_Hooks()->storesDrawOftenUsed) tmq_hc_Hooks()->storesDrawOftenUsed(rect, often_used_icon, &window);
}

// The avoided roads: the store walks its drawn roads, the module draws each
// shape as a line with the pen values of their style.
struct AvoidPen {
  uint32_t inner, outer;
  int32_t width, half;
  int window;
};
int avoided_line(void* context, const int32_t* xy, int32_t count) {
  const AvoidPen& p = *static_cast<const AvoidPen*>(context);
  return tmq_hc_map_DrawMapPolylineRuns(nullptr, xy, 2, count, p.inner, p.outer, p.width, p.half, p.window, 0) >= 0 ? 0
                                                                                                                   : -1;
}
int has_avoided_roads(int32_t) {
  const auto draw = tmq_hc_Hooks()->storesDrawAvoidedRoads;
  return draw != nullptr && draw(nullptr, nullptr) == 1 ? 1 : 0;
}
void draw_avoided_roads(uint32_t inner, uint32_t outer, int32_t width, int32_t half, int window) {
  AvoidPen pen{inner, outer, width, half, window};
  if (const auto draw = tmq_hc_Hooks()->storesDrawAvoidedRoads) draw(avoided_line, &pen);
}

void join_user_data() {
  const TmqModuleHooks* h = tmq_hc_Hooks();
  TmqHcMapUserData ud{};
  ud.prepareMapItems = h->storesPrepareMapItems;
  ud.beginMapItems = h->storesBeginMapItems;
  if (h->storesMapPoint) ud.placeEntry = place_entry;
  ud.placeMapItem = h->storesAddMapItem;
  ud.trackCurrentIndex = h->storesTrackCurrent;
  ud.trackCount = h->storesTrackCount;
  if (h->storesTrackInfo) ud.trackInfo = track_info;
  if (h->storesDrawOftenUsed) ud.drawOftenUsed = draw_often_used;
  if (h->storesDrawAvoidedRoads) {
    ud.hasAvoidedRoads = has_avoided_roads;
    ud.drawAvoidedRoads = draw_avoided_roads;
  }
  tmq_hc_map_SetUserData(&ud);
  // Linked stores show their frequently used places; the display parameters can turn them off.
  if (h->storesDrawOftenUsed)
    if (TmqHcMapState* s = tmq_hc_map_GetState()) s->control |= kCtlOftenUsedPlaces;
}

void* map_state() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || s->renderer != Renderer() || s->core != tmq_hc_GetCore()) {
    tmq_hc_map_Attach(tmq_hc_GetCore(), Renderer(), 0);
    join_user_data();
    tmq_hc_map_JoinNeighbours();
  }
  return tmq_hc_map_GetState();
}

int map_setup(TmqContext*, const TmqCreateParams* params) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (s && params) s->createFlags = params->createFlags;
  return 0;
}

int renderer_defaults(TmqContext* context) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqTileRenderer* r = Renderer();
  if (!s || !r) return 0;
  if (!g_style) g_style = std::make_unique<TmqStyleTables>();
  const char* root = context && context->engine ? context->engine->dataRoot : nullptr;
  if (root && root[0]) {
    tmq_tile_LoadDefaultStyleFiles(g_style.get(), root);
    r->style = g_style.get();
    g_style->settings.colourTable = static_cast<uint8_t>(r->dayNight & 1u);
    if (g_style->scale2dCount > 0 && g_style->scale2dCount <= kScaleStepCapacity) {
      std::memcpy(r->scaleSteps2d, g_style->scales2d, sizeof(int32_t) * g_style->scale2dCount);
      r->scaleSteps2dCount = static_cast<int16_t>(g_style->scale2dCount);
    }
    if (g_style->scale3dCount > 0 && g_style->scale3dCount <= kScaleStepCapacity) {
      std::memcpy(r->scaleSteps3d, g_style->scales3d, sizeof(int32_t) * g_style->scale3dCount);
      r->scaleSteps3dCount = static_cast<int16_t>(g_style->scale3dCount);
    }
  }
  // The map's windows are drawn by the 2-D map drawing: the renderer's view update
  // draws a window through its drawWindow entry, with the record sizes of the
  // drawing installed in the data engine.
  if (r->style && tmq_tile_InitMapDrawing(r) == 0 && tmq_tile_InstallRecordSizeHook() == 0)
    r->drawWindow = tmq_tile_DrawMapWindow;
  // Traffic lines of the traffic provider over the roads.
  tmq_tile_InstallTrafficLayer(r);
  // Online raster tiles over the areas and the overlay features over the map.
  tmq_tile_InstallOnlineLayers(r);
  tmq_hc_map_JoinRendererHost(r, tmq_hc_GetCore());
  // The default data set's centre (the synthetic town) when the open set does not
  // tell its cells.
  int32_t x = kDefaultCentreX, y = kDefaultCentreY;
  tmq_hc_map_DataSetCentre(&x, &y);
  s->homeX = x;
  s->homeY = y;
  return tmq_hc_map_InitRenderDefaults(s, r->screenWidth, r->screenHeight) == 0 ? 0 : 0;
}

// The renderer API: in a GL render mode the tile context that the GL tile pass
// draws from, with tiles of the cache size (at least 256 pixels) and the
// display mode's tile workers; the software renderer needs none.
int renderer_start(TmqContext*, uint32_t cacheSize, int displayMode) {
  TmqTileRenderer* r = Renderer();
  if ((r->renderMode & 3u) == 0 || r->context != nullptr) return 0;
  uint32_t tile = kMinTileSize;
  while (tile < cacheSize && tile < kMaxTileSize) tile <<= 1;
  if (tmq_tile_api_Init(r, static_cast<int32_t>(tile), displayMode) == 0) return 0;
  // Without its tile context GL cannot draw the map: the windows stay with the software renderer.
  tmq_tile_api_Free(r);
  tmq_hc_map_SetRenderMode(0);
  return 0;
}

int map_state_start(TmqContext*) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return 0;
  tmq_hc_map_StartModule(s);
  // A scripted run asks the map where it shows the vehicle.
  tmq_hc_map_InstallScriptProbes();
  // A run that asks for online data gets the online data service, and the map
  // its online layers.
  if (tmq_hc_StartOnlineData() == 0) tmq_tile_SetOnlineTiles(true);
  return 0;
}

void map_stop_timer(TmqContext*) {}

// Frees the windows and blocks of the renderer in the record; the core frees the record.
void renderer_release(void* record) {
  if (!g_renderer || g_renderer != record) return;
  tmq_tile_SetOnlineTiles(false);
  tmq_hc_StopOnlineData();
  TmqTileRenderer* r = g_renderer;
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (s && s->renderer == r) {
    tmq_hc_map_LeaveNeighbours();
    tmq_hc_map_Detach();
    tmq_hc_map_SetUserData(nullptr);
  }
  tmq_tile_api_Free(r);  // the tile context of a GL render mode, its job windows with it
  tmq_tile_CloseAllWindows(r);
  tmq_tile_FreeMapDrawing(r);
  tmq_hc_map_ReleaseRouteWindow();
  tmq_tile_FreeRenderer(r);
  tmq_hc_map_LeaveRendererHost(r);
  r->~TmqTileRenderer();
  g_renderer = nullptr;
  g_style.reset();
}

void renderer_shutdown(TmqContext*) { renderer_release(g_renderer); }

int map_update_tick() { return tmq_hc_map_Update(1); }

int map_screen_size(int width, int height) {
  set_view_size(width, height, 0);
  return 0;
}

int coord_convert(int32_t*, int) { return 0; }  // positions stay unconverted
void drawing_refresh() { tmq_hc_map_RequestRedrawAll(1, 0); }

}  // namespace

int tmq_hc_map_PaintSource(const uint8_t** pixels, int* width, int* height, int* stride, int* bytesPerPixel) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !pixels) return -1;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(s->renderer, s->renderer->mainWindow, &info) != 0 || !info.pixels) return -1;
  *pixels = info.pixels;
  if (width) *width = info.width;
  if (height) *height = info.height;
  if (stride) *stride = info.stride;
  if (bytesPerPixel) *bytesPerPixel = info.bytesPerPixel;
  return 0;
}

void tmq_tile_FillCoreHooks(TmqModuleHooks* h) {
  h->rendererRecordSize = renderer_record_size;
  h->makeGdiSurface = make_gdi_surface;
  h->createRenderWindow = create_render_window;
  h->setViewSize = set_view_size;
  h->getViewSize = get_view_size;
  h->resizeRenderWindow = resize_render_window;
  h->notifyLandscape = notify_landscape;
  h->markFullRedraw = mark_full_redraw;
  h->mapState = map_state;
  h->mapSetup = map_setup;
  h->rendererDefaults = renderer_defaults;
  h->rendererStart = renderer_start;
  h->mapStateStart = map_state_start;
  h->mapStopTimer = map_stop_timer;
  h->rendererShutdown = renderer_shutdown;
  h->rendererRelease = renderer_release;
  h->mapUpdateTick = map_update_tick;
  // The record may already be freed at shutdown: only a renderer made before is handed on.
  h->rendererRouteChanged = [] { tmq_hc_map_TakeCurrentRoute(g_renderer); };
  h->mapScreenSize = map_screen_size;
  h->coordConvert = coord_convert;
  h->drawingRefresh = drawing_refresh;
  h->mapPaintSource = tmq_hc_map_PaintSource;
  h->rendererMarkDirty = [](uint32_t mask) { return tmq_tile_MarkDirty(Renderer(), mask); };
  h->rendererSetParam = [](uint32_t sel, intptr_t v) { return tmq_tile_api_SetParam(Renderer(), sel, v); };
  h->displayFlagWord = [] { auto f = tmq_tile_GetDisplayFlags(Renderer()); return f ? &f->labelCollect : nullptr; };
  h->rendererSuspendDraw = [] { tmq_tile_SuspendDraw(Renderer()); };
  // The module reset: the map view's two caches, the renderer's view state.
  h->mapResetCaches = tmq_hc_map_ResetCaches;
  h->rendererResetState = [] { tmq_tile_OnEngineReset(0, g_renderer); };
  // The route display along the held route, which route planning offers the host.
  h->routeStyleCount = tmq_hc_map_HeldRouteStyleCount;
  h->routeStyleRecord = tmq_hc_map_HeldRouteStyle;
  h->routeCollectAhead = tmq_hc_map_CollectHeldRouteAhead;
  h->rendererSetMode = tmq_hc_map_SetRenderMode;
  tmq_tile_FillPortDrawHooks(h);
}
