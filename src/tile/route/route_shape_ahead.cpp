// The route ahead of the vehicle as one list of points: from the vehicle's
// place on the route, along the rest of its route link and the route links
// after it, up to a distance along the route.
#include <cmath>

#include "tile/route/route.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kUnlimited = -1;

int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

// Writes points into the caller's array as (x, y) pairs or as whole 12-byte
// points, up to its capacity.
class PointSink {
 public:
  PointSink(void* out, int32_t count) : out_(out), wide_(count < 0), capacity_(count < 0 ? -int64_t{count} : count) {}
  bool Full() const { return written_ >= capacity_; }
  int64_t Capacity() const { return capacity_; }
  void Put(const TmqShapePoint& p) {
    if (Full()) return;
    if (wide_) {
      static_cast<TmqShapePoint*>(out_)[written_] = p;
    } else {
      static_cast<TmqMapPoint*>(out_)[written_] = TmqMapPoint{p.x, p.y};
    }
    ++written_;
  }
  int32_t Written() const { return static_cast<int32_t>(written_); }

 private:
  void* out_;
  bool wide_;
  int64_t capacity_;
  int64_t written_ = 0;
};

int32_t ReadWithCuts(TmqRouteShapeReader* rd, int32_t s, TmqRouteCutRecord* cuts) {
  return tmq_tile_ReadShapeLink(rd, tmq_tile_ShapeRecordsOf(rd->shapes) + s, cuts, 1);
}

double Step(const TmqShapePoint& a, const TmqShapePoint& b) { return tmq_geo_MapDistance(a.x, a.y, b.x, b.y); }

// The metres of a route link's own segment cuts (each cut part once).
int64_t CutParts(const TmqRouteCutRecord* cuts, int16_t segment, int32_t routeLink) {
  if (cuts == nullptr || segment < 0) return 0;
  const TmqRouteCutRecord& c = cuts[segment];
  int64_t parts = 0;
  if ((c.flags & kCutStartValid) != 0 && c.startLink == routeLink) parts += c.startMetres;
  if ((c.flags & kCutEndValid) != 0 && c.endLink == routeLink) parts += c.endMetres;
  return parts;
}

// Walks shape links [first, end) from their second point on, writing points
// while the measured length stays below the budget (no budget when negative):
// true when the budget was reached or the sink filled.
bool WalkPartly(TmqRouteShapeReader* rd, TmqRouteCutRecord* cuts, int32_t first, int32_t end, double* measured,
                int64_t budget, PointSink* sink) {
  for (int32_t s = first; s < end; ++s) {
    const int32_t n = ReadWithCuts(rd, s, cuts);
    for (int32_t i = 1; i < n; ++i) {
      if (sink->Full()) return true;
      *measured += Step(rd->points[i - 1], rd->points[i]);
      sink->Put(rd->points[i]);
      if (budget >= 0 && Round(*measured) >= budget) return true;
    }
  }
  return sink->Full();
}

// Writes every point of shape links [first, end), the first point of each included.
void WalkWhole(TmqRouteShapeReader* rd, TmqRouteCutRecord* cuts, int32_t first, int32_t end, PointSink* sink) {
  for (int32_t s = first; s < end && !sink->Full(); ++s) {
    const int32_t n = ReadWithCuts(rd, s, cuts);
    for (int32_t i = 0; i < n && !sink->Full(); ++i) sink->Put(rd->points[i]);
  }
}

int64_t StoredLength(const TmqRouteHolderView* route, int32_t routeLink) {
  if (route->linkLengths == nullptr || routeLink < 0 || routeLink >= route->linkCount) return 0;
  return route->linkLengths[routeLink];
}

}  // namespace

int32_t tmq_tile_GetRouteShapeAhead(TmqRouteDisplay* d, int32_t radius, int32_t maxDistance, void* out, int32_t* count,
                                    void* area) {
  if (d == nullptr || d->shapes == nullptr || d->shapes->size == 0 || area == nullptr) return -10;
  if (d->route == nullptr || d->route->state != 1) return -1;
  if (count == nullptr || (out != nullptr && *count == 0)) return -2;
  if (out == nullptr) {
    *count = static_cast<int32_t>(d->shapes->pointCount);
    return 0;
  }
  PointSink sink(out, *count);
  *count = 0;
  tmq_tile_RouteLock(d);
  TmqRouteShapeReader rd;
  int32_t rc = tmq_tile_BindShapeReader(d, &rd, 0, area, false);
  TmqRoutePosition* pos = tmq_tile_GetRoutePartRecord(d, area, nullptr);
  TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(area);
  if (rc == 0) rc = tmq_tile_FindRoutePosition(d, &rd, nullptr, radius, 0, pos, cuts);
  if (rc != 0) {
    tmq_tile_RouteUnlock(d);
    return rc;
  }
  const TmqShapeBufferHeader* b = rd.shapes;
  const TmqShapeLinkEntry* parts = tmq_tile_RoutePartsOf(b);
  const TmqRouteHolderView* route = rd.route;
  const int32_t routeLink = pos->routeLink;
  const bool knownLink = routeLink >= 0 && routeLink < b->linkEntries;
  const int32_t firstShape = knownLink ? parts[routeLink].firstRecord : pos->shapeLink;
  const int32_t endShape = knownLink ? firstShape + parts[routeLink].recordCount : pos->shapeLink + 1;
  const bool unlimited = maxDistance == kUnlimited;
  int64_t length = StoredLength(route, routeLink);
  bool ended = false;

  int32_t n = ReadWithCuts(&rd, pos->shapeLink, cuts);
  if (n > 0 && pos->shapeLink == firstShape && pos->x == rd.points[0].x && pos->y == rd.points[0].y &&
      (unlimited || length <= maxDistance)) {
    // The vehicle stands at the start of its route link: the whole link.
    WalkWhole(&rd, cuts, firstShape, endShape, &sink);
    length -= CutParts(cuts, pos->segment, routeLink);
  } else if (n > 0) {
    const int32_t budget = unlimited ? -1 : maxDistance;
    double measured = 0;
    const TmqShapePoint at{pos->x, pos->y, rd.points[0].attribute};
    sink.Put(at);
    const int32_t next = pos->pointIndex + 1;
    if (next < n && (rd.points[next].x != at.x || rd.points[next].y != at.y)) {
      measured += Step(at, rd.points[next]);
      sink.Put(rd.points[next]);
      ended = (budget >= 0 && Round(measured) >= budget) || sink.Capacity() < 3;
    }
    for (int32_t i = next + 1; i < n && !ended; ++i) {
      if (sink.Full()) {
        ended = true;
        break;
      }
      measured += Step(rd.points[i - 1], rd.points[i]);
      sink.Put(rd.points[i]);
      ended = budget >= 0 && Round(measured) >= budget;
    }
    if (!ended) ended = WalkPartly(&rd, cuts, pos->shapeLink + 1, endShape, &measured, budget, &sink);
    length = Round(measured);
  } else {
    ended = true;
  }

  // The route links after the vehicle's, while the distance lasts.
  int64_t left = unlimited ? -1 : int64_t{maxDistance} - length;
  for (int32_t k = routeLink + 1; knownLink && !ended && k < b->linkEntries && !sink.Full(); ++k) {
    if (!unlimited && left <= 0) break;
    int16_t segment = -1, inSegment = -1;
    tmq_tile_SegmentOfRouteLink(route, k, &segment, &inSegment);
    if (segment < 0 || inSegment < 0) continue;
    const int32_t first = parts[k].firstRecord, end = first + parts[k].recordCount;
    const int64_t own = StoredLength(route, k);
    if (!unlimited && left < own) {
      double measured = 0;
      WalkPartly(&rd, cuts, first, end, &measured, left, &sink);
      break;
    }
    WalkWhole(&rd, cuts, first, end, &sink);
    if (!unlimited) left -= own - CutParts(cuts, segment, k);
  }
  *count = sink.Written();
  tmq_tile_RouteUnlock(d);
  return 0;
}
