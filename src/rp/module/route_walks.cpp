// Walks along the held route.
#include "rp/module/route_walks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "rp/module/module_state.h"
#include "tile/module.h"
#include "tile/route.h"
#include "util/clamped_int.h"
#include "util/geo_types.h"
#include "util/geodesy.h"

namespace {

struct GuidanceHold {
  GuidanceHold() { tmq_hc_rp_GuidanceLock(); }
  ~GuidanceHold() { tmq_hc_rp_GuidanceUnlock(); }
  GuidanceHold(const GuidanceHold&) = delete;
  GuidanceHold& operator=(const GuidanceHold&) = delete;
};

int32_t read_shape(const TmqRouteLinkList& list, int32_t i, TmqMapPoint* points, int32_t capacity) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->linkServices.entryShape == nullptr || i < 0 || i >= static_cast<int32_t>(list.entries.size()))
    return -1;
  return s->linkServices.entryShape(list.entries[i], points, capacity);
}

double shape_length(const TmqMapPoint* p, int32_t n) {
  double sum = 0;
  for (int32_t k = 1; k < n; ++k) sum += tmq_geo_MapDistance(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
  return sum;
}

// The route links in number order.
std::vector<const TmqRouteLink*> route_links(const TmqRouteStore& r) {
  std::vector<const TmqRouteLink*> out;
  for (int32_t g = 0; r.valid != 0 && g < r.head.segmentCount; ++g)
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(r.segments[g]); ++k) out.push_back(&r.links[r.segments[g].firstLink + k]);
  return out;
}

// Part record owning entry i, or -1.
int32_t part_of(const TmqRouteLinkList& list, int32_t i) {
  for (size_t p = 0; p < list.parts.size(); ++p)
    if (i >= list.parts[p].firstEntry && i < list.parts[p].firstEntry + list.parts[p].entryCount)
      return static_cast<int32_t>(p);
  return -1;
}

// Squared planar distance (map units) from q to the segment a-b; foot (when
// given) receives the nearest point of the segment.
double segment_distance2(const TmqMapPoint& q, const TmqMapPoint& a, const TmqMapPoint& b,
                         TmqMapPoint* foot = nullptr) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((static_cast<double>(q.x) - a.x) * dx + (static_cast<double>(q.y) - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  if (foot != nullptr) *foot = {static_cast<int32_t>(a.x + t * dx), static_cast<int32_t>(a.y + t * dy)};
  const double ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y;
  return ex * ex + ey * ey;
}

// The module's own placement: the route's start for mode -1, else the entry
// whose shape passes nearest the matched position.
int32_t nearest_entry(const TmqHcRpState& s, const TmqRouteLinkList& list, int32_t mode, int32_t* entry) {
  if (list.entries.empty()) return 1;
  if (mode < 0 || (s.matchedPos.x == 0 && s.matchedPos.y == 0)) {
    *entry = 0;
    return 0;
  }
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  double best = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(list.entries.size()); ++i) {
    const int32_t n = read_shape(list, i, pts.data(), kWalkShapeCapacity);
    for (int32_t k = 0; k + 1 < n || (n == 1 && k == 0); ++k) {
      const double d = segment_distance2(s.matchedPos, pts[k], pts[n == 1 ? 0 : k + 1]);
      if (best < 0 || d < best) best = d, *entry = i;
    }
  }
  return best < 0 ? 1 : 0;
}

// A leg's start or end point: where it lies on its link, else the point
// itself; none when neither is set.
std::optional<TmqMapPoint> leg_point(int32_t onLinkX, int32_t onLinkY, int32_t x, int32_t y) {
  if (onLinkX != 0 || onLinkY != 0) return TmqMapPoint{onLinkX, onLinkY};
  if (x != 0 || y != 0) return TmqMapPoint{x, y};
  return std::nullopt;
}

// Distances along the route, measured once per walk. Each leg is driven from
// its start point on its first route link to its end point on its last, so of
// those links only the driven stretch counts (measured on their shapes from
// the leg's points); the links between count their stored lengths. Positions
// on an entry's shape (metres from the start of its shape) become distances
// along the route, held to the driven stretch of the entry's route link.
class RouteRuler {
 public:
  explicit RouteRuler(const TmqRouteLinkList& list) : list_(list), entryLength_(list.entries.size(), -1) {
    const TmqHcRpState* s = tmq_hc_rp_GetState();
    const TmqRouteStore& r = s->store;
    // Where each route link number lies: its leg and its place in the leg.
    struct Place {
      int32_t leg = -1, index = 0, count = 0;
    };
    std::vector<Place> places;
    std::vector<int32_t> stored;
    for (int32_t g = 0; r.valid != 0 && g < r.head.segmentCount && g < static_cast<int32_t>(r.segments.size()); ++g) {
      const int32_t n = tmq_rp_SegLinkCount(r.segments[g]);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t i = r.segments[g].firstLink + k;
        places.push_back({g, k, n});
        stored.push_back(i >= 0 && i < static_cast<int32_t>(r.links.size()) ? tmq_rp_LinkLength(r.links[i]) : 0);
      }
    }
    int64_t at = 0;
    for (size_t p = 0; p < list.parts.size(); ++p) {
      const int32_t number = list.parts[p].linkNumber;
      const Place place = number < static_cast<int32_t>(places.size()) ? places[number] : Place{};
      double skipped = 0;
      int64_t length = number < static_cast<int32_t>(stored.size()) ? stored[number] : 0;
      const bool legStart = place.leg >= 0 && place.index == 0;
      const bool legEnd = place.leg >= 0 && place.index + 1 == place.count;
      if (legStart || legEnd) {
        const TmqRouteSegment& seg = r.segments[place.leg];
        double shape = 0;
        std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
        for (int32_t e = list.parts[p].firstEntry; e < list.parts[p].firstEntry + list.parts[p].entryCount; ++e)
          shape += shape_length(pts.data(), std::max(read_shape(list, e, pts.data(), kWalkShapeCapacity), 0));
        // A leg without its points is taken whole.
        const std::optional<TmqMapPoint> from = leg_point(seg.startOnLinkX, seg.startOnLinkY, seg.startX, seg.startY);
        const std::optional<TmqMapPoint> to = leg_point(seg.endOnLinkX, seg.endOnLinkY, seg.endX, seg.endY);
        skipped = legStart && from ? OnPart(static_cast<int32_t>(p), *from, 0) : 0;
        const double end = legEnd && to ? OnPart(static_cast<int32_t>(p), *to, shape) : shape;
        length = static_cast<int64_t>(std::max(end - skipped, 0.0) + 0.5);
      }
      partStart_.push_back(at);
      partSkipped_.push_back(skipped);
      partLength_.push_back(length);
      at += length;
    }
    total_ = at;
  }
  int64_t total() const { return total_; }
  int32_t EntryLength(int32_t e) {
    if (entryLength_[e] < 0) entryLength_[e] = tmq_hc_rp_EntryLength(list_, e);
    return entryLength_[e];
  }
  // Metres from the route's start to the point `within` metres along the
  // shape of entry e.
  int64_t Along(int32_t e, double within) {
    const int32_t p = part_of(list_, e);
    if (p < 0) return 0;
    double on = within - partSkipped_[p];
    for (int32_t k = list_.parts[p].firstEntry; k < e; ++k) on += EntryLength(k);
    return partStart_[p] + std::clamp<int64_t>(static_cast<int64_t>(std::floor(on + 0.5)), 0, partLength_[p]);
  }
  // Metres from the route's start to the start of entry e (to the route's
  // start point for an entry before it).
  int64_t EntryStart(int32_t e) { return Along(e, 0); }
  // Metres from the route's start to where the shape of entry e would begin
  // were its whole route link driven (before the leg's start point on a
  // leg's first link): shape positions of the entry count from here.
  double ShapeOrigin(int32_t e) {
    const int32_t p = part_of(list_, e);
    if (p < 0) return 0;
    double at = static_cast<double>(partStart_[p]) - partSkipped_[p];
    for (int32_t k = list_.parts[p].firstEntry; k < e; ++k) at += EntryLength(k);
    return at;
  }
  // The driven stretch of entry e's route link, from the route's start.
  std::pair<int64_t, int64_t> DrivenStretch(int32_t e) {
    const int32_t p = part_of(list_, e);
    if (p < 0) return {0, 0};
    return {partStart_[p], partStart_[p] + partLength_[p]};
  }

 private:
  // Metres along the shapes of part p's entries to the point of them nearest
  // q (`none` when the part has no shape).
  double OnPart(int32_t p, const TmqMapPoint& q, double none) {
    std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
    double best = -1, at = none, before = 0;
    for (int32_t e = list_.parts[p].firstEntry; e < list_.parts[p].firstEntry + list_.parts[p].entryCount; ++e) {
      const int32_t n = read_shape(list_, e, pts.data(), kWalkShapeCapacity);
      for (int32_t k = 0; k + 1 < n; ++k) {
        TmqMapPoint foot;
        const double d2 = segment_distance2(q, pts[k], pts[k + 1], &foot);
        if (best >= 0 && d2 >= best) continue;
        best = d2;
        at = before + shape_length(pts.data(), k + 1) + tmq_geo_MapDistance(pts[k].x, pts[k].y, foot.x, foot.y);
      }
      before += EntryLength(e);
    }
    return at;
  }

  const TmqRouteLinkList& list_;
  std::vector<int64_t> partStart_;
  std::vector<double> partSkipped_;
  std::vector<int64_t> partLength_;
  std::vector<int32_t> entryLength_;
  int64_t total_ = 0;
};

// Metres from the route's start to the point p on shape segment k of entry e.
int64_t along_links(const TmqRouteLinkList& list, RouteRuler& ruler, int32_t e, int32_t k, const TmqMapPoint& p) {
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  const int32_t n = read_shape(list, e, pts.data(), kWalkShapeCapacity);
  double within = 0;
  if (n > k) within = shape_length(pts.data(), k + 1) + tmq_geo_MapDistance(pts[k].x, pts[k].y, p.x, p.y);
  return ruler.Along(e, within);
}

int32_t place_vehicle(const TmqHcRpState& s, const TmqRouteLinkList& list, int32_t mode, int32_t* entry) {
  return s.locateOnRoute != nullptr ? s.locateOnRoute(mode, entry) : nearest_entry(s, list, mode, entry);
}

// Metres within which slot 105 places a given point through the route display.
constexpr int32_t kLocateRadius = 500;

// The entry of the route link list that is shape link k of the route
// display's shape buffer: the same map link, at index k when the two agree,
// else the one nearest to k. -1 when the list does not hold that link.
int32_t entry_of_shape_link(const TmqRouteLinkList& list, const TmqShapeBufferHeader* shapes, int32_t k) {
  if (shapes == nullptr || k < 0 || k >= static_cast<int32_t>(shapes->recordCount)) return -1;
  const TmqShapeRecord& r = tmq_tile_ShapeRecordsOf(shapes)[k];
  const int32_t cell = static_cast<int32_t>(r.linkRef);
  const uint16_t link = static_cast<uint16_t>(r.word1 & 0xFFFFu);
  const int32_t n = static_cast<int32_t>(list.entries.size());
  auto is = [&](int32_t e) { return e >= 0 && e < n && list.entries[e].cellId == cell && tmq_hc_rp_EntryLink(list.entries[e]) == link; };
  for (int32_t d = 0; d < n + k + 1; ++d) {
    if (is(k + d)) return k + d;
    if (is(k - d)) return k - d;
  }
  return -1;
}

// Completes a projection from the projected point on entry e: the segment of
// the entry's shape that holds the point and where on it the point lies.
void place_on_entry(const TmqRouteLinkList& list, int32_t e, TmqRouteProjection* pr) {
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  const int32_t n = read_shape(list, e, pts.data(), kWalkShapeCapacity);
  pr->entry = e;
  pr->part = part_of(list, e);
  pr->shapeSegment = 0;
  pr->placement = 1;
  double best = -1;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const double d2 = segment_distance2(pr->point, pts[k], pts[k + 1]);
    if (best >= 0 && d2 >= best) continue;
    best = d2;
    pr->shapeSegment = k;
    pr->placement = tmq_geo_SamePoint(pr->point, pts[k]) ? 1 : (tmq_geo_SamePoint(pr->point, pts[k + 1]) ? 2 : 3);
  }
}

// Projects the point (none: the vehicle) onto the held route through the
// route display: the map module's route display with its route work area
// (own area: the projection takes a work area of its own for the call). The
// projection service's answer, 1 when the projected shape link is not in the
// route link list; nullopt when there is no route display to ask.
std::optional<int32_t> display_project(const TmqRouteLinkList& list, const TmqMapPoint* q, int32_t radius,
                                       bool ownArea, TmqRouteProjection* out) {
  void* area = nullptr;
  TmqRouteDisplay* d = tmq_hc_map_HeldRouteDisplay(&area);
  if (d == nullptr) return std::nullopt;
  TmqRoutePosition pos{};
  const int32_t rc = tmq_tile_ProjectPointOnRoute(d, q, radius, 0, &pos, ownArea ? nullptr : area);
  if (rc != 0) return rc;
  if ((pos.flags & kRoutePositionStateMask) != kRoutePositionFound) return 1;
  const int32_t e = entry_of_shape_link(list, d->shapes, pos.shapeLink);
  if (e < 0) return 1;
  TmqRouteProjection pr;
  pr.point = {pos.x, pos.y};
  pr.distance = std::max(pos.distance, 0);
  place_on_entry(list, e, &pr);
  *out = pr;
  return 0;
}

// The route display's projection when there is one, else the module's own.
int32_t project(const TmqRouteLinkList& list, const TmqMapPoint& q, int32_t radius, bool ownArea,
                TmqRouteProjection* out) {
  if (const std::optional<int32_t> rc = display_project(list, &q, radius, ownArea, out)) return *rc;
  return tmq_hc_rp_ProjectPoint(list, q, radius, out);
}

}  // namespace

int32_t tmq_hc_rp_ProjectPoint(const TmqRouteLinkList& list, const TmqMapPoint& q, int32_t radius,
                               TmqRouteProjection* out) {
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  // Longitude units shrink with the latitude: scale x so that the nearest
  // point is the nearest on the ground.
  const double kx = std::cos(q.y / kTmqUnitsPerDegree * 3.14159265358979323846 / 180.0);
  double best = -1;
  TmqRouteProjection found;
  for (int32_t e = 0; e < static_cast<int32_t>(list.entries.size()); ++e) {
    const int32_t n = read_shape(list, e, pts.data(), kWalkShapeCapacity);
    for (int32_t k = 0; k + 1 < n; ++k) {
      const TmqMapPoint& a = pts[k];
      const TmqMapPoint& b = pts[k + 1];
      const double dx = (static_cast<double>(b.x) - a.x) * kx, dy = static_cast<double>(b.y) - a.y;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((static_cast<double>(q.x) - a.x) * kx * dx + (static_cast<double>(q.y) - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = (a.x - static_cast<double>(q.x)) * kx + t * dx, ey = a.y - static_cast<double>(q.y) + t * dy;
      const double d2 = ex * ex + ey * ey;
      if (best >= 0 && d2 >= best) continue;
      best = d2;
      found.entry = e;
      found.shapeSegment = k;
      found.placement = t <= 0 ? 1 : (t >= 1 ? 2 : 3);
      found.point = t <= 0 ? a : (t >= 1 ? b : TmqMapPoint{static_cast<int32_t>(a.x + t * (b.x - a.x)),
                                                           static_cast<int32_t>(a.y + t * (b.y - a.y))});
    }
  }
  if (best < 0) return 1;
  found.part = part_of(list, found.entry);
  found.distance = static_cast<int32_t>(tmq_geo_MapDistance(q.x, q.y, found.point.x, found.point.y) + 0.5);
  if (radius > 0 && found.distance > radius) return 1;
  *out = found;
  return 0;
}

int32_t tmq_hc_rp_GetPointRoutePosition(const TmqMapPoint* point, int32_t radius, int32_t* along, int32_t* offset) {
  if (point == nullptr || along == nullptr || offset == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  TmqRouteProjection pr;
  if (const int32_t rc = project(list, *point, radius, false, &pr); rc != 0) return rc;
  if (pr.part < 0) return 1;
  RouteRuler ruler(list);
  *along = tmq_util_Clamp32(along_links(list, ruler, pr.entry, pr.shapeSegment, pr.point));
  *offset = pr.distance;
  return 0;
}

int32_t tmq_hc_rp_GetRoadAtPoint(const TmqMapPoint* point, int32_t radius, TmqRoadIdPair* pair) {
  if (point == nullptr || pair == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  TmqRouteProjection pr;
  if (const int32_t rc = project(list, *point, radius, true, &pr); rc != 0) return rc;
  *pair = {list.entries[pr.entry].cellId, tmq_hc_rp_EntryRoadId(list, pr.entry)};
  return 0;
}

int32_t tmq_hc_rp_LocateItemsAhead(int32_t, int32_t radius, int32_t* lastRemaining, const TmqRoadIdPair* routeRoads,
                                   int32_t routeRoadCount, void* items, int32_t itemCount,
                                   TmqRouteItemAccessor accessor, TmqRouteItemSwap swap) {
  if (accessor == nullptr || items == nullptr || routeRoads == nullptr || itemCount <= 0 || routeRoadCount == 0)
    return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  const int32_t entries = static_cast<int32_t>(list.entries.size());
  RouteRuler ruler(list);
  int32_t vehicle = 0;
  if (place_vehicle(*s, list, 0, &vehicle) != 0) vehicle = 0;
  // C: metres already driven; G: metres left.
  const int64_t driven = entries > 0 ? ruler.EntryStart(vehicle) : 0;
  const int64_t left = ruler.total() - driven;
  int64_t moved = INT32_MAX;
  if (lastRemaining != nullptr) {
    moved = *lastRemaining < 0 ? INT32_MAX : *lastRemaining - left;
    *lastRemaining = tmq_util_Clamp32(left);
  }
  for (int32_t k = 0; k < itemCount; ++k) {
    TmqRoadIdPair* roads = nullptr;
    TmqMapPoint* points = nullptr;
    int32_t roadCount = 0, pointCount = 0;
    int32_t* extent = nullptr;
    int32_t* distance = nullptr;
    const int32_t rc = accessor(items, itemCount, k, &roads, &roadCount, &points, &pointCount, &extent, &distance);
    if (rc == kItemStop) return kItemStop;
    if (rc != 0 || extent == nullptr || distance == nullptr) continue;
    const bool shifted = moved != INT32_MAX && *distance != INT32_MAX && *extent >= 0;
    if (roads != nullptr && roadCount > 0) {
      int32_t first = 0, last = 0, earliest = 0;
      if (tmq_hc_rp_MatchRoadList(roads, roadCount, &first, &last, routeRoads, routeRoadCount, &earliest) == 0) {
        *distance = kItemNotOnRoute;
        continue;
      }
      if (shifted) {
        *distance = tmq_util_Clamp32(*distance - moved);
        continue;
      }
      const int32_t from = std::max(earliest, vehicle);
      int32_t a = from;
      while (a < entries && tmq_hc_rp_EntryRoadId(list, a) != roads[first].roadId) ++a;
      if (a >= entries) return 1;
      auto run_end = [&](int32_t e, int32_t road) {
        while (e + 1 < entries && tmq_hc_rp_EntryRoadId(list, e + 1) == road) ++e;
        return e;
      };
      int32_t z = run_end(a, roads[first].roadId);
      if (last != first && roads[last].roadId != roads[first].roadId) {
        int32_t b = from;
        while (b < entries && tmq_hc_rp_EntryRoadId(list, b) != roads[last].roadId) ++b;
        if (b >= entries) return 1;
        b = run_end(b, roads[last].roadId);
        if (b < a) return 1;
        z = std::max(z, b);
      }
      const int64_t start = ruler.EntryStart(a);
      *distance = tmq_util_Clamp32(start - driven);
      if (*extent < 0) *extent = tmq_util_Clamp32(ruler.Along(z, ruler.EntryLength(z)) - start);
    } else if (points != nullptr && pointCount == 1) {
      if (shifted) {
        *distance = tmq_util_Clamp32(*distance - moved);
        continue;
      }
      TmqRouteProjection pr;
      if (project(list, points[0], radius, false, &pr) != 0) {
        *distance = kItemNotOnRoute;
        continue;
      }
      *distance = tmq_util_Clamp32(along_links(list, ruler, pr.entry, pr.shapeSegment, pr.point) - driven);
      *extent = 0;
    } else {
      *distance = kItemNotOnRoute;
    }
  }
  // Sort by distance, keeping the order of equal distances.
  for (int32_t bound = itemCount - 1; bound >= 1;) {
    int32_t swapped = 0;
    for (int32_t j = 0; j < bound; ++j) {
      int32_t* dj = nullptr;
      int32_t* dk = nullptr;
      const int32_t rj = accessor(items, itemCount, j, nullptr, nullptr, nullptr, nullptr, nullptr, &dj);
      if (rj == kItemStop) return kItemStop;
      const int32_t rk = accessor(items, itemCount, j + 1, nullptr, nullptr, nullptr, nullptr, nullptr, &dk);
      if (rk == kItemStop) return kItemStop;
      if (rj != 0 || rk != 0 || dj == nullptr || dk == nullptr || *dk >= *dj) continue;
      if (swap != nullptr) swap(items, itemCount, j, j + 1);
      swapped = j + 1;
    }
    bound = swapped;
  }
  return 0;
}

namespace {

// Appends the route's shape between `from` and `to` metres along it, cutting
// the shapes where the section begins and ends and where each leg starts and
// ends on its links.
int32_t cut_section(const TmqRouteLinkList& list, RouteRuler& ruler, int64_t from, int64_t to, TmqMapPoint* out,
                    int32_t capacity, int32_t* count, int32_t firstEntry = 0) {
  *count = 0;
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  for (int32_t e = std::max(firstEntry, 0); e < static_cast<int32_t>(list.entries.size()) && *count < capacity; ++e) {
    const auto [driven, drivenEnd] = ruler.DrivenStretch(e);
    const double begin = ruler.ShapeOrigin(e);
    if (begin > static_cast<double>(to)) break;
    const double lo = static_cast<double>(std::max(from, driven)), hi = static_cast<double>(std::min(to, drivenEnd));
    if (lo > hi || begin + ruler.EntryLength(e) < lo) continue;
    const int32_t n = read_shape(list, e, pts.data(), kWalkShapeCapacity);
    double at = begin;
    for (int32_t k = 0; k < n && *count < capacity; ++k) {
      const double step = k + 1 < n ? std::trunc(tmq_geo_MapDistance(pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y)) : 0;
      auto put = [&](double t, int32_t a, int32_t b) {
        const TmqMapPoint p{static_cast<int32_t>(pts[a].x + t * (pts[b].x - pts[a].x)),
                            static_cast<int32_t>(pts[a].y + t * (pts[b].y - pts[a].y))};
        if (*count > 0 && tmq_geo_SamePoint(out[*count - 1], p)) return;
        if (*count < capacity) out[(*count)++] = p;
      };
      if (at >= lo && at <= hi) put(0, k, k);
      if (k + 1 < n && step > 0) {
        if (at < lo && at + step > lo) put((lo - at) / step, k, k + 1);
        if (at < hi && at + step > hi) {
          put((hi - at) / step, k, k + 1);
          if (hi >= static_cast<double>(to)) return 0;
          break;
        }
      }
      at += step;
    }
  }
  return 0;
}

// The entry to begin a section at `from` metres with: the route display's
// shape link at that distance (tmq_tile_FindShapeLinkAtDistance), less a
// margin of two entries for the display's own rounding and its cut first
// link; 0 without a route display or when the distance lies beyond it.
int32_t section_start_entry(const TmqRouteLinkList& list, int64_t from) {
  void* area = nullptr;
  TmqRouteDisplay* d = tmq_hc_map_HeldRouteDisplay(&area);
  if (d == nullptr || from <= 0 || from > INT32_MAX) return 0;
  int32_t distance = static_cast<int32_t>(from), shapeLink = -1, length = 0;
  tmq_tile_FindShapeLinkAtDistance(d, &distance, &shapeLink, &length, area);
  const int32_t e = shapeLink < 0 ? -1 : entry_of_shape_link(list, d->shapes, shapeLink);
  return std::max(e - 2, 0);
}

// The points of the held route between two distances along it, for at most
// *count points (*count then says how many were written). Under the guidance
// lock, `span(state, list, ruler, &from, &to)` picks the distances, or answers
// with a value to end there.
template <typename Span>
int32_t held_route_points(TmqMapPoint* points, int32_t* count, Span span) {
  if (points == nullptr || count == nullptr || *count < 1) return kRpmBadArgument;
  const int32_t capacity = *count;
  *count = 0;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  if (list.entries.empty()) return -1;
  RouteRuler ruler(list);
  int64_t from = 0, to = 0;
  if (const std::optional<int32_t> answer = span(*s, list, ruler, &from, &to)) return *answer;
  return cut_section(list, ruler, from, to, points, capacity, count, section_start_entry(list, from));
}

}  // namespace

int32_t tmq_hc_rp_GetRouteSection(int32_t start, int32_t length, TmqMapPoint* points, int32_t* count) {
  return held_route_points(
      points, count,
      [&](const TmqHcRpState& s, const TmqRouteLinkList& list, RouteRuler& ruler, int64_t* from, int64_t* to) {
        int32_t vehicle = 0;
        if (place_vehicle(s, list, 0, &vehicle) != 0) vehicle = 0;
        *from = ruler.EntryStart(vehicle) + std::max(start, 0);
        *to = *from + std::max(length, 0);
        return *from > ruler.total() ? std::optional<int32_t>(0) : std::nullopt;
      });
}

int32_t tmq_hc_rp_GetRoutePointsAhead(int32_t mode, int32_t maxDistance, TmqMapPoint* points, int32_t* count) {
  // The route display's shape ahead of the vehicle (mode as its radius) when
  // it places the vehicle; else the module's own walk from its placement.
  if (points != nullptr && count != nullptr && *count >= 1) {
    TmqHcRpState* s = tmq_hc_rp_GetState();
    if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
    GuidanceHold hold;
    void* area = nullptr;
    if (TmqRouteDisplay* d = tmq_hc_map_HeldRouteDisplay(&area)) {
      int32_t n = *count;
      if (tmq_tile_GetRouteShapeAhead(d, mode, maxDistance, points, &n, area) == 0 && n > 0) {
        *count = n;
        return 0;
      }
    }
  }
  return held_route_points(
      points, count,
      [&](const TmqHcRpState& s, const TmqRouteLinkList& list, RouteRuler& ruler, int64_t* from, int64_t* to) {
        int32_t vehicle = 0;
        if (place_vehicle(s, list, mode, &vehicle) != 0) return std::optional<int32_t>(1);
        *from = ruler.EntryStart(vehicle);
        *to = maxDistance < 0 ? INT64_MAX / 2 : *from + maxDistance;
        return std::optional<int32_t>();
      });
}

int32_t tmq_hc_rp_LocateVehicle(const TmqMapPoint* position, int32_t* entry, int32_t* linkNumber, int32_t* along) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  const TmqMapPoint at = position != nullptr ? *position : s->matchedPos;
  TmqRouteProjection pr;
  // The route display places the vehicle by its matched link and a given
  // point within the wide radius; what it cannot place the module projects.
  const std::optional<int32_t> shown = display_project(list, position, position != nullptr ? kLocateRadius : 0, false, &pr);
  if ((!shown || *shown != 0) && tmq_hc_rp_ProjectPoint(list, at, 0, &pr) != 0) return 1;
  if (pr.part < 0) return 1;
  RouteRuler ruler(list);
  if (entry) *entry = pr.entry;
  if (linkNumber) *linkNumber = list.parts[pr.part].linkNumber;
  if (along) *along = tmq_util_Clamp32(ruler.EntryStart(pr.entry));
  return 0;
}

int32_t tmq_hc_rp_EntryLength(const TmqRouteLinkList& list, int32_t i) {
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  const int32_t n = read_shape(list, i, pts.data(), kWalkShapeCapacity);
  int64_t sum = 0;
  for (int32_t k = 1; k < n; ++k)
    sum += static_cast<int64_t>(tmq_geo_MapDistance(pts[k - 1].x, pts[k - 1].y, pts[k].x, pts[k].y));
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

int32_t tmq_hc_rp_RouteLinkLength(const TmqRouteLinkList& list, int32_t number, int32_t* firstLength,
                                  int32_t* lastLength) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return 0;
  const std::vector<const TmqRouteLink*> links = route_links(s->store);
  if (number < 0 || number >= static_cast<int32_t>(links.size())) return 0;
  const int32_t stored = tmq_rp_LinkLength(*links[number]);
  const bool first = number == 0, last = number + 1 == static_cast<int32_t>(links.size());
  if (!first && !last) return stored;
  int32_t* cache = first ? firstLength : lastLength;
  if (cache != nullptr && *cache > 0) return *cache;
  std::vector<TmqMapPoint> pts(kWalkShapeCapacity);
  const int32_t entries = static_cast<int32_t>(list.entries.size());
  int32_t n = 0;
  for (int32_t k = 0; k < entries && n < 1; ++k) n = read_shape(list, first ? k : entries - 1 - k, pts.data(), kWalkShapeCapacity);
  if (n < 2) return stored;
  const int32_t length = static_cast<int32_t>(shape_length(pts.data(), n) + 0.5);
  if (cache != nullptr) *cache = length;
  return length;
}

void tmq_hc_rp_CollectRoadIds(const TmqRouteLinkList& list, int32_t first, int32_t run, int32_t capacity,
                              TmqRoadIdPair* pairs, int32_t* count) {
  for (int32_t i = first; i < first + run && *count < capacity; ++i) {
    if (i < 0 || i >= static_cast<int32_t>(list.entries.size())) break;
    const TmqRoadIdPair pair{list.entries[i].cellId, tmq_hc_rp_EntryRoadId(list, i)};
    pairs[*count] = pair;
    bool seen = false;
    for (int32_t j = 0; j < *count && !seen; ++j) seen = pairs[j].roadId == pair.roadId;
    if (!seen) ++*count;
  }
}

int32_t tmq_hc_rp_GetRoadIdsAhead(int32_t mode, int32_t maxDistance, TmqRoadIdPair* pairs, int32_t* count) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (pairs == nullptr || count == nullptr || *count < 1) return kRpmBadArgument;
  if (s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  int32_t entry = -1;
  const int32_t placed = s->locateOnRoute != nullptr ? s->locateOnRoute(mode, &entry) : nearest_entry(*s, list, mode, &entry);
  if (placed != 0) return 1;
  const int32_t part = part_of(list, entry);
  if (part < 0) return 1;
  const int32_t capacity = *count;
  int32_t n = 0;
  int64_t budget = maxDistance < 0 ? INT32_MAX : maxDistance;
  int32_t firstLength = 0, lastLength = 0;
  auto link_length = [&](int32_t p) {
    return tmq_hc_rp_RouteLinkLength(list, list.parts[p].linkNumber, &firstLength, &lastLength);
  };
  // Walks entries of a part from `from`, collecting each, while the budget
  // stays above `floor` (the entry that uses it up is included).
  auto walk = [&](int32_t p, int32_t from, int64_t floor) {
    const TmqRouteLinkPart& r = list.parts[p];
    for (int32_t e = r.firstEntry + from; e < r.firstEntry + r.entryCount && budget > floor && n < capacity; ++e) {
      budget -= tmq_hc_rp_EntryLength(list, e);
      tmq_hc_rp_CollectRoadIds(list, e, 1, capacity, pairs, &n);
    }
  };
  const TmqRouteLinkPart& own = list.parts[part];
  const int32_t k = own.entryCount, i = entry - own.firstEntry;
  if (i == 0) {
    const int32_t length = link_length(part);
    if (budget >= length || k < 2) {
      budget -= length;
      tmq_hc_rp_CollectRoadIds(list, own.firstEntry, k, capacity, pairs, &n);
    } else {
      walk(part, 0, 0);
    }
  } else if (i >= k / 2) {
    walk(part, i, 0);
  } else {
    const int32_t length = link_length(part);
    int64_t before = 0;
    for (int32_t e = 0; e < i; ++e) before += tmq_hc_rp_EntryLength(list, own.firstEntry + e);
    if (before + budget < length) {
      walk(part, i, 0);
    } else {
      budget = before + budget - length;
      tmq_hc_rp_CollectRoadIds(list, entry, k - i, capacity, pairs, &n);
    }
  }
  for (int32_t p = part + 1; p < static_cast<int32_t>(list.parts.size()) && budget > 0 && n < capacity; ++p) {
    const int32_t length = link_length(p);
    if (budget >= length) {
      budget -= length;
      tmq_hc_rp_CollectRoadIds(list, list.parts[p].firstEntry, list.parts[p].entryCount, capacity, pairs, &n);
      continue;
    }
    if (list.parts[p].entryCount < 2) tmq_hc_rp_CollectRoadIds(list, list.parts[p].firstEntry, list.parts[p].entryCount, capacity, pairs, &n);
    else walk(p, 0, 0);
    break;
  }
  *count = n;
  return 0;
}

int32_t tmq_hc_rp_MatchRoadList(TmqRoadIdPair* itemRoads, int32_t itemRoadCount, int32_t* first, int32_t* last,
                                const TmqRoadIdPair* routeRoads, int32_t routeRoadCount, int32_t* earliest) {
  *earliest = INT32_MAX;
  *first = INT32_MAX;
  *last = -1;
  int32_t latest = -1;
  bool matched = false;
  for (int32_t i = 0; i < itemRoadCount; ++i) {
    int32_t j = 0;
    while (j < routeRoadCount && routeRoads[j].roadId != itemRoads[i].roadId) ++j;
    if (j == routeRoadCount) continue;
    matched = true;
    if (itemRoads[i].cellId == -1) itemRoads[i].cellId = routeRoads[j].cellId;
    if (j < *earliest) *earliest = j, *first = i;
    if (j > latest) latest = j, *last = i;
  }
  return matched ? 1 : 0;
}

int32_t tmq_hc_rp_PolylineSpan(const TmqMapPoint* points, int32_t count, const TmqMapPoint* a, const TmqMapPoint* b,
                               int32_t* span, int32_t* offset) {
  double along = 0;
  int32_t k = 0;
  while (k < count && !(a != nullptr && tmq_geo_SamePoint(points[k], *a))) {
    if (k + 1 < count) along += tmq_geo_UnitsToDegrees(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
    ++k;
  }
  *offset = static_cast<int32_t>(along + 0.5);
  if (*span >= 0) return *span;
  double rest = 0;
  for (int32_t m = k; m + 1 < count && !(b != nullptr && tmq_geo_SamePoint(points[m], *b)); ++m)
    rest += tmq_geo_UnitsToDegrees(points[m].x, points[m].y, points[m + 1].x, points[m + 1].y);
  *span = static_cast<int32_t>(rest + 0.5);
  return *span;
}

void tmq_hc_rp_OrderEndPoints(const TmqMapPoint* a, int32_t na, const TmqMapPoint* b, int32_t nb, TmqMapPoint* first,
                              TmqMapPoint* last) {
  auto find = [](const TmqMapPoint* p, int32_t n, const TmqMapPoint& q) {
    for (int32_t k = 0; k < n; ++k)
      if (tmq_geo_SamePoint(p[k], q)) return k;
    return -1;
  };
  int32_t fi = find(a, na, *first);
  bool firstOnB = false;
  if (fi < 0 && (fi = find(b, nb, *first)) >= 0) firstOnB = true;
  int32_t li = find(b, nb, *last);
  bool lastOnA = false;
  if (li < 0 && (li = find(a, na, *last)) >= 0) lastOnA = true;
  if (fi < 0 && na > 0) *first = a[0], fi = 0, firstOnB = false;
  if (li < 0) {
    if (nb > 0) *last = b[nb - 1], li = nb - 1, lastOnA = false;
    else if (na > 0) *last = a[na - 1], li = na - 1, lastOnA = true;
  }
  const bool sameShape = firstOnB != lastOnA;  // both on A (first on A, last on A) or both on B
  if ((sameShape || (firstOnB && lastOnA)) && li < fi) std::swap(*first, *last);
}

int32_t tmq_hc_rp_GetRoadChainShape(const TmqRoadChainLink* chain, int32_t roadCount, TmqMapPoint* points,
                                    int32_t* count) {
  if (chain == nullptr || points == nullptr || count == nullptr || roadCount <= 0 || *count <= 0)
    return kRpmBadArgument;
  const int32_t capacity = *count;
  *count = 0;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  GuidanceHold hold;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  const int32_t entries = static_cast<int32_t>(list.entries.size());
  if (entries == 0) return kRpmDistrictsMissing;
  int32_t e = 0;
  while (e < entries && tmq_hc_rp_EntryRoadId(list, e) != chain->roadId) ++e;
  if (e == entries) return 1;
  const TmqRoadChainLink* road = chain;
  int32_t roadsUsed = 1, written = 0;
  while (e < entries && written < capacity) {
    const int32_t n = read_shape(list, e, points + written, capacity - written);
    if (n < 0) break;
    written += n;
    if (++e >= entries || written >= capacity) break;
    const int32_t id = tmq_hc_rp_EntryRoadId(list, e);
    if (id != road->roadId) {
      if (roadsUsed >= roadCount || road->next == nullptr || id != road->nextRoadId) break;
      road = road->next;
      ++roadsUsed;
    }
  }
  *count = written;
  return 0;
}

int32_t tmq_hc_rp_GetRoadShape(const TmqRoadChainLink* road, TmqMapPoint* points, int32_t* count) {
  return tmq_hc_rp_GetRoadChainShape(road, 1, points, count);
}
