// Bitmaps blitted into windows: clipped to the UI clip and handed to the
// renderer's icon blit, or drawn through the GL image cache on GL windows.
#include "tile/tile.h"
#include "tile/module.h"
#include "tile/ogl.h"
#include "ui/draw/gfx.h"
#include "ui/draw/window_ids.h"

namespace {

// The format the GL image of the current image slot is drawn with.
constexpr int kFormatGlSlot = -1;
constexpr int kFormatAlpha565Plane = 30;
constexpr int kFormatAlphaFirst565 = 100;
// The GL image cache's kind of UI images.
constexpr uint32_t kGlImageUi = 6;

}  // namespace

namespace {

// Returns kGfxOutsideClip when nothing is left to draw, including for a zero or negative size. The
// coordinates are narrowed to 16 bits for the clip test, so callers keep x + width - 1 and y +
// height - 1 inside that range.
int blit(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window, int format,
         uint32_t key) {
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  const TmqRect16 area{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
                       static_cast<int16_t>(y + height - 1)};
  TmqRect16 cut;
  // The null second rectangle stands for the current UI clip. For x = -5, width = 20 and a clip
  // from 0 to 99, cut runs from 0 to 14.
  if (width <= 0 || height <= 0 || !tmq_ui_IntersectRect(&area, nullptr, &cut)) return kGfxOutsideClip;
  const int32_t clip[4] = {cut.left, cut.top, cut.right, cut.bottom};
  // The GL draw below gets the whole uncut image, so the cut reaches that path only through this
  // window clip.
  tmq_hc_map_SetWindowClip(nullptr, call.window, clip);
  if (tmq_ui_IsGlWindow(call.window))
    return tmq_gl_DrawImage(tmq_hc_GetEngine(), x, y, width, height, 0, 0, width, height, format, 0, pixels);
  // The cut edges are inclusive, hence the + 1. The source offset is how far the cut moved in:
  // with x = -5 and cut.left = 0 the icon is read from its column 5.
  return tmq_tile_DrawIcon(tmq_ui_Renderer(), cut.left, cut.top, cut.right - cut.left + 1, cut.bottom - cut.top + 1,
                           cut.left - x, cut.top - y, width, height, format, key, static_cast<const uint8_t*>(pixels),
                           call.window);
}

}  // namespace

int tmq_ui_BlitBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window, int format) {
  return blit(x, y, width, height, pixels, window, format, 0);
}

// The 16-bit key is put into the renderer's key word here; the unkeyed blits pass 0 in its place.
int tmq_ui_BlitBitmapKeyed(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, uint16_t key,
                           int window) {
  return blit(x, y, width, height, pixels, window, kImageRgb565, tmq_tile_IconKeyWord(key));
}

int tmq_ui_BlitBitmapAlphaKind(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int alphaKind,
                               int window) {
  if (tmq_ui_ResolveWindowId(window) == -1) return kGfxBadArgument;
  // -1 selects format 100, 0 plain RGB565, and any other kind format 30.
  const int format = alphaKind == -1 ? kFormatAlphaFirst565 : alphaKind == 0 ? kImageRgb565 : kFormatAlpha565Plane;
  // The blit's status is dropped: a bitmap wholly outside the clip still returns 0, and only an
  // unresolved window is reported.
  tmq_ui_BlitBitmap(x, y, width, height, pixels, window, format);
  return 0;
}

int tmq_ui_BlitBitmapA565(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window) {
  return tmq_ui_BlitBitmap(x, y, width, height, pixels, window, kFormatAlphaFirst565);
}

int tmq_ui_BlitBitmap565(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window) {
  return tmq_ui_BlitBitmap(x, y, width, height, pixels, window, kImageRgb565);
}

// Refuses windows that are not GL up front, because the shared blit would otherwise pass the GL
// slot format to the icon path. The unresolved id is handed on and resolved again there.
int tmq_ui_GlBlitBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window) {
  const int w = tmq_ui_ResolveWindowId(window);
  if (w == -1 || !tmq_ui_IsGlWindow(w)) return -1;
  return tmq_ui_BlitBitmap(x, y, width, height, pixels, window, kFormatGlSlot);
}

void* tmq_ui_GlSelectImageSlot(uint32_t id, int window) {
  TmqGfxWindowCall call(window);
  if (call.Bad() || !tmq_ui_IsGlWindow(call.window)) return nullptr;
  return tmq_gl_SelectImageSlot(tmq_hc_GetEngine(), id, kGlImageUi);
}

// slot is only tested for null and is not passed on to the engine.
void tmq_ui_GlClearImageSlot(void* slot, int window) {
  TmqGfxWindowCall call(window);
  if (call.Bad() || !slot || !tmq_ui_IsGlWindow(call.window)) return;
  tmq_gl_ClearImageSlot(tmq_hc_GetEngine());
}
