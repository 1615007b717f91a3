// Device contexts, RGB565 bitmaps, brushes and pens, fills and blits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_set>

#include "ui/ui_internal.h"

namespace plat::ui {

// Text through FreeType (text.cpp).
bool text_draw(const Surface& s, const RECT& clip, int x, int y, const char16_t* text, int n, int px,
               const std::string& face, COLORREF colour);
bool text_measure(const char16_t* text, int n, int px, const std::string& face, SIZE* size);

namespace {

enum class Kind { bitmap, brush, pen, font };

struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  Kind kind;
  bool stock = false;
  int selected = 0;
  // bitmap
  int width = 0, height = 0, stride = 0;  // stride in pixels
  std::vector<uint16_t> pixels;
  int bit_count = 16;
  std::vector<uint8_t> dib;  // 24- and 32-bit bitmaps
  int dib_stride = 0;        // bytes
  // brush / pen
  COLORREF colour = 0;
  bool null = false;
  int pen_width = 1;
  // font
  int px = 16;
  std::string face;
};

struct DeviceContext {
  bool memory = false;
  HWND hwnd = nullptr;
  GdiObject* bitmap = nullptr;  // memory DC
  int ox = 0, oy = 0;           // DC origin on its surface
  RECT limit;                   // drawable area on the surface (window or paint area)
  bool has_user_clip = false;
  RECT user_clip;               // in DC coordinates
  GdiObject* brush = nullptr;
  GdiObject* pen = nullptr;
  GdiObject* font = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bk_mode = OPAQUE;
  POINT cur;
};

struct GdiGlobals {
  std::mutex mu;
  std::unordered_set<GdiObject*> objects;
  std::unordered_set<DeviceContext*> dcs;
  GdiObject* stock[16] = {};
  GdiObject* one_pixel = nullptr;
};

GdiGlobals& gg() {
  static GdiGlobals* globals = [] {
    auto* gl = new GdiGlobals;
    auto brush = [&](COLORREF c, bool null) {
      auto* o = new GdiObject(Kind::brush);
      o->stock = true;
      o->colour = c;
      o->null = null;
      gl->objects.insert(o);
      return o;
    };
    gl->stock[WHITE_BRUSH] = brush(RGB(255, 255, 255), false);
    gl->stock[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), false);
    gl->stock[GRAY_BRUSH] = brush(RGB(128, 128, 128), false);
    gl->stock[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), false);
    gl->stock[BLACK_BRUSH] = brush(RGB(0, 0, 0), false);
    gl->stock[NULL_BRUSH] = brush(0, true);
    for (int i : {WHITE_PEN, BLACK_PEN, NULL_PEN}) {
      auto* o = new GdiObject(Kind::pen);
      o->stock = true;
      o->colour = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
      o->null = i == NULL_PEN;
      gl->objects.insert(o);
      gl->stock[i] = o;
    }
    auto* f = new GdiObject(Kind::font);
    f->stock = true;
    f->px = 16;
    gl->objects.insert(f);
    gl->stock[SYSTEM_FONT] = f;
    auto* bmp = new GdiObject(Kind::bitmap);
    bmp->stock = true;
    bmp->width = bmp->height = bmp->stride = 1;
    bmp->pixels.assign(1, 0);
    gl->objects.insert(bmp);
    gl->one_pixel = bmp;
    return gl;
  }();
  return *globals;
}

GdiObject* obj(HGDIOBJ h) {
  auto* o = reinterpret_cast<GdiObject*>(h);
  return gg().objects.count(o) ? o : nullptr;
}

DeviceContext* dc_of(HDC h) {
  auto* d = reinterpret_cast<DeviceContext*>(h);
  return gg().dcs.count(d) ? d : nullptr;
}

bool intersect(RECT* out, const RECT& a, const RECT& b) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  if (out->left >= out->right || out->top >= out->bottom) {
    *out = RECT{};
    return false;
  }
  return true;
}

// The surface a DC draws on and its clip rectangle in surface coordinates.
bool target(DeviceContext* d, Surface* s, RECT* clip) {
  if (d->memory) {
    GdiObject* b = d->bitmap;
    s->width = b->width;
    s->height = b->height;
    s->stride = b->stride;
    if (b->bit_count == 16) {
      s->pixels = b->pixels.data();
    } else {
      s->bytes = b->dib.data();
      s->bytes_per_pixel = b->bit_count / 8;
      s->byte_stride = b->dib_stride;
    }
  } else {
    *s = screen_surface();
    if (!s->pixels) return false;
  }
  RECT whole{0, 0, s->width, s->height};
  RECT c;
  if (!intersect(&c, whole, d->limit)) return false;
  if (d->has_user_clip) {
    d->user_clip = clampr(d->user_clip);
    RECT u{d->user_clip.left + d->ox, d->user_clip.top + d->oy, d->user_clip.right + d->ox,
           d->user_clip.bottom + d->oy};
    if (!intersect(&c, c, u)) return false;
  }
  *clip = c;
  return true;
}

void fill(const Surface& s, const RECT& clip, RECT r, uint16_t colour) {
  if (!s.pixels || !intersect(&r, r, clip)) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill_n(s.pixels + static_cast<size_t>(y) * s.stride + r.left, r.right - r.left, colour);
}

void put(const Surface& s, const RECT& clip, int x, int y, uint16_t colour) {
  if (!s.pixels || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
  s.pixels[static_cast<size_t>(y) * s.stride + x] = colour;
}

uint16_t apply_rop(uint32_t rop, uint16_t dst, uint16_t src, uint16_t pat) {
  switch (rop) {
    case SRCPAINT: return static_cast<uint16_t>(dst | src);
    case SRCAND: return static_cast<uint16_t>(dst & src);
    case SRCINVERT: return static_cast<uint16_t>(dst ^ src);
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFF;
    case PATCOPY: return pat;
    case SRCCOPY:
    default: return src;
  }
}

bool uses_source(uint32_t rop) { return rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY; }

uint16_t brush_colour(DeviceContext* d) {
  return d->brush && !d->brush->null ? rgb565(d->brush->colour) : 0;
}

// Runs `draw(d, surface, clip)` on the context's drawing target under the
// lock: false for an unknown context, true with nothing drawn when the
// context has no target.
template <typename Draw>
bool draw_on(HDC dc, Draw draw) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return false;
  Surface s;
  RECT clip;
  if (!target(d, &s, &clip)) return true;
  return draw(d, s, clip);
}

// Copies (with stretch when the sizes differ) from one DC to another. Mirrors
// when exactly one of the widths (or heights) is negative.
bool blit(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop) {
  x = clampc(x), y = clampc(y), w = clampc(w), h = clampc(h);
  sx = clampc(sx), sy = clampc(sy), sw = clampc(sw), sh = clampc(sh);
  return draw_on(dest, [&](DeviceContext* d, const Surface& ds, const RECT& dclip) {
    const uint16_t pat = brush_colour(d);
    Surface ss;
    RECT sclip{};
    const bool need_src = uses_source(rop);
    if (need_src) {
      DeviceContext* s = dc_of(src);
      if (!s) return false;
      if (!target(s, &ss, &sclip)) return true;
      // Reading ignores the source's paint clip: only its surface bounds count.
      sclip = RECT{0, 0, ss.width, ss.height};
      sx += s->ox;
      sy += s->oy;
    }
    bool flip_x = (w < 0) != (sw < 0), flip_y = (h < 0) != (sh < 0);
    // A negative extent runs leftwards (upwards) from the origin pixel.
    if (w < 0) { x += w + 1; w = -w; }
    if (h < 0) { y += h + 1; h = -h; }
    if (sw < 0) { sx += sw + 1; sw = -sw; }
    if (sh < 0) { sy += sh + 1; sh = -sh; }
    if (w == 0 || h == 0 || (need_src && (sw == 0 || sh == 0))) return true;
    if (!ds.pixels) return true;  // blits draw on RGB565 surfaces only
    x += d->ox;
    y += d->oy;
    RECT dr{x, y, x + w, y + h};
    RECT vis;
    if (!intersect(&vis, dr, dclip)) return true;
    const bool overlapping = need_src && ss.pixels == ds.pixels;
    if (rop == SRCCOPY && need_src && ss.pixels && !overlapping && sw == w && sh == h && !flip_x && !flip_y) {
      // A plain copy at one size, the most common blit (every frame's present):
      // row by row, the columns whose source lies inside the source surface.
      const int left = std::max(vis.left, x + sclip.left - sx), right = std::min(vis.right, x + sclip.right - sx);
      for (int py = vis.top; py < vis.bottom && left < right; ++py) {
        const int srcy = sy + (py - y);
        if (srcy < sclip.top || srcy >= sclip.bottom) continue;
        std::memcpy(ds.pixels + static_cast<size_t>(py) * ds.stride + left,
                    ss.pixels + static_cast<size_t>(srcy) * ss.stride + (sx + (left - x)),
                    sizeof(uint16_t) * static_cast<size_t>(right - left));
      }
      if (!d->memory) screen_dirty();
      return true;
    }
    std::vector<uint16_t> copy;
    const uint16_t* sp = ss.pixels;
    if (need_src && ss.bytes) {
      // A deeper source is read as RGB565.
      copy.resize(static_cast<size_t>(ss.stride) * ss.height);
      for (int row = 0; row < ss.height; ++row) {
        const uint8_t* b = ss.bytes + static_cast<size_t>(row) * ss.byte_stride;
        for (int col = 0; col < ss.width; ++col, b += ss.bytes_per_pixel)
          copy[static_cast<size_t>(row) * ss.stride + col] = rgb565(RGB(b[2], b[1], b[0]));
      }
      sp = copy.data();
    } else if (overlapping) {
      copy.assign(ss.pixels, ss.pixels + static_cast<size_t>(ss.stride) * ss.height);
      sp = copy.data();
    }
    for (int py = vis.top; py < vis.bottom; ++py) {
      int ry = py - y;
      if (flip_y) ry = h - 1 - ry;
      const int srcy = sy + static_cast<int>(static_cast<int64_t>(ry) * sh / h);
      uint16_t* row = ds.pixels + static_cast<size_t>(py) * ds.stride;
      for (int px = vis.left; px < vis.right; ++px) {
        uint16_t sv = 0;
        if (need_src) {
          int rx = px - x;
          if (flip_x) rx = w - 1 - rx;
          const int srcx = sx + static_cast<int>(static_cast<int64_t>(rx) * sw / w);
          if (srcx < sclip.left || srcx >= sclip.right || srcy < sclip.top || srcy >= sclip.bottom) continue;
          sv = sp[static_cast<size_t>(srcy) * ss.stride + srcx];
        }
        row[px] = apply_rop(rop, row[px], sv, pat);
      }
    }
    if (!d->memory) screen_dirty();
    return true;
  });
}

// A new context with the stock brush, pen and font, known from now on; the
// caller holds the lock.
HDC add_dc(DeviceContext* d) {
  d->brush = gg().stock[WHITE_BRUSH];
  d->pen = gg().stock[BLACK_PEN];
  d->font = gg().stock[SYSTEM_FONT];
  gg().dcs.insert(d);
  return reinterpret_cast<HDC>(d);
}

HDC new_window_dc(HWND hwnd, const RECT* paint_area) {
  RECT wr;
  if (!window_screen_rect(hwnd, &wr)) return nullptr;
  auto* d = new DeviceContext;
  d->hwnd = hwnd;
  d->ox = wr.left;
  d->oy = wr.top;
  d->limit = wr;
  if (paint_area) {
    RECT p{paint_area->left + wr.left, paint_area->top + wr.top, paint_area->right + wr.left,
           paint_area->bottom + wr.top};
    intersect(&d->limit, d->limit, p);
  }
  std::lock_guard<std::mutex> lock(gg().mu);
  return add_dc(d);
}

void line(const Surface& s, const RECT& clip, int x0, int y0, int x1, int y1, uint16_t c, int width) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  const int half = (width - 1) / 2;
  for (int guard = 0; guard < 1 << 20; ++guard) {
    if (width <= 1) put(s, clip, x0, y0, c);
    else fill(s, clip, RECT{x0 - half, y0 - half, x0 - half + width, y0 - half + width}, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

}  // namespace

std::mutex& drawing_lock() { return gg().mu; }
}  // namespace plat::ui

namespace plat {
using namespace plat::ui;

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    // The whole screen.
    auto* d = new DeviceContext;
    d->limit = RECT{0, 0, screen_width(), screen_height()};
    std::lock_guard<std::mutex> lock(gg().mu);
    return add_dc(d);
  }
  return new_window_dc(hwnd, nullptr);
}

int ReleaseDC(HWND /*hwnd*/, HDC dc) {
  {
    std::lock_guard<std::mutex> lock(gg().mu);
    DeviceContext* d = dc_of(dc);
    if (!d || d->memory) return 0;
    for (GdiObject* o : {d->brush, d->pen, d->font})
      if (o && o->selected > 0 && !o->stock) o->selected--;
    gg().dcs.erase(d);
    delete d;
  }
  screen_dirty();
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT update, wr;
  bool erase = false;
  if (!take_update(hwnd, &update, &wr, &erase)) return nullptr;
  HDC dc = new_window_dc(hwnd, &update);
  ps->hdc = dc;
  ps->rcPaint = update;
  ps->fErase = erase;
  if (erase && dc) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return false;
  ReleaseDC(hwnd, ps->hdc);
  return true;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
  auto* d = new DeviceContext;
  d->memory = true;
  std::lock_guard<std::mutex> lock(gg().mu);
  d->bitmap = gg().one_pixel;
  d->limit = RECT{0, 0, 1, 1};
  return add_dc(d);
}

bool DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return false;
  for (GdiObject* o : {d->bitmap, d->brush, d->pen, d->font})
    if (o && o->selected > 0) o->selected--;
  gg().dcs.erase(d);
  delete d;
  return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  GdiObject* o = obj(h);
  if (!d || !o) return nullptr;
  GdiObject** slot = nullptr;
  switch (o->kind) {
    case Kind::bitmap:
      if (!d->memory) return nullptr;
      if (o->selected > 0 && !o->stock && d->bitmap != o) return nullptr;  // one DC at a time
      slot = &d->bitmap;
      break;
    case Kind::brush: slot = &d->brush; break;
    case Kind::pen: slot = &d->pen; break;
    case Kind::font: slot = &d->font; break;
  }
  GdiObject* old = *slot;
  if (old == o) return reinterpret_cast<HGDIOBJ>(old);
  if (old && old->selected > 0) old->selected--;
  *slot = o;
  o->selected++;
  if (o->kind == Kind::bitmap) d->limit = RECT{0, 0, o->width, o->height};
  return reinterpret_cast<HGDIOBJ>(old);
}

int GetDeviceCaps(HDC dc, int index) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  switch (index) {
    case BITSPIXEL: return 16;
    case PLANES: return 1;
    case HORZRES: return d && d->memory ? d->bitmap->width : screen_width();
    case VERTRES: return d && d->memory ? d->bitmap->height : screen_height();
    default: return 0;
  }
}

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height) { return CreateBitmap565(width, height, nullptr); }

HBITMAP CreateBitmap565(int width, int height, uint16_t** bits) {
  if (bits) *bits = nullptr;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  auto* o = new GdiObject(Kind::bitmap);
  o->width = width;
  o->height = height;
  o->stride = (width + 1) & ~1;  // rows padded to 4 bytes
  o->pixels.assign(static_cast<size_t>(o->stride) * height, 0);
  if (bits) *bits = o->pixels.data();
  std::lock_guard<std::mutex> lock(gg().mu);
  gg().objects.insert(o);
  return reinterpret_cast<HBITMAP>(o);
}

HBITMAP CreateDIBSection(int width, int height, int bitCount, void** bits) {
  if (bits) *bits = nullptr;
  if (bitCount == 16) {
    uint16_t* pixels = nullptr;
    HBITMAP b = CreateBitmap565(width, height, &pixels);
    if (bits) *bits = pixels;
    return b;
  }
  if ((bitCount != 24 && bitCount != 32) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return nullptr;
  auto* o = new GdiObject(Kind::bitmap);
  o->width = width;
  o->height = height;
  o->stride = width;
  o->bit_count = bitCount;
  o->dib_stride = (width * (bitCount / 8) + 3) & ~3;  // rows padded to 4 bytes
  o->dib.assign(static_cast<size_t>(o->dib_stride) * height, 0);
  if (bits) *bits = o->dib.data();
  std::lock_guard<std::mutex> lock(gg().mu);
  gg().objects.insert(o);
  return reinterpret_cast<HBITMAP>(o);
}

int GetBitmapBitCount(HBITMAP bmp) {
  std::lock_guard<std::mutex> lock(gg().mu);
  GdiObject* o = obj(bmp);
  return o && o->kind == Kind::bitmap ? o->bit_count : 0;
}

bool GetBitmapInfo(HBITMAP bmp, int* width, int* height, int* stride, uint16_t** bits) {
  std::lock_guard<std::mutex> lock(gg().mu);
  GdiObject* o = obj(bmp);
  if (!o || o->kind != Kind::bitmap || o->bit_count != 16) return false;
  if (width) *width = o->width;
  if (height) *height = o->height;
  if (stride) *stride = o->stride * 2;
  if (bits) *bits = o->pixels.data();
  return true;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* o = new GdiObject(Kind::brush);
  o->colour = colour & 0xFFFFFF;
  std::lock_guard<std::mutex> lock(gg().mu);
  gg().objects.insert(o);
  return reinterpret_cast<HBRUSH>(o);
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  auto* o = new GdiObject(Kind::pen);
  o->colour = colour & 0xFFFFFF;
  o->pen_width = std::clamp(width, 1, 64);
  o->null = style == 5;  // PS_NULL
  std::lock_guard<std::mutex> lock(gg().mu);
  gg().objects.insert(o);
  return reinterpret_cast<HPEN>(o);
}

HGDIOBJ GetStockObject(int which) {
  if (which < 0 || which >= 16) return nullptr;
  return reinterpret_cast<HGDIOBJ>(gg().stock[which]);
}

bool DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(gg().mu);
  GdiObject* o = obj(h);
  if (!o) return false;
  if (o->stock) return true;
  if (o->selected > 0) return false;
  gg().objects.erase(o);
  delete o;
  return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  GdiObject* b = obj(brush);
  if (!d || !b || b->kind != Kind::brush) return 0;
  if (b->null) return 1;
  Surface s;
  RECT clip;
  if (!target(d, &s, &clip)) return 1;
  const RECT c = clampr(*rect);
  fill(s, clip, RECT{c.left + d->ox, c.top + d->oy, c.right + d->ox, c.bottom + d->oy}, rgb565(b->colour));
  if (!d->memory) screen_dirty();
  return 1;
}

bool PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop) { return blit(dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop); }

bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
  return blit(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop) {
  return blit(dest, x, y, w, h, src, sx, sy, sw, sh, rop);
}

namespace {
// The DC of a pixel call and its target, the point moved into surface
// coordinates; null when there is neither. Caller holds the lock.
DeviceContext* pixel_target(HDC dc, int* x, int* y, Surface* s, RECT* clip) {
  DeviceContext* d = dc_of(dc);
  if (!d || !target(d, s, clip)) return nullptr;
  *x = clampc(*x) + d->ox;
  *y = clampc(*y) + d->oy;
  return d;
}
}  // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  std::lock_guard<std::mutex> lock(gg().mu);
  Surface s;
  RECT clip;
  DeviceContext* d = pixel_target(dc, &x, &y, &s, &clip);
  if (!d) return CLR_INVALID;
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return CLR_INVALID;
  const uint16_t v = rgb565(colour);
  if (!s.pixels) return CLR_INVALID;
  s.pixels[static_cast<size_t>(y) * s.stride + x] = v;
  if (!d->memory) screen_dirty();
  return from_rgb565(v);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  std::lock_guard<std::mutex> lock(gg().mu);
  Surface s;
  RECT clip;
  if (!pixel_target(dc, &x, &y, &s, &clip)) return CLR_INVALID;
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  if (s.bytes) {
    const uint8_t* b = s.bytes + static_cast<size_t>(y) * s.byte_stride + static_cast<size_t>(x) * s.bytes_per_pixel;
    return RGB(b[2], b[1], b[0]);
  }
  return from_rgb565(s.pixels[static_cast<size_t>(y) * s.stride + x]);
}

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
  x = clampc(x), y = clampc(y);
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return false;
  if (previous) *previous = d->cur;
  d->cur = POINT{x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  x = clampc(x), y = clampc(y);
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return false;
  Surface s;
  RECT clip;
  if (d->pen && !d->pen->null && target(d, &s, &clip)) {
    // The end point itself is not drawn.
    const POINT a = d->cur;
    int ex = x, ey = y;
    const int dx = x - a.x, dy = y - a.y;
    if (dx || dy) {
      if (std::abs(dx) >= std::abs(dy)) ex -= dx > 0 ? 1 : -1;
      else ey -= dy > 0 ? 1 : -1;
      line(s, clip, a.x + d->ox, a.y + d->oy, ex + d->ox, ey + d->oy, rgb565(d->pen->colour), d->pen->pen_width);
    }
    if (!d->memory) screen_dirty();
  }
  d->cur = POINT{x, y};
  return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return draw_on(dc, [&](DeviceContext* d, const Surface& s, const RECT& clip) {
    RECT r{clampc(left) + d->ox, clampc(top) + d->oy, clampc(right) + d->ox, clampc(bottom) + d->oy};
    if (d->brush && !d->brush->null) fill(s, clip, r, rgb565(d->brush->colour));
    if (d->pen && !d->pen->null && r.right > r.left && r.bottom > r.top) {
      const uint16_t c = rgb565(d->pen->colour);
      fill(s, clip, RECT{r.left, r.top, r.right, r.top + 1}, c);
      fill(s, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
      fill(s, clip, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
      fill(s, clip, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
    }
    if (!d->memory) screen_dirty();
    return true;
  });
}

bool SetClipRect(HDC dc, const RECT* rect) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return false;
  d->has_user_clip = rect != nullptr;
  if (rect) d->user_clip = *rect;
  return true;
}

HFONT CreateFontPx(int pixel_height, const char* face_path) {
  if (pixel_height <= 0 || pixel_height > 512) return nullptr;
  auto* o = new GdiObject(Kind::font);
  o->px = pixel_height;
  if (face_path) o->face = face_path;
  std::lock_guard<std::mutex> lock(gg().mu);
  gg().objects.insert(o);
  return reinterpret_cast<HFONT>(o);
}

namespace {
// Sets one setting of a device context under the lock; the old value, or
// `invalid` for an unknown context.
template <typename T>
T swap_setting(HDC dc, T DeviceContext::*field, std::common_type_t<T> value, std::common_type_t<T> invalid) {
  std::lock_guard<std::mutex> lock(gg().mu);
  DeviceContext* d = dc_of(dc);
  if (!d) return invalid;
  const T old = d->*field;
  d->*field = value;
  return old;
}
}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour) { return swap_setting(dc, &DeviceContext::text, colour, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF colour) { return swap_setting(dc, &DeviceContext::bk, colour, CLR_INVALID); }
int SetBkMode(HDC dc, int mode) { return swap_setting(dc, &DeviceContext::bk_mode, mode, 0); }

namespace {
int text_len(const char16_t* text, int count) {
  if (!text) return 0;
  if (count >= 0) return count;
  int n = 0;
  while (text[n] && n < (1 << 20)) ++n;
  return n;
}

// Draws `n` characters at (x, y) of the context in its font and text
// colour, over a box of its background colour when the mode is opaque
// (`size` the measured text, or null to measure it here).
bool draw_text(DeviceContext* d, const Surface& s, const RECT& clip, int x, int y, const char16_t* text, int n,
               const SIZE* size) {
  const int px = d->font ? d->font->px : 16;
  const std::string face = d->font ? d->font->face : std::string();
  if (d->bk_mode == OPAQUE) {
    SIZE sz;
    if (size) sz = *size;
    if (size || text_measure(text, n, px, face, &sz))
      fill(s, clip, RECT{x + d->ox, y + d->oy, x + d->ox + sz.cx, y + d->oy + sz.cy}, rgb565(d->bk));
  }
  const bool ok = text_draw(s, clip, x + d->ox, y + d->oy, text, n, px, face, d->text);
  if (!d->memory) screen_dirty();
  return ok;
}
}  // namespace

bool GetTextExtentPoint(HDC dc, const char16_t* text, int count, SIZE* size) {
  if (!size) return false;
  int px;
  std::string face;
  {
    std::lock_guard<std::mutex> lock(gg().mu);
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    px = d->font ? d->font->px : 16;
    face = d->font ? d->font->face : std::string();
  }
  return text_measure(text, text_len(text, count), px, face, size);
}

bool TextOut(HDC dc, int x, int y, const char16_t* text, int count) {
  x = clampc(x), y = clampc(y);
  const int n = text_len(text, count);
  return draw_on(dc, [&](DeviceContext* d, const Surface& s, const RECT& clip) {
    return draw_text(d, s, clip, x, y, text, n, nullptr);
  });
}

int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format) {
  if (!rect) return 0;
  const int n = text_len(text, count);
  SIZE sz;
  if (!GetTextExtentPoint(dc, text, n, &sz)) return 0;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + sz.cx;
    rect->bottom = rect->top + sz.cy;
    return sz.cy;
  }
  const RECT rc = clampr(*rect);
  int x = rc.left, y = rc.top;
  if (format & DT_CENTER) x = rc.left + (rc.right - rc.left - sz.cx) / 2;
  else if (format & DT_RIGHT) x = rc.right - sz.cx;
  if (format & DT_VCENTER) y = rc.top + (rc.bottom - rc.top - sz.cy) / 2;
  else if (format & DT_BOTTOM) y = rc.bottom - sz.cy;
  {
    std::lock_guard<std::mutex> lock(gg().mu);
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    RECT saved = d->user_clip;
    bool had = d->has_user_clip;
    RECT c = rc;
    if (had) intersect(&c, c, saved);
    d->user_clip = c;
    d->has_user_clip = true;
    Surface s;
    RECT clip;
    if (target(d, &s, &clip)) draw_text(d, s, clip, x, y, text, n, &sz);
    d->user_clip = saved;
    d->has_user_clip = had;
  }
  return sz.cy;
}

bool SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return false;
  *r = RECT{left, top, right, bottom};
  return true;
}

bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return false;
  return intersect(out, *a, *b);
}

bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return false;
  const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *out = RECT{};
    return false;
  }
  if (ea) { *out = *b; return true; }
  if (eb) { *out = *a; return true; }
  *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return true;
}

bool IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }

bool PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

}  // namespace plat
