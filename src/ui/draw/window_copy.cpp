// Rectangles copied between windows and presented on the screen through the
// present hooks, areas cleared, window pixels lent out and windows created.
#include <algorithm>

#include "tile/module.h"
#include "tile/ogl.h"
#include "tile/tile.h"
#include "ui/draw/gfx.h"
#include "ui/draw/window_ids.h"

namespace {

// Creation flags of UI windows: with the selector's low half set, and without.
constexpr uint32_t kCreateUiSelected = 20;
constexpr uint32_t kCreateUiPlain = 4;

// The area, or the clip, limited to a window of width x height; false when it
// is empty (a single row or column counts as empty).
bool CopyArea(const TmqRect16* area, int width, int height, TmqRect16* out) {
  // A null area stands for the core's clip, so the core must be present; the copy checks that
  // before it calls.
  const TmqCore* core = tmq_hc_GetCore();
  TmqRect16 a = area ? *area : core->clipRect;
  if (!(a.left < a.right && a.top < a.bottom)) return false;
  a.left = std::max<int16_t>(a.left, 0);
  a.top = std::max<int16_t>(a.top, 0);
  // Right and bottom are inclusive: -5 to 700 in a window 640 wide becomes 0 to 639.
  a.right = static_cast<int16_t>(std::min<int>(a.right, width - 1));
  a.bottom = static_cast<int16_t>(std::min<int>(a.bottom, height - 1));
  *out = a;
  return true;
}

// The map module redraws the map window's stages (stage) or the third view (third)
// after UI pixels were copied into them; -1 leaves a part alone.
void SetMapRedraw(int stage, int third) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return;
  constexpr uint32_t kStageBits = 3u << kRedrawStageShift;
  // Both stage bits are set or cleared together, by stage not 0 or 0; the other redraw bits stay.
  // third looks at its lowest bit instead.
  if (stage != -1) s->redraw = stage ? s->redraw | kStageBits : s->redraw & ~kStageBits;
  if (third != -1) s->redraw = (third & 1) ? s->redraw | kRedrawThirdView : s->redraw & ~kRedrawThirdView;
}

// The pixels are not copied here: the hooks receive them with the source area in window
// coordinates and the target in screen coordinates.
int Present(int source, const TmqMapWindowInfo& from, const TmqRect16& sourceArea, const TmqRect16& destArea) {
  TmqCore* core = tmq_hc_GetCore();
  TmqRect16 screen = destArea;
  // The scaling callback is optional. Without it the destination area is used as it is.
  if (core->portApi.scalePoint) {
    int32_t x0 = screen.left, y0 = screen.top, x1 = screen.right, y1 = screen.bottom;
    core->portApi.scalePoint(&x0, &y0);
    core->portApi.scalePoint(&x1, &y1);
    screen = TmqRect16{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                       static_cast<int16_t>(y1)};
  }
  const TmqProc* slots = core->gfxApi.slot;
  auto hook = [&](int slot) {
    // An empty slot is skipped. The depth is passed in bits, so 2 bytes per pixel become 16.
    if (auto fn = reinterpret_cast<TmqGfxPresentFn>(slots[slot]))
      fn(source, from.bytesPerPixel * 8, from.pixels, &sourceArea, from.width, from.height, &screen);
  };
  hook(kGfxSlotFirstHook);
  // Until the next clip is set, drawing reaches column 0 only.
  core->clipRect.left = core->clipRect.right = 0;
  // A GL source has its context released in place of the present hook. The first hook and the one
  // after the present slot run for both kinds.
  if (tmq_ui_IsGlWindow(source))
    tmq_gl_ReleaseContext(tmq_hc_GetEngine());
  else
    hook(kGfxSlotPresent);
  hook(kGfxSlotPresent + 1);
  return 0;
}

}  // namespace

int tmq_ui_CopyWindowRect(int source, const TmqRect16* sourceArea, int destination, const TmqRect16* destArea) {
  TmqCore* core = tmq_hc_GetCore();
  // A negative id is symbolic. One of them is enough to take the lock for the whole copy.
  const bool symbolic = source < 0 || destination < 0;
  // A plain 0 is refused as source but allowed as destination, where it means the screen.
  if (!symbolic && source < 1) return kGfxBadArgument;
  const int src = tmq_ui_ResolveWindowId(source), dst = tmq_ui_ResolveWindowId(destination);
  if (src < 0 || dst == -1 || dst < 0 || !core) return kGfxBadArgument;
  // One lock for both windows; a numeric pair runs under the caller's lock.
  TmqGfxCoreLock lock(symbolic);
  TmqTileRenderer* r = tmq_ui_Renderer();
  if (!r) return 0;
  TmqMapWindowInfo from{}, to{};
  if (tmq_tile_GetWindowInfo(r, src == 0 ? r->mainWindow : src, &from) != 0) return 0;
  // For source 0 the size and clip come from the main window, the pixels from the window bitmap
  // lookup.
  if (src == 0) from.pixels = tmq_ui_GetWindowBitmap(0);
  if (tmq_tile_GetWindowInfo(r, dst == 0 ? r->mainWindow : dst, &to) != 0) return 0;
  TmqRect16 a, b;
  if (!CopyArea(sourceArea, from.width, from.height, &a)) return 0;
  if (!CopyArea(destArea, to.width, to.height, &b)) return 0;
  // Presenting comes before the size comparison, so the two areas may differ in size here.
  if (dst == 0) return Present(src, from, a, b);
  const int w = a.right - a.left + 1, h = a.bottom - a.top + 1;
  // Window copies do not stretch. The sizes are compared after limiting, so two areas cut
  // differently by their windows' edges copy nothing, and the result is still 0.
  if (w != b.right - b.left + 1 || h != b.bottom - b.top + 1) return 0;
  // The clips are narrowed to the two rectangles for the copy and then put back from the values
  // read above.
  tmq_tile_SetWindowClip(r, src, a.left, a.top, a.right, a.bottom);
  tmq_tile_SetWindowClip(r, dst, b.left, b.top, b.right, b.bottom);
  tmq_tile_CopyWindowRect(r, src, a.left, a.top, w, h, dst, b.left, b.top);
  tmq_tile_SetWindowClip(r, src, from.clip[0], from.clip[1], from.clip[2], from.clip[3]);
  tmq_tile_SetWindowClip(r, dst, to.clip[0], to.clip[1], to.clip[2], to.clip[3]);
  // The map module has to learn that its pixels were overwritten, for the linked window and the
  // third view separately.
  if (dst == r->linkedWindow) SetMapRedraw(1, -1);
  if (dst == r->thirdWindow) SetMapRedraw(-1, 1);
  return 0;
}

int tmq_ui_CopyRectToPoint(int source, const TmqRect16* sourceArea, int destination, const int32_t* point) {
  // Both null means clip to clip; one null alone is refused.
  if (!sourceArea && !point) return tmq_ui_CopyWindowRect(source, nullptr, destination, nullptr);
  if (!sourceArea || !point) return kGfxBadArgument;
  // Gives the destination the source's size, inclusive like it: 0 to 99 placed at x 10 becomes 10
  // to 109.
  const TmqRect16 dest{static_cast<int16_t>(point[0]), static_cast<int16_t>(point[1]),
                       static_cast<int16_t>(point[0] + sourceArea->right - sourceArea->left),
                       static_cast<int16_t>(point[1] + sourceArea->bottom - sourceArea->top)};
  return tmq_ui_CopyWindowRect(source, sourceArea, destination, &dest);
}

int tmq_ui_ClearRect(uint32_t colour, const TmqRect16* area, int window) {
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  TmqTileRenderer* r = tmq_ui_Renderer();
  const TmqCore* core = tmq_hc_GetCore();
  if (!r || !core) return -2;
  const TmqRect16 a = area ? *area : core->clipRect;
  TmqMapWindowInfo info{};
  // The old clip must be known before it is changed, so a window without info is left alone and
  // the renderer's status returned.
  const int status = tmq_tile_GetWindowInfo(r, call.window, &info);
  if (status != 0) return status;
  // The clear call takes no rectangle; the clip is what limits it to the area.
  tmq_tile_SetWindowClip(r, call.window, a.left, a.top, a.right, a.bottom);
  tmq_tile_ClearWindow(r, colour, call.window);
  tmq_tile_SetWindowClip(r, call.window, info.clip[0], info.clip[1], info.clip[2], info.clip[3]);
  return status;
}

uint8_t* tmq_ui_BeginWindowDraw(int window) {
  // The lock is taken before the id is resolved, so a null result still holds it. EndWindowDraw
  // must follow with the same negative id in either case.
  if (window < 0) tmq_hc_Lock(tmq_hc_GetCore());
  const int w = tmq_ui_ResolveWindowId(window);
  return w < 0 ? nullptr : tmq_ui_GetWindowBitmap(w);
}

int tmq_ui_EndWindowDraw(int window) {
  // Repeats the sign test of BeginWindowDraw; a numeric id took no lock and releases none.
  if (window < 0) tmq_hc_Unlock(tmq_hc_GetCore());
  return 0;
}

int tmq_ui_CreateWindow(int32_t width, int32_t height, int32_t pixelType, uint32_t selector, uint8_t* buffer) {
  TmqTileRenderer* r = tmq_ui_Renderer();
  if (!r) return -2;
  // Just the low 16 bits decide: 0x10000 counts as not selected, 0x10001 as selected.
  return tmq_tile_CreateWindow(r, width, height, pixelType, (selector & 0xFFFF) ? kCreateUiSelected : kCreateUiPlain,
                               buffer);
}
