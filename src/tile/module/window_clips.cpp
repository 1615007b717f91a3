// Clip rectangles of the module's windows, with a lock that keeps a clip the
// module set against later callers, and the return of the fill work area the
// module lent the renderer.
#include <cstdlib>

#include "tile/module/map_layers.h"
#include "tile/render/render.h"

namespace {

// The clip lock of the main, linked or third window; 0 for other windows.
uint32_t LockBit(const TmqTileRenderer* r, int window) {
  if (window == r->linkedWindow) return kRedrawLinkedClipLock;
  if (window == r->mainWindow) return kRedrawMainClipLock;
  if (window == r->thirdWindow) return kRedrawThirdClipLock;
  return 0;
}

}  // namespace

int tmq_hc_map_SetWindowClip(TmqHcMapState* state, int window, const int32_t* rect) {
  TmqHcMapState* s = state ? state : tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  if (tmq_tile_CheckWindow(r, window) != 0) return kMapBadArgument;
  if ((s->redraw & kRedrawLinkedGl) && s->core && (s->core->flags & TMQ_CORE_CREATION_ENDED) &&
      tmq_tile_GetWindowRenderKind(r, window) != 0)
    return kMapOk;
  const uint32_t lock = LockBit(r, window);
  if (!state && lock == 0) return kMapOk;  // without the state only the module's windows
  if (!rect) {
    s->redraw &= ~lock;
    return kMapOk;
  }
  if (lock != 0) {
    if (s->redraw & lock) return kMapOk;
    if (state) s->redraw |= lock;
  }
  return tmq_tile_SetWindowClip(r, window, rect[0], rect[1], rect[2], rect[3]);
}

void tmq_hc_map_ReleaseFillWorkArea(TmqHcMapState* s) {
  if (!s || !s->renderer || !(s->control & kCtlFillArea)) return;
  // The renderer's own field: in GL modes its getter answers a marker, not the area.
  void* area = s->renderer->fillWorkArea;
  if (area) {
    tmq_tile_SetFillWorkArea(s->renderer, nullptr, 0);
    std::free(area);
  }
  s->control &= ~kCtlFillArea;
}
