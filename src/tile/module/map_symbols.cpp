// Map symbols, host hooks, the module's polyline runs and the redraw timers.
#include "tile/module/map_symbols.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "tile/blit/icon_blit.h"
#include "tile/module/overlay_lines.h"
#include "tile/render/render.h"
#include "util/clip.h"
#include "util/geodesy.h"

namespace {

// Null until tmq_hc_map_SetPictureService is called; until then AskPicture answers -1, so symbols,
// icons and texts are neither measured nor drawn.
TmqHcMapPictureFn g_pictures = nullptr;

constexpr uint32_t kNightIcons = 1u << 13;  // state flags: night icon variants
constexpr uint32_t kFollowItemScale = 1u << 19;
// Bits 13-17 of the control word hold five class bits. Class 16, used for item kind 22, is
// therefore switched by control bit 17.
constexpr int kScaledClassShift = 13;
constexpr uint32_t kRedrawTimerGate = 1u << 31;
constexpr uint32_t kRedrawMessage = 3;
// Negative codes that CallOverlayHook hands the host in place of a window index when the window
// has one of these roles.
constexpr int32_t kWindowLinked = -1023, kWindowThird = -1022, kWindowMain = -1021;

bool Day(const TmqHcMapState* s) { return (s->redraw & kRedrawDay) != 0; }
uint32_t ViewKind(const TmqHcMapState* s) { return (s->mode1 >> kMode1ViewKindShift) & 3u; }
bool ThreeD(const TmqHcMapState* s) { return ViewKind(s) == 2 || ViewKind(s) == 3; }
uint32_t RenderMode(const TmqHcMapState* s) { return s->renderer ? (s->renderer->renderMode & 3u) : 0u; }

// Class bits of 0 match nothing, so requests drawn with class 0 keep their plain size whatever the
// control word says.
bool Scaled(const TmqHcMapState* s, uint32_t classBits) {
  return (classBits & ((s->control >> kScaledClassShift) & 0x1Fu)) != 0;
}
// Both factors fall back to 1 when the display value is zero or negative, so a picture can't
// shrink to nothing. The item's own scale counts only while kFollowItemScale is set.
void Factors(const TmqHcMapState* s, float itemScale, float* sx, float* sy) {
  float x = 0, y = 0;
  tmq_hc_map_DisplayValues(&x, &y);
  *sx = x > 0 ? x : 1.0f;
  *sy = y > 0 ? y : 1.0f;
  if (s->control & kFollowItemScale) {
    *sx *= itemScale;
    *sy *= itemScale;
  }
}

// Turns an anchor point into the picture's left or top edge. With at 100 and size 33, codes -2,
// -1, 0, 1 and 2 give 67, 84, 100, 116 and 133; the half is an integer division.
int32_t Anchor(int32_t at, int32_t size, int code) {
  switch (code) {
    case -2: return at - size;
    case -1: return at - size / 2;
    case 1: return at + size / 2;
    case 2: return at + size;
    default: return at;
  }
}
int32_t AnchorScaled(int32_t at, int32_t size, float f, int code) {
  switch (code) {
    // Centres the picture, still at its own size, in a scaled box that ends at the anchor. With at
    // 100, size 40 and f 1.5 the box spans 40 to 100 and the picture starts at 50.
    case -2: return static_cast<int32_t>(at - (f + 1.0f) * size * 0.5f);
    case -1: return at - size / 2;
    case 1: return at + size / 2;
    // The mirror case: the scaled box begins at the anchor. With the same numbers it spans 100 to
    // 160 and the picture starts at 110.
    case 2: return static_cast<int32_t>((f - 1.0f) * size * 0.5f + at);
    default: return at;
  }
}

// The picture service's answer for a request: mode 1 prepares the pixels, 0
// measures only; -1 when there is no service or no picture of a drawable kind.
int AskPicture(const TmqHcMapDrawRequest* q, int mode, TmqHcMapPictureInfo* info) {
  if (!g_pictures || !q || !info) return -1;
  *info = TmqHcMapPictureInfo{};
  // The answer was cleared before the call, so a service that reports success without setting
  // resultKind is still turned down here.
  if (g_pictures(q, mode, info) != 0 || (info->resultKind != 1 && info->resultKind != 2)) return -1;
  return 0;
}

}  // namespace

void tmq_hc_map_SetPictureService(TmqHcMapPictureFn service) { g_pictures = service; }

// The request and both anchors are cleared before the kind is looked at, so an unsupported kind
// returns -1 with zeroed outputs. Null arguments return -1 with nothing written. Anchors stay 0
// (the item's point is the top left corner) unless a case sets them to -1 to centre the picture.
int tmq_hc_map_SymbolRequest(const TmqHcMapState* s, const TmqHcMapSymbolItem* item, TmqHcMapDrawRequest* q, int* h,
                             int* v) {
  if (!s || !item || !q || !h || !v) return -1;
  *q = TmqHcMapDrawRequest{};
  *h = *v = 0;
  // For flags 0x590 the sub-kind is 2 and the item kind 22.
  const uint32_t subKind = (item->flags >> 3) & 7u;
  const bool day = Day(s);
  switch (tmq_hc_map_ItemKind(item)) {
    case 12:
      q->kind = 1;
      q->value = item->mainValue;
      q->form = day ? 2 : 3;
      return 0;
    case 11:
      q->kind = 2;
      q->value = item->mainValue;
      q->form = day || !(s->flags & kNightIcons) ? 1 : 3;
      // This kind only tells zero from non-zero; kind 22 below passes the sub-kind through.
      q->subKind = subKind != 0 ? 1 : 0;
      return 0;
    case 9:
      if (item->mainValue < 0) return -1;
      q->kind = 7;
      q->value = item->mainValue;
      q->form = day ? 1 : 0;
      return 0;
    case 17:
      q->kind = 8;
      q->value = item->secondValue;
      *h = *v = -1;
      return 0;
    case 20:
    case 21: {
      q->kind = 11;
      q->value = item->pictureId;
      q->form = day ? 1 : 0;
      // A missing route mode callback counts as no route. The result matters for kind 20 only, as
      // kind 21 takes variant 2 either way.
      const bool noRoute = !s->neighbours.routeMode || s->neighbours.routeMode() == 0;
      q->variant = tmq_hc_map_ItemKind(item) == 21 ? 2 : (noRoute ? 1 : 0);
      return 0;
    }
    case 22: {
      q->kind = 12;
      q->variant = (item->flags >> 31) & 1u;
      q->value = item->pictureId;
      // Forms 2 and 3 need both a 3-D view kind and render mode 0; every other combination takes
      // the flat pair 0 and 1.
      if (RenderMode(s) != 0 || !ThreeD(s))
        q->form = day ? 0 : 1;
      else
        q->form = day ? 2 : 3;
      q->subKind = RenderMode(s) != 0 ? 1 : static_cast<uint8_t>(subKind);
      // The 2-D and 3-D levels sit in separate five-bit fields of mode2, so the view kind picks
      // the field and the level stays within 0 to 31.
      q->level = static_cast<int32_t>(ThreeD(s) ? (s->mode2 >> kMode2Level3dShift) & 0x1Fu
                                                : (s->mode2 >> kMode2Level2dShift) & 0x1Fu);
      *h = *v = -1;
      return 0;
    }
    case 23:
      q->kind = 13;
      q->value = item->mainValue;
      q->form = day ? 1 : 0;
      return 0;
    case 24:
      q->kind = 14;
      q->value = item->mainValue;
      q->level = item->value;
      q->form = day ? 1 : 0;
      return 0;
    default:
      return -1;
  }
}

int tmq_hc_map_PreparePicture(const TmqHcMapDrawRequest* q, TmqHcMapPictureInfo* info) {
  return AskPicture(q, 1, info);
}

int tmq_hc_map_MeasurePicture(const TmqHcMapDrawRequest* q, TmqHcMapPictureInfo* info) {
  return AskPicture(q, 0, info);
}

// x and y go in as the anchor point and come out as the picture's top left corner. Pass copies if
// the anchor is needed afterwards, as DrawItemRequest does with its by-value parameters.
void tmq_hc_map_AnchorPicture(const TmqHcMapState* s, uint32_t classBits, int32_t* x, int32_t* y,
                              const TmqHcMapPictureInfo* info, int h, int v, float itemScale, int32_t rect[4]) {
  if (!s || !x || !y || !info) return;
  const int32_t w = info->width, ht = info->height;
  int32_t dw = w, dh = ht;
  if (!Scaled(s, classBits)) {
    *x = Anchor(*x, w, h);
    *y = Anchor(*y, ht, v);
  } else {
    float sx = 1, sy = 1;
    Factors(s, itemScale, &sx, &sy);
    // Adding 0.5 rounds to the nearest pixel: 33 wide at 1.5 is 49.5 and becomes 50.
    dw = static_cast<int32_t>(w * sx + 0.5f);
    dh = static_cast<int32_t>(ht * sy + 0.5f);
    *x = AnchorScaled(*x, w, sx, h);
    *y = AnchorScaled(*y, ht, sy, v);
  }
  if (rect) {
    rect[0] = *x;
    rect[1] = *y;
    // Right and bottom are inclusive: a 40 pixel picture at x 60 ends at 99.
    rect[2] = *x + dw - 1;
    rect[3] = *y + dh - 1;
  }
}

int tmq_hc_map_BlitPicture(int32_t x, int32_t y, const TmqHcMapPictureInfo* info, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !info || !info->pixels) return -1;
  // A bitmap (result kind 2) passes with any blit kind; result kind 1 must name one of the three
  // known blit kinds.
  if (info->resultKind != 2 && info->blitKind != 1 && info->blitKind != 2 && info->blitKind != 9) return -1;
  // The software path draws every blit kind with the picture's own pixels (and
  // alpha, for image types that carry it).
  const int rc = tmq_tile_DrawIcon(s->renderer, x, y, info->width, info->height, 0, 0, info->stride, info->height,
                                   info->imageType, 0, info->pixels, window);
  // Turns the icon blit's 0 for success into the callbacks' 1 for drawn; callers must compare with
  // 1, not 0.
  return rc == 0 ? 1 : -1;
}

// When no picture can be prepared this returns before rect is written, so rect is meaningful only
// once the picture has been placed.
int tmq_hc_map_DrawItemRequest(TmqHcMapState* s, uint32_t classBits, int32_t x, int32_t y, int h, int v, float scale,
                               const TmqHcMapDrawRequest* q, int32_t rect[4], int window) {
  TmqHcMapPictureInfo info{};
  if (!s || tmq_hc_map_PreparePicture(q, &info) != 0) return -1;
  tmq_hc_map_AnchorPicture(s, classBits, &x, &y, &info, h, v, scale, rect);
  return tmq_hc_map_BlitPicture(x, y, &info, window);
}

int tmq_hc_map_DrawMapSymbol(TmqHcMapSymbolItem* item) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !item) return -1;
  TmqHcMapDrawRequest q{};
  int h = 0, v = 0;
  if (tmq_hc_map_SymbolRequest(s, item, &q, &h, &v) != 0) return -1;
  const uint32_t kind = tmq_hc_map_ItemKind(item);
  int32_t rect[4];
  // A negative window asks for the size alone: the measurements and the service's value are
  // written back into the item, nothing is drawn, and 1 is returned.
  if ((kind == 20 || kind == 21) && item->window < 0) {
    TmqHcMapPictureInfo info{};
    if (tmq_hc_map_MeasurePicture(&q, &info) != 0) return -1;
    item->measuredWidth = info.width;
    item->measuredHeight = info.height;
    item->value = info.value;
    return 1;
  }
  if (kind == 9) {
    // A picture strip repeated across the item rectangle, within the window's clip.
    if (!s->renderer || tmq_tile_CheckWindow(s->renderer, item->window) != 0) return -1;
    TmqMapWindowInfo wi{};
    if (tmq_tile_GetWindowInfo(s->renderer, item->window, &wi) != 0) return -1;
    const int32_t left = std::max<int32_t>(item->x, 0), top = std::max<int32_t>(item->y, 0);
    const int32_t right = std::min<int32_t>(item->x + item->width, wi.width);
    const int32_t bottom = std::min<int32_t>(item->y + item->height, wi.height);
    // The clipped rectangle only decides whether any part of the strip is visible; the loop below
    // runs on the item's own coordinates.
    if (left >= right || top >= bottom) return -1;
    TmqHcMapPictureInfo info{};
    // The width check also protects the loop, which advances by the picture's width and would
    // never reach the right edge with a step of 0.
    if (tmq_hc_map_PreparePicture(&q, &info) != 0 || info.width <= 0) return -1;
    // Starting at the item's own left edge keeps the pattern fixed to the item when that edge lies
    // outside the window. An item at 10, 100 wide, with a 40 pixel picture draws at 10, 50 and 90.
    for (int32_t x = item->x; x < item->x + item->width; x += info.width)
      if (tmq_hc_map_BlitPicture(x, item->y, &info, item->window) != 1) return -1;
    return 1;
  }
  // Kind 22 is the only one drawn with a class bit, so the only one here that can follow the
  // display factors and its item scale.
  if (kind == 22) return tmq_hc_map_DrawItemRequest(s, 16, item->x, item->y, h, v, item->scale, &q, rect, item->window);
  return tmq_hc_map_DrawItemRequest(s, 0, item->x, item->y, h, v, 1.0f, &q, rect, item->window);
}

int tmq_hc_map_DrawIconRequest(int32_t x, int32_t y, int32_t value, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return -1;
  TmqHcMapDrawRequest q{};
  q.kind = 2;
  q.value = value;
  // These form numbers differ from those SymbolRequest uses for the same request kind 2 (1 and 3),
  // so the two aren't interchangeable.
  q.form = !Day(s) && (s->flags & kNightIcons) ? 2 : 0;
  int32_t rect[4];
  return tmq_hc_map_DrawItemRequest(s, 0, x, y, 0, 0, 1.0f, &q, rect, window);
}

int tmq_hc_map_DrawTextRequest(int32_t x, int32_t y, int32_t value, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return -1;
  TmqHcMapDrawRequest q{};
  q.kind = 4;
  q.value = value;
  q.form = Day(s) ? 0 : 1;
  int32_t rect[4];
  return tmq_hc_map_DrawItemRequest(s, 0, x, y, 0, 0, 1.0f, &q, rect, window);
}

int tmq_hc_map_CallIconFilter(int32_t x, int32_t y, intptr_t a, intptr_t b, int32_t c) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  using Filter = int (*)(const uint32_t* point, intptr_t a, intptr_t b, int16_t c);
  auto filter = s ? reinterpret_cast<Filter>(tmq_hc_map_HostSlot(s, kMapSlotIconFilter)) : nullptr;
  if (!filter) return -1;
  // x goes in the low 16 bits and y in the high ones. Masking x keeps the sign bits of a negative
  // value out of y: x -1 and y 2 pack to 0x0002FFFF.
  const uint32_t packed = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
  return filter(&packed, a, b, static_cast<int16_t>(c)) == 1 ? 1 : -1;
}

int tmq_hc_map_CallOverlayHook(int32_t x, int32_t y, int32_t width, int32_t height, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  using Hook = int (*)(const int16_t* rect, TmqHcMapViewBlock* view, const int16_t* touched, int32_t window);
  auto hook = s ? reinterpret_cast<Hook>(tmq_hc_map_HostSlot(s, kMapSlotOverlayHook)) : nullptr;
  if (!hook) return -1;
  const int16_t rect[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
                           static_cast<int16_t>(y + height - 1)};
  const int16_t touched[2] = {s->lastTouchX, s->lastTouchY};
  // Only -1 in both coordinates means no touch, which the hook sees as a null pointer.
  const bool none = s->lastTouchX == -1 && s->lastTouchY == -1;
  int32_t code = window;
  if (s->renderer) {
    // The linked window is tested first, so a window that is both linked and main is reported as
    // linked.
    if (window == s->renderer->linkedWindow)
      code = kWindowLinked;
    else if (window == s->renderer->thirdWindow)
      code = kWindowThird;
    else if (window == s->renderer->mainWindow)
      code = kWindowMain;
  }
  const int r = hook(rect, &s->view, none ? nullptr : touched, code);
  // The touch is used up whatever the hook answers, so it reaches one call only. Without a hook
  // the function has already returned and the touch is kept.
  s->lastTouchX = s->lastTouchY = -1;
  return r == 1 ? 1 : -1;
}

intptr_t tmq_hc_map_NoDrawHook(intptr_t first, ...) { return first; }

// Walks the points once, collecting converted points in run and handing them on when the line
// leaves the rectangle for good, a gap follows or the input ends. A segment with both ends outside
// can still cross: for a rectangle of 0 to 100, (-50, 50) to (150, 50) yields (0, 50) at the first
// point and (100, 50) at the second.
int32_t tmq_hc_map_PolylineRuns(const int32_t rect0[4], const int32_t* pts, int32_t stride, int32_t count,
                                int32_t gapMetres, TmqHcMapConvertFn convert, TmqHcMapRunFn emit, void* host) {
  if (!rect0 || !pts || !convert || count <= 0) return 0;
  if (stride < 2) stride = 2;
  // Map rectangles of windows come north edge first; take the corners either way.
  const int32_t rect[4] = {std::min(rect0[0], rect0[2]), std::min(rect0[1], rect0[3]), std::max(rect0[0], rect0[2]),
                           std::max(rect0[1], rect0[3])};
  // The index is widened before multiplying so that a long list with a large stride can't overflow
  // 32 bits.
  auto at = [&](int32_t i) { return pts + static_cast<size_t>(i) * stride; };
  auto inside = [&](const int32_t* p) {
    return p[0] >= rect[0] && p[0] <= rect[2] && p[1] >= rect[1] && p[1] <= rect[3];
  };
  auto clip = [&](const int32_t* a, const int32_t* b, double* out) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = b[0];
    out[3] = b[1];
    return tmq_geo_ClipSegmentToRectD(&out[0], &out[1], &out[2], &out[3], rect[0], rect[1], rect[2], rect[3]) != 0;
  };
  std::vector<int32_t> run;
  int32_t runs = 0;
  auto end = [&]() {
    // Four values are two points; a lone point is dropped and not counted. A null emit still
    // counts runs, and the points are valid only during the call because the buffer is reused.
    if (run.size() >= 4) {
      if (emit) emit(host, run.data(), static_cast<int32_t>(run.size() / 2));
      ++runs;
    }
    run.clear();
  };
  // True while the segment leading to the next point is still to be followed, so that an outside
  // point adds the place where the line leaves the rectangle.
  bool taken = false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* p = at(i);
    bool have = false;
    int32_t tx = 0, ty = 0;
    if (inside(p)) {
      tx = p[0];
      ty = p[1];
      have = true;
      taken = true;
    } else if (taken) {
      double c[4];
      if (clip(at(i - 1), p, c)) {
        tx = static_cast<int32_t>(c[2]);
        ty = static_cast<int32_t>(c[3]);
        have = true;
      }
      taken = false;
    } else {
      // The last point has no following segment, and reading at(i + 1) would run past the input.
      if (i == count - 1) {
        end();
        break;
      }
      const int32_t* q = at(i + 1);
      double c[4];
      const bool nextInside = inside(q);
      if (clip(p, q, c)) {
        tx = static_cast<int32_t>(c[0]);
        ty = static_cast<int32_t>(c[1]);
        have = true;
        // If the next point is outside too, the segment crosses the whole rectangle, and the next
        // pass must add its exit point.
        taken = !nextInside;
      } else {
        end();
        taken = false;
        continue;
      }
    }
    if (have) {
      int32_t sx = 0, sy = 0;
      // A point that fails to convert is left out without ending the run, so its neighbours are
      // joined directly.
      if (convert(host, tx, ty, &sx, &sy) == 0) {
        run.push_back(sx);
        run.push_back(sy);
      }
      const bool last = i == count - 1;
      // Measured from the point just taken, which may be a clipped one, to the next input point. A
      // gapMetres of 0 or less turns the test off.
      const bool gap = !last && gapMetres > 0 &&
                       tmq_geo_MapDistance(tx, ty, at(i + 1)[0], at(i + 1)[1]) > static_cast<double>(gapMetres);
      if (last || gap) {
        end();
        // Without this, an outside point after the gap would add an exit point on the very segment
        // the gap removed.
        taken = false;
      }
    }
  }
  // Needed when the last point lies outside and its clip fails, since the loop then ends with the
  // run still open. After a normal end the buffer is empty and this does nothing.
  end();
  return runs;
}

namespace {

// Carries the window and pen through the void host pointer of the two callbacks; it lives on the
// caller's stack for the length of one PolylineRuns call.
struct RunDraw {
  TmqTileRenderer* renderer;
  int window;
  uint32_t inner, outer;
  int32_t width, border;
};
int ConvertInWindow(void* host, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  auto* d = static_cast<RunDraw*>(host);
  return tmq_hc_map_ConvertPoint(x, y, sx, sy, d->window) == 0 ? 0 : -1;
}
void DrawRun(void* host, const int32_t* points, int32_t count) {
  auto* d = static_cast<RunDraw*>(host);
  // The border is added on both sides: width 6 with border 2 gives an outer width of 10.
  tmq_tile_DrawScreenPolyline(d->renderer, points, count, d->inner, d->outer, d->width, d->width + 2 * d->border,
                              d->window);
}

}  // namespace

int tmq_hc_map_DrawMapPolylineRuns(const int32_t rect[4], const int32_t* points, int32_t stride, int32_t count,
                                   uint32_t inner, uint32_t outer, int32_t innerWidth, int32_t halfBorder, int window,
                                   int32_t gapMetres) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !points) return -1;
  RunDraw d{s->renderer, window, inner, outer, innerWidth, halfBorder};
  tmq_hc_map_PolylineRuns(rect ? rect : s->widenedRect, points, stride, count, gapMetres, ConvertInWindow, DrawRun,
                          &d);
  return 0;
}

namespace {
void RedrawTimerProc(TmqWnd window, uint32_t, uintptr_t, uint32_t) { tmq_hc_map_OnRedrawTimer(window); }
// The core's window message base (0x515644 when not set).
uint32_t MessageBase(const TmqCore* core) {
  const uint32_t base = core->state ? core->state->messageBase : 0;
  return base != 0 ? base : 0x515644u;
}
}  // namespace

uintptr_t tmq_hc_map_StartRedrawTimer(uintptr_t id, uint32_t intervalMs) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  // With a map state whose gate bit is clear, only the animation timer may start. Without a state
  // the gate isn't checked and the global core is used.
  if (s && !(s->redraw & kRedrawTimerGate) && id != kRedrawTimerAnimation) return 0;
  TmqCore* core = s ? s->core : tmq_hc_GetCore();
  if (!core || !core->portApi.setTimer) return 0;
  return core->portApi.setTimer(core->mainWindow, id, intervalMs, RedrawTimerProc);
}

int tmq_hc_map_StopRedrawTimer(uintptr_t timer, uintptr_t id) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqCore* core = s ? s->core : tmq_hc_GetCore();
  if (!core || !core->portApi.killTimer) return -1;
  return core->portApi.killTimer(core->mainWindow, timer, id);
}

int tmq_hc_map_OnRedrawTimer(TmqWnd window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqCore* core = s ? s->core : tmq_hc_GetCore();
  if (!core || window != core->mainWindow) return -1;
  // The timer only posts a message and draws nothing itself. With the default base the message is
  // 0x515647; its first parameter is 0 here and 1 from OnQueryDone.
  if (core->portApi.postMessage) core->portApi.postMessage(window, MessageBase(core) + kRedrawMessage, 0, 0);
  return 0;
}

int tmq_hc_map_OnQueryDone(int code) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqCore* core = s ? s->core : tmq_hc_GetCore();
  // Only codes 0 and 5 ask for a redraw; other codes are ignored, and the answer is 0 either way.
  if ((code == 0 || code == 5) && core && core->portApi.postMessage)
    core->portApi.postMessage(core->mainWindow, MessageBase(core) + kRedrawMessage, 1, 0);
  return 0;
}
