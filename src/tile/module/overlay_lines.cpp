// Overlay polylines, the runs a window shows, route item order and the label-request
// cache.
#include "tile/module/overlay_lines.h"

#include <cstdlib>
#include <vector>

#include "tile/render/windows.h"
#include "tile/view/pens.h"
#include "tile/draw/draw.h"
#include "util/clip.h"

namespace {

// Cuts polylines given in map units into the runs a map rectangle shows and hands each run to a
// callback, which turns it into window pixels and draws it. Lines already in pixels skip the
// cutting and go to the same polyline call. Functions that work on a window first pass one check
// that yields its view, and the drawing ones then set the pen before they draw. Route sorting and
// the label request stand apart from windows.
bool Inside(const TmqViewMapRect* r, const int32_t* p) {
  return p[0] >= r->minX && p[0] <= r->maxX && p[1] >= r->minY && p[1] <= r->maxY;
}

// Clips segment a-b to the rectangle: false when it misses it.
bool Clip(const TmqViewMapRect* r, const int32_t* a, const int32_t* b, int32_t* ca, int32_t* cb) {
  double x1 = a[0], y1 = a[1], x2 = b[0], y2 = b[1];
  if (!tmq_geo_ClipSegmentToRectD(&x1, &y1, &x2, &y2, r->minX, r->minY, r->maxX, r->maxY)) return false;
  // The casts drop the fraction toward zero: 10.7 becomes 10, -10.7 becomes -10. A miss returns
  // earlier and leaves ca and cb unwritten.
  ca[0] = static_cast<int32_t>(x1);
  ca[1] = static_cast<int32_t>(y1);
  cb[0] = static_cast<int32_t>(x2);
  cb[1] = static_cast<int32_t>(y2);
  return true;
}

// Collects the current run as x, y pairs. Flushing an empty run neither calls emit nor counts, so
// a flush may come before and after a run. A null emit still counts.
struct Runs {
  std::vector<int32_t> points;
  TmqOverlayRunFn emit;
  void* host;
  int32_t runs = 0;
  void add(const int32_t* p) {
    points.push_back(p[0]);
    points.push_back(p[1]);
  }
  void flush() {
    if (!points.empty() && emit) emit(host, points.data(), static_cast<int32_t>(points.size() / 2));
    if (!points.empty()) ++runs;
    points.clear();
  }
};

struct DrawHost {
  TmqTileRenderer* renderer;
  const TmqTileView* view;
  int window;
  int32_t* buffer;
  int result = 0;
};

void DrawRun(void* host, const int32_t* points, int32_t count) {
  auto* h = static_cast<DrawHost*>(host);
  if (count < 2) return;
  std::vector<int32_t> triples(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    tmq_tile_MapToScreen(h->view, points[2 * i], points[2 * i + 1], &x, &y);
    triples[3 * i] = x;
    triples[3 * i + 1] = y;
    triples[3 * i + 2] = 0;
    // Each run writes from the start of buffer, over the run before it. A run holds at most one
    // point per point of the list, so room for count pairs is enough.
    if (h->buffer) {
      h->buffer[2 * i] = x;
      h->buffer[2 * i + 1] = y;
    }
  }
  const int rc = tmq_tile_DrawPolyline3D(h->renderer, h->view, triples.data(), count, h->window, 0);
  if (rc != 0 && h->result == 0) h->result = rc;
}

int CheckSoftwareWindow(TmqTileRenderer* r, int window, const TmqTileView** view) {
  if (tmq_tile_CheckWindow(r, window) != 0) return -8;
  const TmqMapWindow& w = r->windows[window];
  if (!w.view) return -8;
  if (((w.flags >> kWindowRenderKindShift) & 3u) != 0) return -3;
  *view = w.view;
  return 0;
}

}  // namespace

int32_t tmq_tile_OverlayRuns(const TmqViewMapRect* rect, const int32_t* pts, int32_t count, int32_t dx, int32_t dy,
                             bool clip, bool allInside, TmqOverlayRunFn emit, void* host) {
  if (!rect || !pts || count <= 0) return 0;
  Runs runs{{}, emit, host};
  bool prevInside = false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* p = pts + 2 * i;
    const bool inside = allInside || Inside(rect, p);
    if (inside) {
      const size_t n = runs.points.size();
      // Nearness is measured from the last point taken, not the last one seen, so small steps add
      // up: with dx and dy 4 and equal y, x values 0, 3, 5, 9 keep 0, 5 and 9.
      const bool near = n > 0 && i != count - 1 && std::abs(p[0] - runs.points[n - 2]) < dx &&
                        std::abs(p[1] - runs.points[n - 1]) < dy;
      if (!near) runs.add(p);
      prevInside = true;
      continue;
    }
    // The leaving segment closes the run at b, its exit point. The pass then goes on, as the next
    // segment also starts at this outside point.
    if (i > 0 && prevInside) {
      int32_t a[2], b[2];
      if (clip && Clip(rect, p - 2, p, a, b))
        runs.add(b);
      else
        runs.add(p);
      runs.flush();
    }
    prevInside = false;
    if (i + 1 >= count) break;
    const int32_t* q = p + 2;
    int32_t a[2], b[2];
    // Just the entry point is added here; the next pass adds q itself. With x limits 0 to 100 and
    // clip, points at x -50, 50, 150 give one run 0, 50, 100.
    if (Inside(rect, q)) {
      runs.flush();
      if (clip && Clip(rect, p, q, a, b))
        runs.add(a);
      else
        runs.add(p);
    } else if (Clip(rect, p, q, a, b)) {
      runs.flush();
      if (clip) {
        runs.add(a);
        runs.add(b);
      } else {
        runs.add(p);
        runs.add(q);
      }
      runs.flush();
    }
  }
  runs.flush();
  return runs.runs;
}

int tmq_tile_DrawOverlayPolyline(TmqTileRenderer* r, const int32_t* points, int32_t* buffer, int32_t count,
                                 uint32_t colour, uint32_t outlineColour, int32_t width, int32_t outline,
                                 const void* texture, int32_t clip, int32_t mode, int window) {
  if (!r || !points || !buffer || count < 2) return -2;
  const TmqTileView* view = nullptr;
  const int rc = CheckSoftwareWindow(r, window, &view);
  if (rc != 0) return rc;
  if (texture) return -3;
  TmqMapWindow& w = r->windows[window];
  if (mode != 0) clip = 1;
  tmq_tile_SetPen(r, outlineColour, width, width + 2 * outline, 0, colour, window);
  // These window fields are borrowed for this line and put back after the last run. A return added
  // in between would leave the changed widths to later drawing.
  const int16_t savedBase = w.widthBase, savedStep = w.widthStep;
  w.widthBase = 5;
  w.widthStep = static_cast<int16_t>(r->scaleSteps3dCount - view->scaleStep);
  // Thinning distance in pixels, about a quarter of the full width: width 8 and outline 2 give 12
  // / 4 + 1 = 4, then scaled to map units per axis.
  const int32_t k = (width + 2 * outline) / 4 + 1;
  const int32_t dx = static_cast<int32_t>(k * view->unitsPerPixelXf);
  const int32_t dy = static_cast<int32_t>(k * view->unitsPerPixelYf);
  DrawHost host{r, view, window, buffer};
  tmq_tile_OverlayRuns(&view->mapRect, points, count, dx, dy, clip != 0, mode == 2, DrawRun, &host);
  w.widthBase = savedBase;
  w.widthStep = savedStep;
  return host.result == 0 ? 0 : host.result;
}

int tmq_tile_DrawScreenPolyline(TmqTileRenderer* r, const int32_t* points, int32_t count, uint32_t colour,
                                uint32_t outlineColour, int32_t width, int32_t outlineWidth, int window) {
  if (!r || !points) return -2;
  const TmqTileView* view = nullptr;
  const int rc = CheckSoftwareWindow(r, window, &view);
  if (rc != 0) return rc;
  if (count < 2) return 0;
  tmq_tile_SetPen(r, outlineColour, width, outlineWidth, 0, colour, window);
  std::vector<int32_t> triples(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    triples[3 * i] = points[2 * i];
    triples[3 * i + 1] = points[2 * i + 1];
    triples[3 * i + 2] = 0;
  }
  return tmq_tile_DrawPolyline3D(r, view, triples.data(), count, window, 0);
}

int tmq_tile_ClipSegmentToWindow(TmqTileRenderer* r, int32_t* a, int32_t* b, int window) {
  if (!r || !a || !b) return -2;
  const TmqTileView* view = nullptr;
  const int rc = CheckSoftwareWindow(r, window, &view);
  if (rc != 0) return rc;
  int32_t ca[2], cb[2];
  if (!Clip(&view->mapRect, a, b, ca, cb)) return 0;
  a[0] = ca[0];
  a[1] = ca[1];
  b[0] = cb[0];
  b[1] = cb[1];
  return 1;
}

void tmq_tile_SortRouteItems(TmqRouteItem* items, int32_t count) {
  if (!items) return;
  if (count > kMaxRouteItems) count = kMaxRouteItems;
  for (int32_t i = 1; i < count; ++i) {
    const TmqRouteItem item = items[i];
    int32_t j = i - 1;
    // The strict comparison keeps equal keys in order: keys 3, 5, 5 become 5, 5, 3 with the two
    // fives unswapped. Items past kMaxRouteItems stay where they are.
    while (j >= 0 && items[j].key < item.key) {
      items[j + 1] = items[j];
      --j;
    }
    items[j + 1] = item;
  }
}

int tmq_tile_UpdateLabelRequest(TmqTileRenderer* r, TmqLabelRequestCache* cache, int32_t c,
                                const TmqLabelRequest* q) {
  if (!r || !cache || !q) return -2;
  // With 0, 0, 100, 100 cached, a request for 10, 10, 90, 90 is covered and leaves the cache as it
  // is; one reaching 101 replaces the cached rectangle, even with a smaller one.
  const bool same = cache->valid && cache->c == c && cache->key == q->key && q->rect[0] >= cache->rect[0] &&
                    q->rect[1] >= cache->rect[1] && q->rect[2] <= cache->rect[2] && q->rect[3] <= cache->rect[3];
  if (same) {
    r->flagWord &= ~kRendererLabelRequest;
    return 0;
  }
  r->flagWord |= kRendererLabelRequest;
  cache->c = c;
  cache->key = q->key;
  for (int i = 0; i < 4; ++i) cache->rect[i] = q->rect[i];
  cache->valid = true;
  return 1;
}
