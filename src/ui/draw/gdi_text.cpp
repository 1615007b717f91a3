// GDI text and presenting: per-window GDI surfaces over the windows' pixel
// memory, fonts recreated only when the text height changes, texts drawn with
// the system font, and windows copied to the main window's device context,
// converted from 16 bits on the way when the screen is deeper.
#include "ui/draw/gdi_text.h"

#include <algorithm>
#include <cstring>

#include "tile/tile.h"
#include "ui/draw/window_ids.h"

namespace {

// One entry per window id. A zeroed entry means no surface, and the functions below tell the state
// from dc, dib and hfont being null or not.
TmqGdiSurface g_surfaces[kGdiSurfaceCount] = {};

constexpr uint8_t kClearTypeQuality = 5;
constexpr int32_t kDefaultFontHeight = 16;  // the system font's height while no text set one
// Bits of the flags argument of tmq_ui_GdiDrawText, which turns them into DrawText formats.
constexpr uint32_t kAlignCentre = 1u << 0, kAlignVCentre = 1u << 1, kAlignRight = 1u << 2, kAlignBottom = 1u << 3;

// The range check for window ids: callers test for null instead of indexing the table themselves.
TmqGdiSurface* Surface(int window) { return window >= 0 && window < kGdiSurfaceCount ? &g_surfaces[window] : nullptr; }

// Selects a font of the surface's height (the system font's until a text set one).
bool MakeFont(TmqGdiSurface* s) {
  // Needs a live dc. The font it displaces is remembered, because DropFont has to select it back.
  s->hfont = plat::CreateFontPx(s->font.height > 0 ? s->font.height : kDefaultFontHeight);
  if (!s->hfont) return false;
  s->previousFont = plat::SelectObject(s->dc, s->hfont);
  return true;
}

// The old font is selected back first, since a GDI object must not be deleted while a device
// context still holds it.
void DropFont(TmqGdiSurface* s) {
  if (!s->hfont) return;
  plat::SelectObject(s->dc, s->previousFont);
  plat::DeleteObject(s->hfont);
  s->hfont = nullptr;
  s->previousFont = nullptr;
}

// Does nothing while the height is unchanged. If the new font cannot be made, hfont stays null and
// later text calls answer kGfxNoGdiText.
void SelectHeight(TmqGdiSurface* s, int32_t height) {
  if (s->font.height == height && s->hfont) return;
  DropFont(s);
  s->font.height = height;
  MakeFont(s);
}

// Undoes the creation in reverse: font, bitmap, then device context. It also copes with a
// half-built surface, and the final reset makes a second call harmless.
void Release(TmqGdiSurface* s) {
  DropFont(s);
  if (s->dib) {
    plat::SelectObject(s->dc, s->previousBitmap);
    plat::DeleteObject(s->dib);
  }
  if (s->dc) plat::DeleteDC(s->dc);
  *s = TmqGdiSurface{};
}

// The surfaces are of use only while the present slot of the drawing table holds
// tmq_ui_GdiPresent, so creating and resizing check this first.
bool PresenterIsOurs() {
  const TmqCore* core = tmq_hc_GetCore();
  return core && core->gfxApi.slot[kGfxSlotPresent] == tmq_AsProc(tmq_ui_GdiPresent);
}

// The UI clip cut to the window: columns and rows inside both, as [l, r) x [t, b).
struct Span {
  int left, top, right, bottom;
};
Span ClipSpan(const TmqRect16& area, const TmqMapWindowInfo& info) {
  const TmqRect16& c = tmq_hc_GetCore()->clipRect;
  // The + 1 turns inclusive edges into exclusive ones. An area from 10 to 49 under a clip from 0
  // to 29 in a 100-pixel window gives [10, 30); with no overlap right is not above left and the
  // loops over it do not run.
  Span s{std::max({0, int(area.left), int(c.left)}), std::max({0, int(area.top), int(c.top)}),
         std::min({int(info.width), area.right + 1, c.right + 1}),
         std::min({int(info.height), area.bottom + 1, c.bottom + 1})};
  return s;
}

// Equal sizes are copied one to one; only differing sizes go through the stretching call.
bool Blit(plat::HDC to, const TmqRect16& screen, plat::HDC from, const TmqRect16& source) {
  const int w = screen.right - screen.left + 1, h = screen.bottom - screen.top + 1;
  const int sw = source.right - source.left + 1, sh = source.bottom - source.top + 1;
  if (w == sw && h == sh)
    return plat::BitBlt(to, screen.left, screen.top, w, h, from, source.left, source.top, plat::SRCCOPY);
  return plat::StretchBlt(to, screen.left, screen.top, w, h, from, source.left, source.top, sw, sh, plat::SRCCOPY);
}

// Blits pixels that have no surface of their own through a temporary bitmap.
bool BlitPixels(plat::HDC to, const TmqRect16& screen, const uint8_t* pixels, int bits, int width, int height,
                int stride, const TmqRect16& source) {
  void* bitsOut = nullptr;
  plat::HBITMAP b = plat::CreateDIBSection(width, height, bits, &bitsOut);
  if (!b) return false;
  // DIB rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes and occupy 16. The source
  // has its own stride, so rows are copied one at a time.
  const int rowBytes = (width * (bits / 8) + 3) & ~3;
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(bitsOut) + size_t(y) * rowBytes, pixels + size_t(y) * stride,
                size_t(width) * (bits / 8));
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  plat::HGDIOBJ old = plat::SelectObject(dc, b);
  const bool ok = Blit(to, screen, dc, source);
  // The bitmap has to leave the device context before either is deleted.
  plat::SelectObject(dc, old);
  plat::DeleteDC(dc);
  plat::DeleteObject(b);
  return ok;
}

}  // namespace

TmqGdiSurface* tmq_ui_GdiSurfaces() { return g_surfaces; }

// Returns the pixel memory of the new bitmap, owned by the surface and gone once it is resized or
// released. Null comes back for 16-bit windows, ids out of range or another presenter, as well as
// on failure.
uint8_t* tmq_ui_CreateGdiSurface(int32_t width, int32_t height, int32_t bits, int window) {
  TmqGdiSurface* s = Surface(window);
  if (bits == 16 || !s || !PresenterIsOurs()) return nullptr;
  // A window that already has a surface loses it, including its font and the pixels handed out
  // before.
  if (s->dc) Release(s);
  void* pixels = nullptr;
  s->dc = plat::CreateCompatibleDC(nullptr);
  s->dib = s->dc ? plat::CreateDIBSection(width, height, bits, &pixels) : nullptr;
  if (!s->dc || !s->dib) {
    Release(s);
    return nullptr;
  }
  // Keeps DrawText from filling the box behind the letters; tmq_ui_GdiDrawText blends any
  // background itself.
  plat::SetBkMode(s->dc, plat::TRANSPARENT);
  s->previousBitmap = plat::SelectObject(s->dc, s->dib);
  s->bits = bits;
  return static_cast<uint8_t*>(pixels);
}

// Swaps only the bitmap: the device context and its font stay. With another presenter the window's
// existing bitmap is returned instead.
uint8_t* tmq_ui_ResizeGdiSurface(int32_t width, int32_t height, int32_t bits, int window) {
  TmqGdiSurface* s = Surface(window);
  if (bits == 16 || !s) return nullptr;
  if (!PresenterIsOurs()) return tmq_ui_GetWindowBitmap(window);
  if (!s->dib) return nullptr;
  void* pixels = nullptr;
  // Made before the old one is dropped, so a failure leaves the surface as it was.
  plat::HBITMAP dib = plat::CreateDIBSection(width, height, bits, &pixels);
  if (!dib) return nullptr;
  // The old bitmap can be deleted only once it is no longer selected.
  plat::SelectObject(s->dc, s->previousBitmap);
  plat::DeleteObject(s->dib);
  s->dib = dib;
  s->bits = bits;
  s->previousBitmap = plat::SelectObject(s->dc, dib);
  return static_cast<uint8_t*>(pixels);
}

// -1 releases every surface; an id out of range is ignored, and the result is 0 either way.
int tmq_ui_FreeGdiSurfaces(int window) {
  if (window == -1) {
    for (TmqGdiSurface& s : g_surfaces) Release(&s);
  } else if (TmqGdiSurface* s = Surface(window)) {
    Release(s);
  }
  return 0;
}

int tmq_ui_GdiCreateFont(const char16_t* face, intptr_t, int window) {
  TmqGdiSurface* s = Surface(window);
  if (!s) return -1;
  if (!s->dc) return kGfxNoGdiText;
  // An existing font is dropped but its record, including the height, is kept, so the replacement
  // has the same size. Without a font the record starts blank and MakeFont uses the default
  // height.
  if (s->hfont)
    DropFont(s);
  else
    s->font = TmqGdiFont{};
  s->font.quality = kClearTypeQuality;
  std::memset(s->font.faceName, 0, sizeof s->font.faceName);
  // Longer names are cut to kGdiFaceChars. The name is only recorded: MakeFont creates the font
  // from the height alone.
  for (int i = 0; face && i < kGdiFaceChars && face[i]; ++i) s->font.faceName[i] = face[i];
  return MakeFont(s) ? 0 : -1;
}

// Mode 0 turns GDI text off, mode 2 turns it on and mode 1 is refused. Turning it off clears only
// the flag bits, so the fonts stay on their surfaces.
int tmq_ui_SetTextMode(int mode, const char16_t* face, intptr_t ignored) {
  TmqCore* core = tmq_hc_GetCore();
  if (mode == 1) return kGfxModeRefused;
  if (mode != 0 && mode != 2) return kGfxBadArgument;
  if (!core) return kGfxNoGdiText;
  if (mode == 0) {
    core->flags &= ~kCoreTextModeBits;
    return 0;
  }
  if (!(core->flags & TMQ_CORE_GDI_SURFACE)) return kGfxNoGdiText;
  const TmqTileRenderer* r = tmq_ui_Renderer();
  const int main = r ? r->mainWindow : 1;
  // Only the main window's font decides success; the results for the linked and third windows are
  // ignored. The mode bits are set last, so a failure leaves the previous mode in force.
  if (int status = tmq_ui_GdiCreateFont(face, ignored, main); status != 0) return status;
  if (r) {
    tmq_ui_GdiCreateFont(face, ignored, r->linkedWindow);
    tmq_ui_GdiCreateFont(face, ignored, r->thirdWindow);
  }
  core->flags = (core->flags & ~kCoreTextModeBits) | kCoreTextModeGdi;
  return 0;
}

// The area's left and top are the origin on input, and the whole area is overwritten on success.
// Measuring selects the asked height into the window's surface, where it stays for later calls.
int tmq_ui_GdiMeasureText(const char16_t* text, int32_t height, TmqRect16* area, int window) {
  TmqGdiSurface* s = Surface(window);
  if (!s) return -1;
  if (!s->hfont) return kGfxNoGdiText;
  if (!text || !area) return 1;
  SelectHeight(s, height);
  // DT_CALCRECT grows this empty rectangle without drawing. Text 30 x 16 from origin (10, 20)
  // gives right 40 and bottom 36, stored as the inclusive 39 and 35.
  plat::RECT rc{area->left, area->top, area->left, area->top};
  if (plat::DrawText(s->dc, text, -1, &rc, plat::DT_CALCRECT | plat::DT_SINGLELINE) == 0) return 1;
  *area = TmqRect16{static_cast<int16_t>(rc.left), static_cast<int16_t>(rc.top), static_cast<int16_t>(rc.right - 1),
                    static_cast<int16_t>(rc.bottom - 1)};
  return 0;
}

// Works in three steps whose order matters: the background is blended into the pixel memory, GDI
// draws the text over it, then the alpha bytes are repaired. Returns 0 when drawn, 1 for missing
// input or a failed draw, and other codes when there is no window or font.
int tmq_ui_GdiDrawText(const char16_t* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                       int32_t height, uint32_t flags, int window) {
  TmqGdiSurface* s = Surface(window);
  TmqMapWindowInfo info{};
  if (!s || tmq_tile_GetWindowInfo(tmq_ui_Renderer(), window, &info) != 0) return -1;
  if (!s->hfont) return kGfxNoGdiText;
  if (!text || !area || !info.pixels) return 1;
  SelectHeight(s, height);
  plat::RECT rc{area->left, area->top, area->right, area->bottom};
  uint32_t format = plat::DT_SINGLELINE;
  if (flags & kAlignCentre) format |= plat::DT_CENTER;
  if (flags & kAlignVCentre) format |= plat::DT_VCENTER;
  if (flags & kAlignRight) format |= plat::DT_RIGHT;
  if (flags & kAlignBottom) format |= plat::DT_BOTTOM;
  const Span span = ClipSpan(*area, info);
  const int bpp = info.bytesPerPixel;
  auto pixel = [&](int x, int y) { return info.pixels + int64_t(y) * info.stride + int64_t(x) * bpp; };
  // A background counts only if its top byte, the alpha, is nonzero, and only on windows with 3 or
  // more bytes per pixel.
  if (background > 0xFFFFFFu && bpp >= 3) {
    const uint32_t a = background >> 24;
    // The colour holds red in its low byte while the pixels start with blue, so the bytes are
    // taken in reverse. At alpha 128, a channel of 255 over 0 gives 32640 >> 8 = 127.
    const uint32_t c[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};  // b, g, r
    for (int y = span.top; y < span.bottom; ++y)
      for (int x = span.left; x < span.right; ++x) {
        uint8_t* p = pixel(x, y);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((a * c[k] + (255 - a) * p[k]) >> 8);
      }
  }
  // The alpha byte is stripped, as a GDI colour has only three channels.
  plat::SetTextColor(s->dc, colour & 0xFFFFFFu);
  const TmqRect16& clip = tmq_hc_GetCore()->clipRect;
  // The UI clip is inclusive and the GDI rectangle excludes its right and bottom edges, hence the
  // + 1.
  const plat::RECT region{clip.left, clip.top, clip.right + 1, clip.bottom + 1};
  plat::SetClipRect(s->dc, &region);
  const int drawn = plat::DrawText(s->dc, text, -1, &rc, format);
  // GDI text output does not maintain the alpha byte, so the whole visible area is set opaque, not
  // just the letters.
  if (bpp == 4)
    for (int y = span.top; y < span.bottom; ++y)
      for (int x = span.left; x < span.right; ++x) pixel(x, y)[3] = 255;
  // Removed again so that the clip does not linger in the surface's device context.
  plat::SetClipRect(s->dc, nullptr);
  return drawn == 0 ? 1 : 0;
}

namespace {

// The renderer's pixel size of a label font size code.
int TilePixels(int sizeCode) {
  const TmqTileRenderer* r = tmq_ui_Renderer();
  return tmq_tile_GetFontSize(r ? r->style : nullptr, sizeCode);
}

}  // namespace

int tmq_ui_GdiMeasureTileText(const char16_t* text, intptr_t, int sizeCode, int length, int32_t* width,
                              int32_t* height) {
  // Always measures on the main window's surface, so that window needs a font even if the text is
  // meant for another.
  const TmqTileRenderer* r = tmq_ui_Renderer();
  if (!r || !text || !width || !height) return -1;
  // The first length characters, as much as the scratch holds.
  char16_t part[kGdiTextScratch];
  // A negative length means up to the terminator. Text beyond kGdiTextScratch - 1 characters is
  // left out of the measurement.
  int n = 0;
  while (n < kGdiTextScratch - 1 && (length < 0 || n < length) && text[n]) part[n] = text[n], ++n;
  part[n] = 0;
  // Measured from origin (0, 0); the inclusive edges become sizes by adding 1.
  TmqRect16 area{};
  if (tmq_ui_GdiMeasureText(part, TilePixels(sizeCode), &area, r->mainWindow) != 0) return -1;
  *width = area.right - area.left + 1;
  *height = area.bottom - area.top + 1;
  return 0;
}

int tmq_ui_GdiDrawTileText(int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t background, intptr_t,
                           int sizeCode, int window) {
  const TmqTileRenderer* r = tmq_ui_Renderer();
  if (!r || !text) return -1;
  const int px = TilePixels(sizeCode);
  // Only the origin matters here: the measurement fills in right and bottom.
  TmqRect16 area{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
  if (tmq_ui_GdiMeasureText(text, px, &area, r->mainWindow) != 0) return -1;
  // No alignment flags are needed, because the area is already as large as the measured text. All
  // failure codes become -1.
  return tmq_ui_GdiDrawText(text, &area, colour, background, px, 0, window) == 0 ? 0 : -1;
}

// Handles three cases: equal depth with the window's own surface, equal depth with foreign pixels,
// and 16-bit pixels on a 24- or 32-bit screen. Any other pairing draws nothing and returns
// kGfxNoMemory.
int tmq_ui_GdiPresent(int window, int bits, const void* pixels, const TmqRect16* source, int width, int height,
                      const TmqRect16* screen) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !source || !screen || !pixels || width <= 0 || height <= 0) return kGfxNoMemory;
  const int screenBits = static_cast<int>(core->flags & TMQ_CORE_DEPTH_MASK);
  plat::HDC dc = plat::GetDC(static_cast<plat::HWND>(core->mainWindow));
  // Failures past this point set result instead of returning, so that the device context taken
  // above is always released at the end.
  int result = kGfxNoMemory;
  TmqGdiSurface* own = Surface(window);
  if (bits == screenBits) {
    if (own && own->dc) {
      result = Blit(dc, *screen, own->dc, *source) ? 0 : kGfxNoMemory;
    } else {
      // The window's own row stride when the renderer knows it.
      TmqMapWindowInfo info{};
      // The renderer's stride is used only if its pixels are the very ones passed in; otherwise
      // the rows are taken as packed. For 100 pixels at 16 bits that is 200 bytes.
      const int stride = tmq_tile_GetWindowInfo(tmq_ui_Renderer(), window, &info) == 0 && info.pixels == pixels
                             ? info.stride
                             : width * (bits / 8);
      result = BlitPixels(dc, *screen, static_cast<const uint8_t*>(pixels), bits, width, height, stride, *source)
                   ? 0
                   : kGfxNoMemory;
    }
  } else if (bits == 16 && (screenBits == 24 || screenBits == 32) && core->backBuffer) {
    // Converted into the top-left corner of the default bitmap, then blitted from there.
    const int bw = core->backBufferWidth, bh = core->backBufferHeight;
    // A copy of the source area, cut so that the converted part fits the back buffer: with bw =
    // 800, an area from 100 to 999 ends at 899.
    TmqRect16 a = *source;
    a.right = static_cast<int16_t>(std::min<int>(a.right, a.left + bw - 1));
    a.bottom = static_cast<int16_t>(std::min<int>(a.bottom, a.top + bh - 1));
    const int w = a.right - a.left + 1, h = a.bottom - a.top + 1;
    auto* out = static_cast<uint8_t*>(core->backBuffer);
    const auto* in = static_cast<const uint16_t*>(pixels);
    const TmqRect16 to{0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)};
    // The row functions know no stride, so they serve only when the full picture is shown and its
    // width equals the back buffer's. Everything else goes through the area versions, with strides
    // in pixels.
    const bool whole = a.left == 0 && a.top == 0 && w == width && h == height && width == bw;
    if (whole)
      screenBits == 24 ? tmq_ui_Rgb565ToRgb24Rows(out, in, width, h) : tmq_ui_Rgb565ToRgb32Rows(out, in, width, h);
    else if (screenBits == 24)
      tmq_ui_Rgb565RectToRgb24(in, &a, out, &to, width, bw);
    else
      tmq_ui_Rgb565RectToRgb32(in, &a, out, &to, width, bw);
    // Surface 0's device context is the blit source when it exists; otherwise the back buffer goes
    // through a temporary bitmap.
    TmqGdiSurface* first = Surface(0);
    if (first->dc)
      result = Blit(dc, *screen, first->dc, to) ? 0 : kGfxNoMemory;
    else
      result = BlitPixels(dc, *screen, out, screenBits, bw, bh, bw * (screenBits / 8), to) ? 0 : kGfxNoMemory;
  }
  plat::ReleaseDC(static_cast<plat::HWND>(core->mainWindow), dc);
  return result;
}
