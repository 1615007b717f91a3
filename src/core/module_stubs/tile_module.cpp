// Stand-in for the map view control, renderer, GL core and 2-D drawing modules
// until they are built: start-up steps succeed, queries answer -2 (not ready).
#include <cstring>

#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

// Most hooks here answer with constants; the only state is the view size and one static block,
// both shared by the whole process and not tied to a context. The size can be written through two
// hooks, setViewSize and mapScreenSize, and is read back through getViewSize. The installers fill
// the map table with -2 and the others with -1.
int g_viewWidth = 0;
int g_viewHeight = 0;
// Static, so it starts zeroed; every map_state call hands out this same address, which callers
// must not free.
alignas(8) unsigned char g_mapState[256];

uint32_t renderer_record_size() { return 256; }
int make_gdi_surface(int, int, int, int) { return 1; }
int create_render_window(int index, int, int, int, int) { return index; }
void set_view_size(int w, int h, uint32_t) {
  g_viewWidth = w;
  g_viewHeight = h;
}
// Either pointer may be null; the size reads 0 by 0 until one is set.
void get_view_size(int* w, int* h) {
  if (w) *w = g_viewWidth;
  if (h) *h = g_viewHeight;
}
int resize_render_window(int, int, int) { return 0; }
void notify_landscape(int) {}
void mark_full_redraw() {}
void* map_state() { return g_mapState; }
int ok_ctx(TmqContext*) { return 0; }
int map_setup(TmqContext*, const TmqCreateParams*) { return 0; }
int renderer_start(TmqContext*, uint32_t, int) { return 0; }
void nothing_ctx(TmqContext*) {}
int map_update_tick() { return -2; }
int map_screen_size(int w, int h) {
  set_view_size(w, h, 0);
  return 0;
}
int coord_convert(int32_t*, int) { return 0; }  // positions stay unconverted
void redraw() {}

}  // namespace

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
  h->rendererDefaults = ok_ctx;
  h->rendererStart = renderer_start;
  h->mapStateStart = ok_ctx;
  h->mapStopTimer = nothing_ctx;
  h->rendererShutdown = nothing_ctx;
  h->mapUpdateTick = map_update_tick;
  h->mapScreenSize = map_screen_size;
  h->coordConvert = coord_convert;
  h->drawingRefresh = redraw;
}

void tmq_hc_map_InstallApi(TmqHcMapApi* t, int flag) {
  if (!t || flag != 1) return;
  // Filled array by array, not by the whole-table helper, which would write over the entire
  // struct.
  for (auto& s : t->slot) s = tmq_AsProc(tmq_stub_Fail<-2>);
  for (auto& s : t->slotHigh) s = tmq_AsProc(tmq_stub_Fail<-2>);
}
void tmq_gl_InstallApi(TmqGlApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
void tmq_gfx_InstallApi(TmqGfxApi* t, int flag) {
  if (!t || flag != 1) return;
  // This must run before the three slots are cleared, or it would overwrite their nulls.
  // Installing again also drops whatever was put into them since.
  tmq_stub_FillTable<-1>(t);
  // Slots 39, 40 and 43 are filled from outside the installer.
  t->slot[39] = t->slot[40] = t->slot[43] = nullptr;
}
void tmq_ui_InstallGestureApi(TmqGestureApi* t) {
  if (t) tmq_stub_FillTable<-1>(t);
}
