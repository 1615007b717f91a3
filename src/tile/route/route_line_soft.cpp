// The route line of software map windows straight from the route's links:
// each leg's first link cut at the leg's start, its last link at the leg's
// end, the links between drawn cell by cell of the view, and in the
// vehicle-centred mode the vehicle's leg started at the vehicle. Points are
// gathered into connected polylines of at most 1001 points and drawn with the
// route style's pen.
#include "tile/route/route_line_soft.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/routes.h"
#include "tile/draw/draw.h"
#include "tile/render/route_style.h"
#include "tile/render/windows.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

constexpr int kRouteLineKind = 5;
constexpr uint32_t kClassRouteFill = 20004;
constexpr uint32_t kDirectionMarkBits = 3u << 12;
constexpr uint32_t kVehicleCentred = 1;
// Display-mode word: the wide-line mode (bits 16-18) takes the route-line
// mode (bits 24-26) while the route is drawn.
constexpr int kWideLineShift = 16, kRouteLineShift = 24;
constexpr uint32_t kLineModeMask = 7u;

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Everything one drawing of the route line reads.
struct LinePass {
  TmqRouteDisplay* display;
  const TmqRouteHolderView* legs;
  const TmqShapeRoute* route;
  const int32_t* cells;
  int32_t cellCount;
  TmqMapRect visible;
  TmqRouteLineBuilder* builder;
  uint8_t* drawn;  // one mark per route link
  std::vector<TmqMapPoint> piece;
  std::vector<TmqMapPoint> cut;
};

bool Visible(const LinePass& p, const std::vector<TmqMapPoint>& line) {
  if (line.empty()) return false;
  TmqMapRect box{line[0].x, line[0].y, line[0].x, line[0].y};
  for (const TmqMapPoint& q : line) {
    box.xmin = std::min(box.xmin, q.x);
    box.ymin = std::min(box.ymin, q.y);
    box.xmax = std::max(box.xmax, q.x);
    box.ymax = std::max(box.ymax, q.y);
  }
  return tmq_geo_RectsOverlap(&box, &p.visible) != 0;
}

// A route link's points in travel order: its shape from the link-shape
// service, or the straight piece between its ends when that cannot be read.
void ReadLink(LinePass& p, const TmqShapeRouteLink& l, std::vector<TmqMapPoint>* out) {
  out->resize(kRouteLinePiecePoints);
  int32_t n = kRouteLinePiecePoints;
  int16_t h0 = 0, h1 = 0;
  const TmqLinkShapeFn shape = p.display->linkShape;
  if (shape != nullptr && shape(l.linkNumber, l.cellId, kShapeLayerKind, out->data(), &n, &h0, &h1) == 0 && n >= 2 &&
      n <= kRouteLinePiecePoints) {
    out->resize(static_cast<size_t>(n));
    if (l.reverse != 0) std::reverse(out->begin(), out->end());
    return;
  }
  *out = {l.start, l.end};
}

// The foot of p on the line and the index of the piece it lies on.
bool Foot(const std::vector<TmqMapPoint>& line, const TmqMapPoint& p, TmqMapPoint* foot, int32_t* piece) {
  const int32_t n = static_cast<int32_t>(line.size());
  if (n < 2 || tmq_geo_NearestOnPolyline(n, line.data(), &p, foot, piece) != 0 || *piece < 0 || *piece > n)
    return false;
  if (*piece >= n - 1) *piece = n - 2;
  return true;
}

// The line kept from the foot of `from` (null: its start) up to the foot of
// `to` (null: its end). Both cuts on one piece give the two feet, in the
// order they come along the line. false when a cut cannot be placed.
bool CutBetween(const std::vector<TmqMapPoint>& line, const TmqMapPoint* from, const TmqMapPoint* to,
                std::vector<TmqMapPoint>* out) {
  const int32_t n = static_cast<int32_t>(line.size());
  TmqMapPoint a = n > 0 ? line.front() : TmqMapPoint{}, b = n > 0 ? line.back() : TmqMapPoint{};
  int32_t ia = -1, ib = n - 1;
  if (from != nullptr && !Foot(line, *from, &a, &ia)) return false;
  if (to != nullptr && !Foot(line, *to, &b, &ib)) return false;
  out->clear();
  if (ia == ib) {
    const TmqMapPoint& s = line[static_cast<size_t>(ia)];
    const auto dist = [&](const TmqMapPoint& q) {
      return (int64_t{q.x} - s.x) * (int64_t{q.x} - s.x) + (int64_t{q.y} - s.y) * (int64_t{q.y} - s.y);
    };
    if (dist(a) > dist(b)) std::swap(a, b);
    *out = {a, b};
    return true;
  }
  if (ia > ib) {
    // The end's foot comes first along the line.
    std::swap(a, b);
    std::swap(ia, ib);
  }
  if (from != nullptr || ia >= 0) out->push_back(a);
  for (int32_t i = ia + 1; i <= ib; ++i)
    if (out->empty() || !Same(out->back(), line[static_cast<size_t>(i)])) out->push_back(line[static_cast<size_t>(i)]);
  if (!Same(out->back(), b)) out->push_back(b);
  return true;
}

// A leg's first or last link (or the vehicle's) cut at the given points and
// appended when it meets the view: 0, -1 when a cut cannot be placed or the
// piece overflows the builder.
int32_t DrawEndLink(LinePass& p, int32_t link, const TmqMapPoint* from, const TmqMapPoint* to) {
  p.drawn[link] = 1;
  ReadLink(p, p.route->links[link], &p.piece);
  if (!CutBetween(p.piece, from, to, &p.cut)) return -1;
  if (p.cut.size() < 2 || !Visible(p, p.cut)) return 0;
  return tmq_tile_RouteLineAppend(p.builder, p.cut.data(), static_cast<int32_t>(p.cut.size()), 0);
}

// The links of a leg between `first` and `last` (route link indices, both
// left out) that lie in listed cell `cell`, appended in travel order.
int32_t DrawCellLinks(LinePass& p, int32_t cell, int32_t first, int32_t last) {
  for (int32_t i = first + 1; i < last; ++i) {
    if (p.drawn[i] != 0 || tmq_tile_FindLinkInList(p.route->links[i].cellId, &cell, 1) == 0) continue;
    p.drawn[i] = 1;
    ReadLink(p, p.route->links[i], &p.piece);
    if (!Visible(p, p.piece)) continue;
    if (const int32_t rc = tmq_tile_RouteLineAppend(p.builder, p.piece.data(), static_cast<int32_t>(p.piece.size()), 0);
        rc != 0)
      return rc;
  }
  return 0;
}

// The route link the vehicle is matched to (travelled the route's way), -1
// when it is not on the route or stands at the route's start.
int32_t VehicleLink(const TmqRouteDisplay* d, const TmqRouteHolderView* legs, const TmqShapeRoute* route) {
  const TmqRouteVehicle& v = d->vehicle;
  if (!v.OnRoute()) return -1;
  const TmqRouteLegView& first = legs->segments[0];
  if (first.startX == v.x && first.startY == v.y) return -1;
  const bool along = (v.state & kVehicleDirectionBit) != 0;
  for (int32_t i = 0; i < route->linkCount; ++i) {
    const TmqShapeRouteLink& l = route->links[i];
    if (l.cellId == v.cellId && l.linkNumber == v.link && (l.reverse == 0) == along) return i;
  }
  return -1;
}

// One leg: its start part (the first link cut at the start, or the vehicle's
// link from the vehicle on), the links between cell by cell, its end part.
// Non-zero: a start or end part failed and the route ends there.
int32_t DrawLeg(LinePass& p, int32_t leg, int32_t first, int32_t count, int32_t vehicle) {
  const TmqRouteLegView& s = p.legs->segments[leg];
  const TmqMapPoint start{s.startX, s.startY}, end{s.endX, s.endY};
  const TmqMapPoint at{p.display->vehicle.x, p.display->vehicle.y};
  const int32_t last = first + count - 1;
  const int32_t from = vehicle >= 0 ? vehicle : first;
  if (const int32_t rc = DrawEndLink(p, from, vehicle >= 0 ? &at : &start, from == last ? &end : nullptr); rc != 0)
    return rc;
  for (int32_t c = 0; c < p.cellCount; ++c)
    if (DrawCellLinks(p, p.cells[c], from, last) != 0) break;
  if (from == last) return 0;
  return DrawEndLink(p, last, nullptr, &end);
}

}  // namespace

uint32_t tmq_tile_UseRouteLineMode(TmqTileRenderer* r) {
  const uint32_t saved = r->display.mapFlags;
  const uint32_t routeLine = (saved >> kRouteLineShift) & kLineModeMask;
  r->display.mapFlags = (saved & ~(kLineModeMask << kWideLineShift)) | (routeLine << kWideLineShift);
  return saved;
}

void tmq_tile_RestoreWideLineMode(TmqTileRenderer* r, uint32_t saved) {
  const uint32_t bits = kLineModeMask << kWideLineShift;
  r->display.mapFlags = (r->display.mapFlags & ~bits) | (saved & bits);
}

void TmqRouteLineBuilder::Reset(TmqTileRenderer* r, const TmqTileView* v, int w, int32_t mark) {
  renderer = r;
  view = v;
  window = w;
  markOption = mark;
  points.assign(kRouteLineBuilderCapacity, TmqMapPoint{});
  scratch.assign(3 * static_cast<size_t>(kRouteLineBuilderCapacity), 0);
  count = 0;
}

void tmq_tile_RouteLineFlush(TmqRouteLineBuilder* b) {
  if (b == nullptr) return;
  if (b->count >= 2 && b->renderer != nullptr && b->view != nullptr)
    tmq_tile_DrawRouteArrowPass(b->renderer, b->window, b->view, reinterpret_cast<const int32_t*>(b->points.data()),
                                b->count, 0, b->scratch.data(), b->markOption);
  b->count = 0;
}

int32_t tmq_tile_RouteLineAppend(TmqRouteLineBuilder* b, const TmqMapPoint* points, int32_t count, int reverse) {
  if (b == nullptr || b->points.size() < static_cast<size_t>(kRouteLineBuilderCapacity) ||
      b->scratch.size() < 3 * b->points.size())
    return -1;
  if (points == nullptr || count < 1) return 0;
  const auto at = [&](int32_t i) { return reverse != 0 ? points[count - 1 - i] : points[i]; };
  if (kRouteLineBuilderCapacity - b->count < count) tmq_tile_RouteLineFlush(b);
  int32_t i = 0;
  if (b->count > 0) {
    if (Same(b->points[static_cast<size_t>(b->count - 1)], at(0)))
      i = 1;
    else
      tmq_tile_RouteLineFlush(b);
  }
  for (; i < count; ++i) {
    if (b->count >= kRouteLineBuilderCapacity) return -1;
    b->points[static_cast<size_t>(b->count++)] = at(i);
  }
  return 0;
}

int32_t tmq_tile_DrawRouteLineSoft(TmqRouteDisplay* d, const TmqShapeRoute* route, const TmqTileView* view, int window,
                                   int32_t routeStyle) {
  if (d == nullptr || d->renderer == nullptr || view == nullptr) return -1;
  if (route == nullptr) route = tmq_hc_GetShapeRoute();
  const TmqRouteHolderView* legs = d->route != nullptr ? d->route : tmq_hc_GetHeldRoute();
  if (route == nullptr) return -1;
  if (legs == nullptr || legs->state == 0 || legs->segments == nullptr || legs->segmentCount < 1) return -1;
  if (route->segmentCount != legs->segmentCount || route->linkCount < 0 ||
      (route->linkCount > 0 && route->links == nullptr))
    return -1;
  int64_t total = 0;
  for (int32_t k = 0; k < legs->segmentCount; ++k) {
    const int32_t n = legs->segments[k].LinkCount();
    if (route->segmentLinkCounts != nullptr && route->segmentLinkCounts[k] != n) return -1;
    total += n;
  }
  // The legs name exactly the route's links.
  if (total != route->linkCount) return -1;
  if (legs->segments[0].LinkCount() < 1 || legs->segments[legs->segmentCount - 1].LinkCount() < 1) return -1;
  TmqTileRenderer* r = d->renderer;
  if (const int rc = tmq_tile_CheckWindow(r, window); rc != 0) return rc;

  std::unique_ptr<uint8_t[]> drawn(new (std::nothrow) uint8_t[static_cast<size_t>(total) + 1]());
  if (!drawn) return 3;
  int32_t cells[kRouteLineCellCapacity];
  int32_t cellCount = kRouteLineCellCapacity;
  if (const int rc = tmq_tile_ListViewCells(r, kCellKindRoads, view, cells, &cellCount); rc != 0) return rc;
  cellCount = std::clamp(cellCount, 0, kRouteLineCellCapacity);
  if (cellCount == 0) return 0;

  const TmqFillStyle* fill = r->style != nullptr ? tmq_tile_GetClassStyle(r->style, kClassRouteFill) : nullptr;
  const int32_t markOption = fill != nullptr && (d->drawingMode & kDirectionMarkBits) != 0 ? 0 : -1;
  const uint32_t savedFlags = tmq_tile_UseRouteLineMode(r);
  tmq_tile_GetRouteStyle(r, view, kRouteLineKind, static_cast<uint32_t>(routeStyle), window);

  TmqRouteLineBuilder builder;
  builder.Reset(r, view, window, markOption);
  LinePass p{d,         legs,
             route,     cells,
             cellCount, TmqMapRect{view->mapRect.minX, view->mapRect.minY, view->mapRect.maxX, view->mapRect.maxY},
             &builder,  drawn.get(),
             {},        {}};
  const int32_t vehicle = d->PassedMode() == kVehicleCentred ? VehicleLink(d, legs, route) : -1;
  int32_t first = 0;
  for (int32_t k = 0; k < legs->segmentCount; first += legs->segments[k].LinkCount(), ++k) {
    const int32_t n = legs->segments[k].LinkCount();
    if (legs->segments[k].Completed() || n < 1) continue;
    const bool here = vehicle >= first && vehicle < first + n;
    if (DrawLeg(p, k, first, n, here ? vehicle : -1) != 0) break;
  }
  tmq_tile_RouteLineFlush(&builder);
  tmq_tile_RestoreWideLineMode(r, savedFlags);
  return 0;
}
