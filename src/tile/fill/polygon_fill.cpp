// Even-odd scan-line polygon fill with an edge table and an active edge list, and
// the polygon's outline through the window's pen and the polyline stroker.
#include "tile/fill/polygon_fill.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "tile/fill/fill_spans.h"
#include "tile/raster/stroke_writers.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/clip.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"

namespace {

bool EdgeMode(const TmqTileRenderer& r) { return (r.display.mapFlags & kFillEdgeModeBit) != 0; }

// Every point within xmin..xmax and ymin..ymax, bounds included.
bool RingWithin(const TmqMapPoint* pts, int32_t n, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  bool within = true;
  for (int32_t i = 0; i < n; ++i) {
    within &= pts[i].x >= xmin && pts[i].x <= xmax && pts[i].y >= ymin && pts[i].y <= ymax;
  }
  return within;
}

bool HasPattern(const TmqFillWorkArea& a) {
  return a.patternImage != nullptr && a.patternWidth > 0 && a.patternHeight > 0;
}

uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu); }

// Where the work area of a call comes from, and how it is given back.
class WorkAreaLease {
 public:
  WorkAreaLease(TmqTileRenderer* r, TmqMapWindow* w) : r_(r) {
    if (w->fillWorkArea != nullptr) {
      area_ = w->fillWorkArea;
      return;
    }
    if (r->fillWorkArea != nullptr) {
      area_ = r->fillWorkArea;
    } else {
      void* block = r->hooks.allocate != nullptr ? r->hooks.allocate(r->hooks.host, sizeof(TmqFillWorkArea))
                                                 : std::malloc(sizeof(TmqFillWorkArea));
      if (block == nullptr) return;
      area_ = new (block) TmqFillWorkArea;
      allocated_ = true;
    }
    // A shared or allocated area is used under the renderer's lock.
    locked_ = r->hooks.lock != nullptr && r->hooks.lockHandle != nullptr;
    if (locked_) r->hooks.lock(r->hooks.lockHandle);
  }
  ~WorkAreaLease() {
    if (locked_ && r_->hooks.unlock != nullptr) r_->hooks.unlock(r_->hooks.lockHandle);
    if (!allocated_) return;
    if (r_->hooks.release != nullptr) {
      r_->hooks.release(r_->hooks.host, area_);
    } else {
      std::free(area_);
    }
  }
  WorkAreaLease(const WorkAreaLease&) = delete;
  WorkAreaLease& operator=(const WorkAreaLease&) = delete;
  TmqFillWorkArea* get() const { return area_; }

 private:
  TmqTileRenderer* r_;
  TmqFillWorkArea* area_ = nullptr;
  bool allocated_ = false;
  bool locked_ = false;
};

// Strokes the points with the window's pen through the stroker of its depth.
void StrokePoints(TmqTileRenderer* r, const int32_t* xy, int32_t count, int window) {
  TmqTileView view;
  view.windowIndex = window;
  switch (r->windows[window].PixelType()) {
    case 2:
      tmq_tile_StrokePolyline16(r, &view, xy, count, 0, 0, window, 0);
      break;
    case 3:
      tmq_tile_StrokePolyline24(r, &view, xy, count, 0, 0, window, 0);
      break;
    case 4:
      tmq_tile_StrokePolyline32(r, &view, xy, count, 0, 0, window, 0);
      break;
    default:
      break;
  }
}

// The pen and drawing state the outline changes, restored when it is done.
struct PenState {
  int16_t kind, borderIndex, fillIndex, borderWidth, width;
  uint32_t borderColour, fillColour;
  int16_t blendSource, blendFactorA, blendFactorB, translucency;
  uint32_t modeBits;

  static PenState Save(const TmqTileRenderer& r, const TmqMapWindow& w) {
    return {w.penKind,      w.penBorderIndex,  w.penFillIndex,  w.penBorderWidth,
            w.penWidth,     w.penBorderColour, w.penFillColour, w.blendSource,
            w.blendFactorA, w.blendFactorB,    w.translucency,  r.display.mapFlags & (7u << 16)};
  }
  void Restore(TmqTileRenderer& r, TmqMapWindow& w) const {
    w.penKind = kind;
    w.penBorderIndex = borderIndex;
    w.penFillIndex = fillIndex;
    w.penBorderWidth = borderWidth;
    w.penWidth = width;
    w.penBorderColour = borderColour;
    w.penFillColour = fillColour;
    w.blendSource = blendSource;
    w.blendFactorA = blendFactorA;
    w.blendFactorB = blendFactorB;
    w.translucency = translucency;
    r.display.mapFlags = (r.display.mapFlags & ~(7u << 16)) | modeBits;
  }
};

void DrawOutline(TmqTileRenderer* r, const TmqMapPoint* pts, int32_t n, int32_t width, uint32_t outline, uint32_t fill,
                 const TmqFillSeamLines* seams, bool edge_mode, int window) {
  TmqMapWindow& w = r->windows[window];
  const PenState saved = PenState::Save(*r, w);
  if (edge_mode) {
    // Plain one-pixel lines: no translucent pass, draw-mode bits 1.
    w.blendSource = 0;
    w.translucency = 0;
    r->display.mapFlags = (r->display.mapFlags & ~(7u << 16)) | (1u << 16);
  } else {
    r->display.mapFlags &= ~(7u << 16);
  }
  const uint32_t line = outline | 0xFF000000u;
  if (seams != nullptr) {
    for (int32_t k = 0; k + 1 < n; ++k) {
      const TmqMapPoint a = pts[k], b = pts[k + 1];
      const bool seam = (a.x == b.x && (a.x == seams->xa || a.x == seams->xb)) ||
                        (a.y == b.y && (a.y == seams->ya || a.y == seams->yb));
      const uint32_t c = seam ? (fill | 0xFF000000u) : line;
      tmq_tile_SetPen(r, c, seam ? 1 : width, 0, 0, c, window);
      const int32_t xy[4] = {a.x, a.y, b.x, b.y};
      StrokePoints(r, xy, 2, window);
    }
  } else {
    tmq_tile_SetPen(r, line, width, 0, 0, line, window);
    StrokePoints(r, reinterpret_cast<const int32_t*>(pts), n, window);
  }
  saved.Restore(*r, w);
}

}  // namespace

// The table is sorted by top row, then x; edges with equal keys lie in the
// reverse of their order in the polygon (each one goes before those already
// there). A few edges are inserted one by one; more are sorted in place in their
// storage, each tagged with the slot it was made in, and then linked, which keeps
// large polygons from the quadratic cost of insertion.
constexpr int32_t kInsertedEdges = 32;

void tmq_tile_BuildEdgeTable(const TmqMapPoint* polygon, int32_t count, TmqFillEdge* storage, int32_t xOffset,
                             int32_t yOffset, TmqFillWorkArea* work) {
  work->edgeTable = nullptr;
  int32_t length = 0;
  TmqFillEdge* e = storage;
  for (int32_t i = 0; i < count; ++i) {
    const TmqMapPoint p = polygon[i == 0 ? count - 1 : i - 1], q = polygon[i];
    if (p.y == q.y) continue;  // horizontal (or both points equal)
    const bool p_top = p.y < q.y;
    const int32_t xt = (p_top ? p.x : q.x) + xOffset, yt = (p_top ? p.y : q.y) + yOffset;
    const int32_t xb = (p_top ? q.x : p.x) + xOffset, yb = (p_top ? q.y : p.y) + yOffset;
    const int32_t dx = xb - xt, dy = yb - yt;
    const int32_t adx = std::abs(dx);
    e->sign = dx < 1 ? -1 : 1;
    e->error = dx < 0 ? 1 - dy : 0;
    e->x = xt;
    e->topRow = yt;
    e->dy = dy;
    e->rowsLeft = dy;
    if (dy < adx) {
      e->wholeStep = e->sign * (adx / dy);
      e->increment = adx % dy;
    } else {
      e->wholeStep = 0;
      e->increment = adx;
    }
    e->next = e;  // the slot it was made in, until it is linked
    ++length;
    ++e;
  }
  if (length <= kInsertedEdges) {
    // Keys ordered as (top row, x) are, with the sign bits flipped, ordered as numbers.
    uint64_t key[kInsertedEdges];
    int32_t order[kInsertedEdges];
    for (int32_t i = 0; i < length; ++i) {
      const uint64_t k = static_cast<uint64_t>(static_cast<uint32_t>(storage[i].topRow) ^ 0x80000000u) << 32 |
                         (static_cast<uint32_t>(storage[i].x) ^ 0x80000000u);
      int32_t j = i;
      for (; j > 0 && key[j - 1] >= k; --j) key[j] = key[j - 1], order[j] = order[j - 1];
      key[j] = k, order[j] = i;
    }
    for (int32_t i = 0; i < length; ++i)
      storage[order[i]].next = i + 1 < length ? &storage[order[i + 1]] : nullptr;
    work->edgeTable = length > 0 ? &storage[order[0]] : nullptr;
    return;
  }
  std::sort(storage, storage + length, [](const TmqFillEdge& a, const TmqFillEdge& b) {
    if (a.topRow != b.topRow) return a.topRow < b.topRow;
    if (a.x != b.x) return a.x < b.x;
    return a.next > b.next;
  });
  for (int32_t i = 0; i < length; ++i) storage[i].next = i + 1 < length ? &storage[i + 1] : nullptr;
  work->edgeTable = length > 0 ? storage : nullptr;
}

void tmq_tile_ActivateEdges(int32_t row, TmqFillWorkArea* work) {
  TmqFillEdge** after = &work->activeList;  // edges of one row enter in table order
  while (work->edgeTable != nullptr && work->edgeTable->topRow == row) {
    TmqFillEdge* e = work->edgeTable;
    work->edgeTable = e->next;
    TmqFillEdge** link = after;
    while (*link != nullptr && (*link)->x < e->x) link = &(*link)->next;
    e->next = *link;
    *link = e;
    after = &e->next;
  }
}

namespace {

// The spans of a row between pairs of active edges, written as the fill's
// settings (pattern, edge mode) have them.
class RowSpans {
 public:
  RowSpans(TmqTileRenderer* r, uint32_t fill, const TmqFillWorkArea* work, TmqMapWindow* w)
      : r_(r), fill_(fill), work_(work), w_(w), pattern_(HasPattern(*work)), edge_mode_(EdgeMode(*r)) {
    opaque565_ = !pattern_ && tmq_tile_OpaqueSpans565(w, fill, &opaque_);
  }

  // False when the row lies outside the clip: nothing of it is written.
  bool Begin(int32_t row) {
    if (row < w_->drawClip.top || row > w_->drawClip.bottom) return false;
    row_ = row;
    drawn_to_ = INT32_MIN;
    if (opaque565_) opaque_.Select(row);
    return true;
  }

  // Spans include both ends; where a pair starts on the column the previous pair
  // ended on (an edge walked twice, as along the cut that joins a hole to its
  // outer ring), that column is not written again, so translucent fills and
  // pattern pixels are not blended twice.
  void Pair(int32_t x0, int32_t x1) {
    if (!pattern_ && edge_mode_) --x1;
    if (x1 <= x0) return;
    if (x0 <= drawn_to_) x0 = drawn_to_ + 1;
    if (x0 > x1) return;
    drawn_to_ = x1;
    if (opaque565_) {
      opaque_.Fill(x0, x1);
    } else if (pattern_) {
      tmq_tile_FillScanSpanPattern(r_, x0, x1, row_, work_->patternWidth, work_->patternHeight, work_->patternKind,
                                   work_->patternImage, w_);
    } else {
      tmq_tile_FillScanSpan(r_, x0, x1, row_, fill_, w_);
    }
  }

 private:
  TmqTileRenderer* r_;
  uint32_t fill_;
  const TmqFillWorkArea* work_;
  TmqMapWindow* w_;
  bool pattern_, edge_mode_;
  int32_t row_ = 0, drawn_to_ = INT32_MIN;
  bool opaque565_ = false;
  TmqOpaqueSpans565 opaque_{};
};

// Steps an edge to the next row; false when it ends on this one.
bool StepEdge(TmqFillEdge* e) {
  if (e->rowsLeft == 1) return false;
  --e->rowsLeft;
  e->x += e->wholeStep;
  e->error += e->increment;
  if (e->error > 0) {
    e->x += e->sign;
    e->error -= e->dy;
  }
  return true;
}

// Steps the active edges to the next row, each seen first by `visit`; the
// finished ones leave the list. True when they are still in x order.
template <class Visit>
bool StepActiveEdges(TmqFillWorkArea* work, Visit visit) {
  TmqFillEdge** link = &work->activeList;
  bool sorted = true;
  int32_t previous = INT32_MIN;
  while (*link != nullptr) {
    TmqFillEdge* e = *link;
    visit(e);
    if (!StepEdge(e)) {
      *link = e->next;
      continue;
    }
    sorted &= e->x >= previous;
    previous = e->x;
    link = &e->next;
  }
  return sorted;
}

// Steps the active edges to the next row; true when they are still in x order.
bool AdvanceActiveEdges(TmqFillWorkArea* work) {
  return StepActiveEdges(work, [](const TmqFillEdge*) {});
}

// tmq_tile_FillScanLine and AdvanceActiveEdges in one walk of the active list:
// each pair's span from the edges' x on this row, each edge stepped once read.
bool ScanRow(RowSpans& spans, int32_t row, TmqFillWorkArea* work) {
  const bool draw = spans.Begin(row);
  bool second = false;
  int32_t x0 = 0;
  return StepActiveEdges(work, [&](const TmqFillEdge* e) {
    if (draw) {
      if (second) {
        spans.Pair(x0, e->x);
      } else {
        x0 = e->x;
      }
    }
    second = !second;
  });
}

}  // namespace

void tmq_tile_FillScanLine(TmqTileRenderer* renderer, int32_t row, uint32_t fillColour, TmqFillWorkArea* work,
                           TmqMapWindow* window) {
  RowSpans spans(renderer, fillColour, work, window);
  if (!spans.Begin(row)) return;
  for (const TmqFillEdge* a = work->activeList; a != nullptr && a->next != nullptr; a = a->next->next) {
    spans.Pair(a->x, a->next->x);
  }
}

void tmq_tile_AdvanceEdges(TmqFillWorkArea* work) { AdvanceActiveEdges(work); }

void tmq_tile_SortActiveEdges(TmqFillWorkArea* work) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (TmqFillEdge** link = &work->activeList; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      TmqFillEdge* a = *link;
      TmqFillEdge* b = a->next;
      if (b->x < a->x) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
    }
  }
}

void tmq_tile_ScanFillPolygon(TmqTileRenderer* renderer, const TmqMapPoint* polygon, int32_t count, uint32_t fillColour,
                              TmqFillWorkArea* work, TmqMapWindow* window) {
  tmq_tile_BuildEdgeTable(polygon, count, work->edges, 0, 0, work);
  work->activeList = nullptr;
  int32_t row = work->edgeTable != nullptr ? work->edgeTable->topRow : 0;
  RowSpans spans(renderer, fillColour, work, window);
  // Rows above the clip are still stepped so that each edge reaches them with its x.
  while ((work->edgeTable != nullptr || work->activeList != nullptr) && row <= window->drawClip.bottom) {
    tmq_tile_ActivateEdges(row, work);
    // A list still in order needs no sorting pass.
    if (!ScanRow(spans, row, work)) tmq_tile_SortActiveEdges(work);
    ++row;
  }
}

int tmq_tile_FillPolygon(TmqTileRenderer* renderer, const TmqMapPoint* points, int32_t count, int32_t outlineWidth,
                         uint32_t outlineColour, uint32_t fillColour, int32_t patternWidth, int32_t patternHeight,
                         int32_t patternKind, const uint8_t* patternImage, const TmqFillSeamLines* seams, int window) {
  if (renderer == nullptr) return -2;
  bool clip = count > 0;
  const int32_t n_in = clip ? count : -count;
  if (n_in < 3 || n_in > kFillMaxPoints || points == nullptr) return -7;
  if (tmq_tile_CheckWindow(renderer, window) != kRenderOk) return -8;
  TmqMapWindow* w = &renderer->windows[window];
  WorkAreaLease lease(renderer, w);
  TmqFillWorkArea* work = lease.get();
  if (work == nullptr) return -4;

  const uint32_t option_bits_at_entry = renderer->display.mapFlags & kFillEdgeModeBit;
  struct EdgeModeRestore {
    TmqTileRenderer* r;
    uint32_t bit;
    ~EdgeModeRestore() { r->display.mapFlags = (r->display.mapFlags & ~kFillEdgeModeBit) | bit; }
  } restore_edge_mode{renderer, option_bits_at_entry};

  if (patternWidth > 0 && patternImage != nullptr) renderer->display.mapFlags &= ~kFillEdgeModeBit;
  if (EdgeMode(*renderer) && outlineWidth == 0) {
    outlineWidth = 1;
    outlineColour = fillColour;
    if ((fillColour >> 24) < 255) renderer->display.mapFlags &= ~kFillEdgeModeBit;
  }
  if (patternImage == nullptr) patternWidth = patternHeight = 0;
  if (((w->flags >> kWindowSwapShift) & 3u) != 0 && patternKind != 0) fillColour = SwapRedBlue(fillColour);
  work->patternWidth = patternWidth;
  work->patternHeight = patternHeight;
  work->patternKind = patternKind;
  work->patternImage = patternImage;

  const TmqMapPoint* poly = points;
  int32_t n = n_in;
  // A closed ring wholly within the clip rectangle comes out of the clipper as
  // it went in: it is filled from the caller's points as they are.
  if (clip && points[n_in - 1].x == points[0].x && points[n_in - 1].y == points[0].y &&
      RingWithin(points, n_in, -1, -1, w->width, w->height)) {
    clip = false;
  }
  if (clip) {
    // The clipper takes and gives closed rings. Each of its four passes grows the
    // ring by at most half, so 4,097 points stay within the 32,768 of the work area.
    std::copy(points, points + n_in, work->points);
    if (points[n_in - 1].x != points[0].x || points[n_in - 1].y != points[0].y) work->points[n++] = points[0];
    n = tmq_geo_ClipPolygonToRect(-1, -1, w->width, w->height, work->clipScratch, 0, n, work->points, work->points);
    poly = work->points;
  }
  if (n <= 3) return 0;
  const bool pattern = HasPattern(*work);
  if ((fillColour >> 24) != 0 || pattern) {
    if (n > kFillMaxPoints) return -7;
    tmq_tile_ScanFillPolygon(renderer, poly, n, fillColour, work, w);
  }
  const bool edge_mode = EdgeMode(*renderer);
  if ((outlineColour >> 24) != 0 && (edge_mode || (outlineWidth > 0 && outlineColour != fillColour))) {
    // Pens wider than one pixel stamp the disc masks of the pen tables.
    if (renderer->pens.discMaxWidth > 0 || (outlineWidth <= 1 && seams == nullptr)) {
      DrawOutline(renderer, poly, n, outlineWidth, outlineColour, fillColour, seams, edge_mode, window);
    }
  }
  return 0;
}
