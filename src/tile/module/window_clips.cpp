// Clip rectangles of the module's windows, with a lock that keeps a clip the
// module set against later callers, and the return of the fill work area the
// module lent the renderer.
#include <atomic>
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

int tmq_hc_map_HoldWindowClip(TmqHcMapState* state, int window, const int32_t* rect) {
  TmqHcMapState* s = state ? state : tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  if (tmq_tile_CheckWindow(r, window) != 0) return kMapBadArgument;
  if ((s->redraw & kRedrawLinkedGl) && s->core && (s->core->flags & TMQ_CORE_CREATION_ENDED) &&
      tmq_tile_GetWindowRenderKind(r, window) != 0)
    return 0;
  const uint32_t lock = LockBit(r, window);
  if (!state && lock == 0) return 0;  // without the state only the module's windows
  // Callers on other threads may take and give back locks meanwhile: each lock
  // is taken and given back in one atomic step, in a word of their own.
  std::atomic_ref<uint32_t> word(s->clipLocks);
  if (!rect) {
    word.fetch_and(~lock);
    return 0;
  }
  int held = 0;
  if (lock != 0) {
    if (state) {
      if (word.fetch_or(lock) & lock) return 0;  // another holder's clip stays
      held = 1;
    } else if (word.load() & lock) {
      return 0;
    }
  }
  const int set = tmq_tile_SetWindowClip(r, window, rect[0], rect[1], rect[2], rect[3]);
  return held == 0 && set < 0 ? set : held;
}

int tmq_hc_map_SetWindowClip(TmqHcMapState* state, int window, const int32_t* rect) {
  const int r = tmq_hc_map_HoldWindowClip(state, window, rect);
  return r < 0 ? r : kMapOk;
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
