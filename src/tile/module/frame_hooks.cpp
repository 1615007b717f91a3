// The module's hooks around the renderer's drawing of a window: before a window is
// drawn (the area polygons, or skipping it while the snapshot path shows the frame
// backup), after it is drawn (the host's questions, the route overlay notifications
// and the planned route), the host's item filter, and the rotated-symbol callbacks.
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"

namespace {

constexpr int kSlotDrawFilter = 89;
using NotifyHook = int (*)(int code, intptr_t a, intptr_t b, intptr_t c);

// The hook is looked up again at each call, so a change of the host's slot takes effect with the
// next question. A missing hook answers 0, which AfterWindowDraw treats just like a host that
// answered 0.
int Ask(TmqHcMapState* s, int code, intptr_t a, intptr_t b, intptr_t c, bool* asked) {
  auto fn = reinterpret_cast<NotifyHook>(tmq_hc_map_HostSlot(s, kMapSlotNotify));
  *asked = fn != nullptr;
  return fn ? fn(code, a, b, c) : 0;
}

// Reads the renderer without a check, so callers must have ruled out a null one first, as both
// window hooks do.
bool OwnWindow(const TmqHcMapState* s, int window) {
  const TmqTileRenderer* r = s->renderer;
  return window == r->mainWindow || window == r->linkedWindow || window == r->thirdWindow;
}

void BeforeDrawAdapter(int32_t window, void* context, int32_t) { tmq_hc_map_BeforeWindowDraw(window, context); }
void AfterDrawAdapter(int32_t window, void* context, int32_t type) {
  tmq_hc_map_AfterWindowDraw(window, context, type);
}

}  // namespace

// Returns -1 to have the window skipped and 1 to have it drawn. Without module state or a renderer
// it answers 1, so drawing goes on without the module.
int tmq_hc_map_BeforeWindowDraw(int window, void* context) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return 1;
  if (OwnWindow(s, window)) {
    // The skip needs all of it: the control bit, the value 2 in the two-bit gesture field, and a
    // backup that exists and is marked valid. If one is missing, the window is drawn normally with
    // its area polygons.
    const bool snapshot = (s->control & kCtlSnapshot) && ((s->redraw >> kRedrawGestureShift) & 3u) == 2;
    if (snapshot && s->backup && (s->redraw & kRedrawBackupValid)) return -1;
    tmq_hc_map_DrawAreaPolygons(s, window);
    return 1;
  }
  bool asked = false;
  // The window number may index the window array only after this check; for a failed check the
  // host gets 0 in place of the window's extra pointer. The host's answer is not used, so it
  // cannot stop the drawing here.
  const bool valid = tmq_tile_CheckWindow(s->renderer, window) == 0;
  Ask(s, 16, window, valid ? reinterpret_cast<intptr_t>(s->renderer->windows[window].extra) : 0, 0, &asked);
  (void)context;
  return 1;
}

// The type picks the question for the host. The result is 0 when the host answered nonzero, and
// for type 2 whatever it answered; the other paths give -1.
int tmq_hc_map_AfterWindowDraw(int window, void* context, int type) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return -1;
  bool asked = false;
  switch (type) {
    case 1:
      // The third argument carries the window in its high half: window 2 is passed as 0x20000.
      return Ask(s, 2, window, static_cast<intptr_t>(window) << 16, 0, &asked) != 0 ? 0 : -1;
    case 8:
      if (OwnWindow(s, window)) return -1;
      return Ask(s, 17, window, static_cast<intptr_t>(window) << 16, 0, &asked) != 0 ? 0 : -1;
    case 2: {
      Ask(s, 3, window, static_cast<intptr_t>(window) << 16, 0, &asked);
      if (s->neighbours.drawFollowOverlays) s->neighbours.drawFollowOverlays(window, 2, s->currentScale);
      // The record of notification 5: the window and 2, then the drawing context; a
      // host that lowers the 2 to 1 or less keeps the planned route out.
      intptr_t record[2] = {static_cast<intptr_t>((2u << 16) | (static_cast<uint32_t>(window) & 0xFFFFu)),
                            reinterpret_cast<intptr_t>(context)};
      // The host gets the address of a local record and may change it during the call; it must not
      // keep the pointer afterwards.
      Ask(s, 5, reinterpret_cast<intptr_t>(record), 2, static_cast<intptr_t>(window) << 16, &asked);
      // For window 1 the first word starts as 0x00020001, so the high half is 2 and a route is
      // drawn. If the host writes 0x00010001, the half reads 1 and both route branches are passed
      // over. With no hook the 2 stays and the route is drawn.
      const int16_t high = static_cast<int16_t>(static_cast<uint32_t>(record[0]) >> 16);
      if (high > 1 && s->neighbours.drawPlannedRoute)
        s->neighbours.drawPlannedRoute(window, (s->control & kCtlRouteOptionB) ? 1 : 0,
                                       (s->control & kCtlRouteOptionA) ? 1 : 0);
      else if (high > 1)
        tmq_hc_map_DrawRouteLine(s, window);  // the renderer's route
      // Runs whatever the host did to the record, and after the planned route, so these routes
      // land on top of it.
      tmq_hc_map_DrawModuleRoutes(s, window);
      return 0;
    }
    case 6:
      if (s->neighbours.drawFollowOverlays) s->neighbours.drawFollowOverlays(window, 6, s->currentScale);
      return -1;
    default:
      return -1;
  }
}

void tmq_hc_map_DrawModuleRoutes(TmqHcMapState* s, int window) {
  if (s && s->renderer && s->neighbours.drawHeldRoutes && tmq_tile_CheckWindow(s->renderer, window) == 0)
    s->neighbours.drawHeldRoutes(window, &s->renderer->windows[window]);
}

// Turns the host's answer round for the renderer: nonzero becomes -1, zero becomes 0. No state or
// no filter also gives 0. The first argument is ignored.
int tmq_hc_map_CallDrawFilter(intptr_t, intptr_t value) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  auto filter = s ? reinterpret_cast<int (*)(intptr_t)>(tmq_hc_map_HostSlot(s, kSlotDrawFilter)) : nullptr;
  return filter && filter(value) != 0 ? -1 : 0;
}

int tmq_hc_map_DrawRotatedSymbol(int32_t x, int32_t y, int32_t symbol, int32_t sine, int32_t cosine, int flag,
                                 int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return -1;
  TmqHcMapDrawRequest q{};
  q.kind = 3;
  q.value = symbol;
  // The flag is inverted: callback A passes 1 and gets variant 0, callback B passes 0 and gets
  // variant 1.
  q.variant = flag == 0 ? 1 : 0;
  // The angle worked out from sine and cosine travels in the request's level field.
  q.level = tmq_hc_map_RotatedSymbolAngle(sine, cosine);
  int32_t rect[4];
  return tmq_hc_map_DrawItemRequest(s, 0, x, y, 0, 0, 1.0f, &q, rect, window) == 1 ? 0 : -1;
}

int tmq_hc_map_DrawRotatedSymbolA(int32_t x, int32_t y, int32_t c, int32_t, int32_t sine, int32_t cosine,
                                  int window) {
  return tmq_hc_map_DrawRotatedSymbol(x, y, c, sine, cosine, 1, window);
}
int tmq_hc_map_DrawRotatedSymbolB(int32_t x, int32_t y, int32_t c, int32_t, int32_t sine, int32_t cosine,
                                  int window) {
  return tmq_hc_map_DrawRotatedSymbol(x, y, c, sine, cosine, 0, window);
}

// The hooks carry no module pointer; each one fetches the module state when it is called. They can
// therefore be installed before that state is ready, and until then give their neutral answers.
void tmq_hc_map_InstallRendererHooks(TmqTileRenderer* r) {
  if (!r) return;
  tmq_tile_SetHostDrawHooks(r, BeforeDrawAdapter, AfterDrawAdapter);
  // The casts to void pointers drop the signatures, so the compiler no longer notices when a
  // callback's parameters stop matching the renderer's call.
  tmq_tile_SetHostCallbackA(r, reinterpret_cast<void*>(&tmq_hc_map_CallDrawFilter));
  tmq_tile_SetHostCallbackB(r, reinterpret_cast<void*>(&tmq_hc_map_DrawRotatedSymbolA));
  tmq_tile_SetHostCallbackC(r, reinterpret_cast<void*>(&tmq_hc_map_DrawRotatedSymbolB));
  tmq_hc_map_InstallRoadAhead(r);
  r->drawRoute = tmq_hc_map_DrawRendererRoute;
}
