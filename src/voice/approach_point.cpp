// The approach point ahead of the vehicle and the distance along the route
// ahead to a point beside it.
#include "voice/approach_point.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "guide/link_info.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"
#include "voice/prompt_rules.h"

using namespace prompt_rules;

namespace {

// Stands for no distance. It lies above kFollowedLimit, which is how tmq_voice_LoadPointRecords
// sees that the point was reset and drops it from the records.
constexpr int32_t kNoApproach = 0xFFFFFFF;
constexpr int32_t kFollowedLimit = 16777215;
constexpr int32_t kNearest = 1550;     // map units: nearer points are not announced
constexpr int32_t kLeftSquare = 1575;  // map units around a passed point
constexpr int kPointRecordsMax = 100;

int32_t direction_of(const TmqNearRecord& r) { return r.value16; }

bool inside_square(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t half) {
  return x > cx - half && x < cx + half && y > cy - half && y < cy + half;
}

// Gives the x scale, used for distances in any direction. It stays 0 if the call leaves mx
// unwritten, and tmq_voice_RouteDistanceToPoint tests for that before it divides.
double metres_per_unit(int32_t x, int32_t y) {
  double mx = 0, my = 0;
  tmq_geo_LatScaleD(x, y, &mx, &my);
  return mx;
}

// Whether the segment from a to b touches the square of half-side h around c.
bool touches_square(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t h) {
  if (inside_square(ax, ay, cx, cy, h) || inside_square(bx, by, cx, cy, h)) return true;
  // Clip the segment against the square (Liang-Barsky).
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  // One p and q per side of the square; t0 and t1 bound the part of the segment not yet clipped
  // away. From (0,0) to (10,0) with centre (5,0) and h 2, the left side gives t0 = 0.3 and the
  // right side t1 = 0.7, so the segment touches.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(ax) - (cx - h), static_cast<double>(cx + h) - ax,
                       static_cast<double>(ay) - (cy - h), static_cast<double>(cy + h) - ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it lies outside for its whole length or is not
    // limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Search radius in map units. The -1 for other levels makes tmq_voice_CheckApproachPoint give up.
int radius_of_level(int level) {
  if (level == 1 || level == 2) return 8750;
  if (level == 3) return 15750;
  if (level == 4) return 31500;
  return -1;
}

bool filter_accepts(TmqGuideWork* w, const TmqNearRecord& r) {
  auto filter = reinterpret_cast<TmqPointFilterHook>(w->hostWords[0]);
  return filter == nullptr || filter(&r) != 0;
}

// approachDistance has to be set before this call, since the object's distances are taken from it.
// The segment lands in bits 8 to 15 of tail: 255 gives 0xFF00.
void build_point_object(TmqVoiceGuide* vg, TmqGuideWork* w, int32_t x, int32_t y, uint16_t carried, int16_t ring,
                        uint8_t segment) {
  TmqGuideObject& o = object(w, kGuidePointSlot);
  tmq_gd_ClearObject(&o);
  o.common.maneuver = 1;
  o.common.valid = 1;
  o.common.type = 8;
  guide_object::set_sub_kind(o.common, 3);
  o.common.x = x;
  o.common.y = y;
  o.common.distanceAhead = o.common.gap = vg->approachDistance + 60;
  o.innerLength = carried;
  o.fromRing = o.toRing = ring;
  o.tail = static_cast<uint32_t>(segment) << 8;
}

bool matched_on_map(const TmqLocOutput& o) {
  return ((o.status & kOutStateMask) >> kOutStateShift) == 2 && ((o.status & kOutKindMask) >> kOutKindShift) != 0;
}
int match_class(const TmqLocOutput& o) { return static_cast<int>((o.status & kOutKindMask) >> kOutKindShift); }

// The ring entry the vehicle is on, or null.
TmqRouteRingEntry* vehicle_entry(TmqGuideWork* w, const TmqLocOutput& m) {
  // The ring holds the opposite sense of the status bit: a vehicle driving along the link matches
  // an entry whose against value is 0.
  const int against = (m.status & kOutAlongLink) != 0 ? 0 : 1;
  TmqRouteRing& ring = w->ring;
  for (TmqRouteRingEntry* e = tmq_gd_RingFirst(&ring); e != nullptr; e = tmq_gd_RingNext(&ring, e))
    if (ring_entry::cell(*e) == m.cellId && ring_entry::link(*e) == m.linkId && ring_entry::against(*e) == against)
      return e;
  return nullptr;
}

// Walks the route ahead from the vehicle segment by segment; `visit` answers
// 1 to stop with success, -1 to stop with failure, 0 to go on. 0 at the end
// of the ring, -1 when a shape cannot be read.
template <typename Visit>
int walk_route(TmqGuideWork* w, TmqRouteRingEntry* e, const TmqLocOutput& m, Visit visit) {
  TmqMapPoint prev{m.x, m.y};
  double walked = 0;
  bool first = true;
  for (; e != nullptr; e = tmq_gd_RingNext(&w->ring, e), first = false) {
    TmqGuideLinkInfo info;
    if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), &info) != 0) return -1;
    int32_t n = 0;
    TmqMapPoint* pts = tmq_gd_ReadLinkShape(&info, &n);
    if (pts == nullptr) return -1;
    const bool forward = ring_entry::against(*e) == 0;
    const int32_t piece = first ? std::clamp<int32_t>(m.segment, 0, n - 1) : 0;
    // With 5 points and segment 2, the first link is entered at index 3 going forward and at index
    // 2 going against it. Later links start at index 0 or 4.
    int32_t i = forward ? (first ? piece + 1 : 0) : (first ? piece : n - 1);
    for (; forward ? i < n : i >= 0; forward ? ++i : --i) {
      const TmqMapPoint next = pts[i];
      // walked is the distance up to prev without the segment being visited, so a visitor adds its
      // own part.
      const int r = visit(prev, next, walked, e);
      if (r != 0) {
        // The shape is owned by this function, so the early exit has to free it just as the end of
        // the loop does.
        tmq_dal_free(pts);
        return r > 0 ? 1 : -1;
      }
      walked += tmq_geo_Distance(prev.x, prev.y, next.x, next.y);
      prev = next;
    }
    tmq_dal_free(pts);
  }
  return 0;
}

}  // namespace

// Turns a vector into whole degrees from 0 to 359, with 0 along +y and 90 along -x: the vector (1,
// 0) has theta 0, which becomes -90 and is returned as 270.
int32_t tmq_voice_VectorBearing(double dx, double dy) {
  const double theta = tmq_geo_Atan2D(dy, dx) * 180.0 / M_PI;
  int32_t b = static_cast<int32_t>(std::lround(theta)) - 90;
  b %= 360;
  return b < 0 ? b + 360 : b;
}

int tmq_voice_AngleInRange(int32_t angle, int32_t centre, int32_t halfWidth) {
  if (angle == -1) return 1;
  // Adding 540 keeps the left side of the second % positive, so the shorter way round is found:
  // angle 350 and centre 10 give 340 + 540 = 880, then 160, and d is -20.
  const int32_t d = ((angle - centre) % 360 + 540) % 360 - 180;  // -180..179
  return d >= -halfWidth && d <= halfWidth ? 1 : 0;
}

int tmq_voice_BearingInRange(int32_t x, int32_t y, int32_t centre, int32_t halfWidth, const TmqNearRecord* record) {
  if (record == nullptr) return 0;
  return tmq_voice_AngleInRange(tmq_voice_VectorBearing(record->x - x, record->y - y), centre, halfWidth);
}

// a is the point's distance along the segment, c its offset to the side. For (0,0) to (100,0) and
// w 20, the point (105,15) has a = 105, within 110, and c = 15, within 20, so it is near. A
// segment of no length is refused before the divisions, though reach is still written for it.
int tmq_voice_NearSegmentAlong(int32_t w, int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t* reach) {
  const int64_t l = tmq_geo_Distance(x1, y1, x2, y2);
  if (reach != nullptr) *reach = static_cast<int32_t>(l + w / 2);
  if (l <= 0) return 0;
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t a = (dx * (px - x1) + dy * (py - y1)) / l;
  const int64_t c = ((py - y1) * dx - dy * (px - x1)) / l;
  return -w / 2 < a && a <= l + w / 2 && -w < c && c <= w ? 1 : 0;
}

int tmq_voice_PointNearSegment(const TmqNearRecord* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) {
  return r != nullptr ? tmq_voice_NearSegmentAlong(w, r->x, r->y, x1, y1, x2, y2, nullptr) : 0;
}

// Returns the index of the first match among the first count records, or -1. The cheap tests come
// first: the segment's box cut down to the search square, then a record direction within 45
// degrees of the segment's, then the exact test. A caller can shrink count to leave out records at
// the end.
int tmq_voice_FindPointNearSegment(TmqVoiceGuide* vg, int32_t x, int32_t y, int32_t radius, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, int32_t width, int32_t count) {
  if (vg == nullptr) return -1;
  const int32_t r = tmq_voice_VectorBearing(x2 - x1, y2 - y1);
  const int32_t left = std::max(std::min(x1, x2) - width, x - radius);
  const int32_t right = std::min(std::max(x1, x2) + width, x + radius);
  const int32_t bottom = std::max(std::min(y1, y2) - width, y - radius);
  const int32_t top = std::min(std::max(y1, y2) + width, y + radius);
  count = std::min<int32_t>(count, vg->pointCount);
  for (int32_t i = 0; i < count; ++i) {
    const TmqNearRecord& p = vg->pointRecords[i];
    if (!(p.x > left && p.x < right && p.y > bottom && p.y < top)) continue;
    if (!tmq_voice_AngleInRange(direction_of(p), r, 45)) continue;
    if (tmq_voice_PointNearSegment(&p, x1, y1, x2, y2, width)) return i;
  }
  return -1;
}

int tmq_voice_LoadPointRecords(TmqVoiceGuide* vg, int32_t x, int32_t y, int32_t radius) {
  if (vg == nullptr) return -1;
  // The last search is reused while the position is inside its square and the radius asked for is
  // no larger. An empty result is kept in the same way and is not queried again on the spot.
  if (!(vg->searchRadius >= radius && inside_square(x, y, vg->searchX, vg->searchY, vg->searchRadius))) {
    vg->searchX = x, vg->searchY = y, vg->searchRadius = radius;
    const int32_t n = tmq_dal_find_records_near(x, y, 2 * radius / 35, vg->pointRecords, kPointRecordsMax);
    vg->pointCount = static_cast<int16_t>(std::clamp<int32_t>(n, 0, kPointRecordsMax));
  }
  // The point just left is not chosen again.
  if (vg->approachDistance > kFollowedLimit && vg->pointCount > 0) {
    for (int i = 0; i < vg->pointCount; ++i) {
      const TmqNearRecord& r = vg->pointRecords[i];
      if (r.x != vg->approachRecord.x || r.y != vg->approachRecord.y) continue;
      // The two ranges overlap, so memmove is needed. The record stays out until the next search
      // refills the list.
      std::memmove(&vg->pointRecords[i], &vg->pointRecords[i + 1], sizeof(TmqNearRecord) * (vg->pointCount - i - 1));
      --vg->pointCount;
      break;
    }
  }
  return vg->pointCount > 0 ? 0 : -1;
}

// Follows one point through stages kept in vg: chosen, approached (approachState), passed
// (approachPassed) and left (approachLeft). Returns 0 when a point is taken up, 1 when the vehicle
// has just left a passed point, and -1 otherwise. The call after that 1, or one where an unpassed
// point is unset or outside the big square, resets the stages and looks for a new point, along the
// route if there is one.
int tmq_voice_CheckApproachPoint(TmqVoiceGuide* vg) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || vg->guide->matched == nullptr) return -1;
  const TmqLocOutput& m = vg->guide->matched->output;
  if (!param_on(w, 12) || w->hostWords[1] == 0 || !matched_on_map(m)) return -1;
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(m.cellId), m.linkId, &info) != 0) return -1;
  const int level = tmq_gd_LinkLevel(&info);
  const int32_t radius = radius_of_level(level);
  if (radius < 0) return -1;
  const int32_t big = radius + 7000;
  const int32_t reach = w->setHeaderWord == 1 ? 175 : 875;
  TmqNearRecord& point = vg->approachRecord;
  // A record cleared to zeros reads as no point, so position (0, 0) cannot be followed.
  const bool pointSet = point.x != 0 || point.y != 0;
  if (!vg->approachPassed) {
    if (pointSet && inside_square(point.x, point.y, m.x, m.y, big)) {
      if (vg->approachState == 1) {
        // The path since the last fix is tested, not just the new position, so a vehicle that
        // crosses the whole square between two fixes still counts as having passed.
        if (touches_square(w->lastFixX, w->lastFixY, m.x, m.y, point.x, point.y, reach)) {
          vg->approachPassed = 1;
          vg->approachLeft = 0;
        }
        return -1;
      }
      // For level 1 the limit is (8750 + 7000) / 35 = 450.
      if (vg->approachDistance < big / 35) {
        vg->approachState = 1;
        return 0;
      }
      return -1;
    }
  } else if (!vg->approachLeft) {
    if (inside_square(point.x, point.y, m.x, m.y, kLeftSquare)) return -1;
    vg->approachLeft = 1;
    return 1;
  }
  // Reset, then look for a new point.
  tmq_voice_RetireObjectEvents(vg, kGuidePointSlot);
  tmq_gd_ClearObject(&object(w, kGuidePointSlot));
  vg->approachPassed = 0;
  vg->approachState = 0;
  vg->approachDistance = kNoApproach;
  const double f = metres_per_unit(m.x, m.y);
  // This is the same shift by 90 degrees as in tmq_voice_VectorBearing, so heading and bearings
  // compare directly: 90 becomes 0, and 0 becomes 270.
  const int32_t h = (m.heading - 90 + 360) % 360;
  if (!tmq_gd_HasRoute(vg->guide)) {
    if (tmq_voice_LoadPointRecords(vg, m.x, m.y, big) != 0) return -1;
    // Cleared after the load, not before, because tmq_voice_LoadPointRecords needs the old
    // position to drop the point just left.
    point = TmqNearRecord{};
    int best = -1;
    int32_t bestDistance = 0;
    for (int i = 0; i < vg->pointCount; ++i) {
      const TmqNearRecord& r = vg->pointRecords[i];
      if (!inside_square(r.x, r.y, m.x, m.y, big) || !tmq_voice_BearingInRange(m.x, m.y, h, 60, &r)) continue;
      if (!filter_accepts(w, r) || !tmq_voice_AngleInRange(direction_of(r), h, 60)) continue;
      const int32_t d = tmq_geo_Distance(m.x, m.y, r.x, r.y);
      if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    if (best < 0 || !(bestDistance > kNearest && bestDistance < big)) return -1;
    point = vg->pointRecords[best];
    vg->approachDistance = static_cast<int32_t>(bestDistance * f);
    vg->approachState = 1;
    build_point_object(vg, w, point.x, point.y, 1050, -1, 255);
    tmq_voice_ScheduleObjectPrompts(vg, kGuidePointSlot, level);
    return 0;
  }
  if (match_class(m) != 1) return -1;
  TmqRouteRingEntry* start = vehicle_entry(w, m);
  if (start == nullptr) return -1;
  if (tmq_voice_LoadPointRecords(vg, m.x, m.y, big) != 0) return -1;
  point = TmqNearRecord{};
  int32_t along = 0;
  TmqMapPoint foot{};
  int32_t entryIndex = 0;
  int chosen = -1;
  const int r = walk_route(
      w, start, m, [&](const TmqMapPoint& a, const TmqMapPoint& b, double walked, TmqRouteRingEntry* e) -> int {
        if (walked > big) return -1;
        int32_t k = vg->pointCount;
        while (k > 0) {
          const int i = tmq_voice_FindPointNearSegment(vg, m.x, m.y, big, a.x, a.y, b.x, b.y, reach, k);
          if (i < 0) break;
          const TmqNearRecord& c = vg->pointRecords[i];
          tmq_geo_ProjectOnSegment(a.x, a.y, b.x, b.y, c.x, c.y, &foot.x, &foot.y);
          const int32_t s = tmq_geo_Distance(a.x, a.y, foot.x, foot.y);
          if (walked + s > kNearest && filter_accepts(w, c)) {
            along = static_cast<int32_t>(walked + s);
            chosen = i;
            entryIndex = tmq_gd_RingIndexOf(&w->ring, e);
            return 1;
          }
          // The rejected record moves to the end of the searched range, and the smaller k then
          // hides it from the next round on this segment. No record is lost, since k starts from
          // pointCount again at the next segment.
          std::swap(vg->pointRecords[i], vg->pointRecords[k - 1]);
          if (walked > 0) break;
          --k;
        }
        return 0;
      });
  if (r != 1 || chosen < 0) return -1;
  point = vg->pointRecords[chosen];
  vg->approachDistance = static_cast<int32_t>(along * f);
  const TmqRouteRingEntry* at = tmq_gd_RingAt(&w->ring, static_cast<int16_t>(entryIndex));
  build_point_object(vg, w, foot.x, foot.y, 30, static_cast<int16_t>(entryIndex),
                     static_cast<uint8_t>(at != nullptr ? ring_entry::route_link(*at) & 0xFF : 0));
  tmq_voice_ScheduleObjectPrompts(vg, kGuidePointSlot, at != nullptr ? tmq_gd_RingEntryLevel(at) : level);
  // The object and its prompts already stand, but approachState stays 0. A later call raises it if
  // approachDistance is then below big / 35.
  if (along >= big) return -1;
  vg->approachState = 1;
  return 0;
}

// Returns 1 with the distance along the route in metres, or 0 with *distanceOut untouched. The
// first segment on the way that the point lies near decides, even if a later one runs closer to
// it.
int tmq_voice_RouteDistanceToPoint(TmqVoiceGuide* vg, int32_t px, int32_t py, int32_t widthMetres, int32_t limitMetres,
                                   int32_t* distanceOut) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || vg->guide->matched == nullptr) return 0;
  const TmqLocOutput& m = vg->guide->matched->output;
  if (((m.status & kOutStateMask) >> kOutStateShift) != 2 || match_class(m) != 1) return 0;
  TmqRouteRingEntry* start = vehicle_entry(w, m);
  if (start == nullptr) return 0;
  const double f = metres_per_unit(m.x, m.y);
  if (f <= 0) return 0;
  // Dividing by f turns metres into map units: 30 metres at 0.5 metres per unit are 60 units.
  const int32_t width = static_cast<int32_t>(widthMetres / f);
  const int32_t range = static_cast<int32_t>(std::min(w->params.lookAhead, limitMetres) / f);
  const int r = walk_route(w, start, m,
                           [&](const TmqMapPoint& a, const TmqMapPoint& b, double walked, TmqRouteRingEntry*) -> int {
                             const bool inBox = px >= std::min(a.x, b.x) - width && px <= std::max(a.x, b.x) + width &&
                                                py >= std::min(a.y, b.y) - width && py <= std::max(a.y, b.y) + width;
                             if (inBox && tmq_voice_NearSegmentAlong(width, px, py, a.x, a.y, b.x, b.y, nullptr)) {
                               TmqMapPoint foot{};
                               tmq_geo_ProjectOnSegment(a.x, a.y, b.x, b.y, px, py, &foot.x, &foot.y);
                               const double along = walked + tmq_geo_Distance(a.x, a.y, foot.x, foot.y);
                               // A point on a long segment beyond the limit is not within it.
                               if (along > range) return -1;
                               if (distanceOut != nullptr) *distanceOut = static_cast<int32_t>(along * f);
                               return 1;
                             }
                             return walked > range ? -1 : 0;
                           });
  return r == 1 ? 1 : 0;
}
