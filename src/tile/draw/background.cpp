// The window background (the class style of the background class, with the mark
// bits of background pixels forced), the host surface record and the background
// colour of the GL clear.
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"

namespace {

// Clears a map window to its background colour and describes the window's pixels to a host. The
// clear forces mark bits into the style's colour, offers the rectangle to a host hook, then fills
// it and records the resulting pixel value for the window in the settings. The colour query looks
// up the same style but returns its colour without the mark bits. Either of two mapFlags bits
// turns off both the clear and the query.
constexpr uint32_t kNoBackgroundBits = 3u << 10;  // mapFlags bits 10-11
// Tested in the view's flags, unlike the bits above.
constexpr uint32_t kNightFlag = 1u << 5;
constexpr uint32_t kDefaultClearColour = 0xFFF1F3F4;

}  // namespace

int tmq_tile_FillWindowBackground(TmqTileRenderer* r, const TmqTileView* v, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount) return kDrawBadWindow;
  if ((r->display.mapFlags & kNoBackgroundBits) != 0) return 0;
  // May be null, while the reference below is read regardless; each write to the settings
  // therefore tests this pointer first.
  TmqMapDrawSettings* settings = r->mapDraw;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  TmqMapWindow& w = r->windows[window];
  const TmqFillStyle* style = tmq_tile_FindClassStyle(r->style, static_cast<uint32_t>(s.backgroundClass));
  const bool night = v != nullptr && (v->flags & kNightFlag) != 0;
  // Without a style the host hook is not asked: the window is cleared to black at night and to
  // white otherwise.
  if (style == nullptr) {
    const int rc = tmq_tile_ClearWindow(r, night ? 0xFF000000u : 0xFFFFFFFFu, window);
    if (settings != nullptr) settings->backgroundPixel[window] = night ? 0 : 0xFFFF;
    return rc < 0 ? rc : 0;
  }
  const uint32_t c = tmq_tile_GetColour(style->colour, r->style);
  uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  const int type = w.PixelType();
  const bool swapped = ((w.flags >> kWindowSwapShift) & 3u) != 0;
  // Blue keeps its high nibble and gets bit 3, the lowest bit that survives in five: 0xA3 becomes
  // 0xA8, which is 21 in RGB565 and so odd.
  if (type == 2 && !swapped) {
    red |= 1;
    blue = (blue & 0xF0) | 8;
  } else if (type == 2) {
    // Here red carries the mark in its lowest surviving bit: 0x40 is 8 in five bits, becomes 9,
    // and returns as 0x48.
    red = (((red >> 3) | 1) << 3) & 0xFF;
    blue |= 1;
  } else {
    red |= 1;
    blue |= 1;
  }
  if (s.drawBackgroundHook != nullptr) {
    const int32_t corners[10] = {0, 0, w.drawWidth - 1, 0, w.drawWidth - 1, w.drawHeight - 1, 0, w.drawHeight - 1,
                                 0, 0};
    // The hook gets the colour without mark bits. If it answers nonzero, neither the clear nor the
    // recorded background pixel is touched.
    if (s.drawBackgroundHook(s.host, corners, 5, c, c, tmq_tile_ClassOutlineWidth(style), 20001,
                             tmq_tile_ClassFillInfo(style), window) != 0)
      return 0;
  }
  const uint32_t word = 0xFF000000u | blue << 16 | green << 8 | red;
  const int rc = tmq_tile_ClearWindow(r, word, window);
  if (rc < 0) return rc;
  // A 16-bit window records the RGB565 form: red 0x48, green 0x80 and blue 0x81 give 9, 32 and 16,
  // packed as 0x4C10.
  if (settings != nullptr)
    settings->backgroundPixel[window] = type == 2 ? ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3) : word;
  return 0;
}

int tmq_tile_FillHostSurface(const TmqTileRenderer* r, int32_t centreX, int32_t centreY,
                             const TmqTileViewRect* screenRect, const TmqTileView* v, TmqHostSurface* out,
                             int window) {
  if (r == nullptr || out == nullptr || screenRect == nullptr || v == nullptr || window < 0 ||
      window >= kMapWindowCount)
    return kDrawBadWindow;
  const TmqMapWindow& w = r->windows[window];
  out->reserved = 0;
  const int type = w.PixelType();
  if (type == 2) {
    out->pixelFormat = 2;
  } else if (type == 4) {
    out->pixelFormat = ((w.flags >> kWindowSwapShift) & 3u) != 0 ? 5 : 1;
  } else {
    // Only pixel types 2 and 4 can be described; for another type the caller must not use the
    // surface, which is barely filled in.
    return kDrawBadWindow;
  }
  out->windowIndex = static_cast<int16_t>(window);
  out->width = static_cast<int16_t>(w.drawWidth);
  out->height = static_cast<int16_t>(w.drawHeight);
  if (v->Kind() == kViewKindPerspective || r->linkedWindow == r->mainWindow) {
    out->rect[0] = screenRect->left, out->rect[1] = 0;
    out->rect[2] = screenRect->right, out->rect[3] = screenRect->bottom;
    out->anchorX = screenRect->anchorX, out->anchorY = screenRect->anchorY;
  } else {
    int32_t sx = 0, sy = 0;
    tmq_tile_MapToScreen(v, centreX, centreY, &sx, &sy);
    const TmqWindowRect& m = r->sharedClipRect;
    // The shared clip rectangle is moved so that its middle lands on the projected centre. A 400
    // by 200 rectangle at (0,0) with the centre at (230,90) becomes (30,-10) to (430,190).
    const int32_t ax = m.left + (m.right - m.left) / 2, ay = m.top + (m.bottom - m.top) / 2;
    out->rect[0] = m.left + sx - ax, out->rect[1] = m.top + sy - ay;
    out->rect[2] = sx + m.right - ax, out->rect[3] = sy + m.bottom - ay;
    out->anchorX = static_cast<int16_t>(sx), out->anchorY = static_cast<int16_t>(sy);
  }
  // The surface borrows the window's own buffer, so it must not outlive it.
  out->pixels = w.pixelBuffer;
  return 0;
}

uint32_t tmq_tile_GetBackgroundColour(const TmqTileRenderer* r, int window) {
  (void)window;
  // The answer 0 stands for a missing renderer as well as a background that is turned off.
  if (r == nullptr || (r->display.mapFlags & kNoBackgroundBits) != 0) return 0;
  const TmqFillStyle* style =
      tmq_tile_FindClassStyle(r->style, static_cast<uint32_t>(tmq_tile_DrawSettings(r).backgroundClass));
  return style != nullptr ? tmq_tile_GetColour(style->colour, r->style) : kDefaultClearColour;
}
