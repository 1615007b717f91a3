// The vehicle on the road models and its place relative to the marked ranges.
#include "tile/ogl/road_models/vehicle_revision.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/route/route.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

using namespace road_model_access;

// The shape block is announced to linkShape as room for kTmqRevisionShapePoints points at either
// level, so a higher point limit needs larger blocks here: 2048 / 256 leaves 8 per point.
constexpr const char* kSuggestFile = "tmq_gl_SuggestRoute";
constexpr uint32_t kMatchClassShift = 24;
constexpr int32_t kShapeBlockFine = 2048;
constexpr int32_t kShapeBlockCoarse = 2848;  // with room for a cell list
constexpr double kHeadingScale = 100.0;

// Horizontal length in whole metres between two scene points.
float Metres(const TmqScenePoint& a, const TmqScenePoint& b) {
  const double dx = (int64_t{b.x} - a.x) / 65536.0, dy = (int64_t{b.y} - a.y) / 65536.0;
  const double sq = std::round(dx * dx + dy * dy);
  return static_cast<float>(tmq_geo_FloorRoot(static_cast<uint64_t>(std::max(sq, 0.0))));
}

// Length along the model from point i to point j (either order).
float Along(const TmqRoadModel& m, int32_t i, int32_t j) {
  float d = 0;
  for (int32_t a = std::min(i, j); a < std::max(i, j) && a + 1 < m.count; ++a) d += Metres(m.Point(a), m.Point(a + 1));
  return d;
}

// One step of the walk over a shape link: the distance added and whether a range was reached.
struct Step {
  float distance = 0;
  bool found = false;
};

// Ahead: travelling forward means towards higher indices.
Step AheadOnLink(const TmqRoadModel& m, bool forward, bool own, int32_t k, const TmqScenePoint& p) {
  const int32_t last = m.count - 1;
  Step s;
  if (!own) {
    if (m.HasRange())
      s = {forward ? Along(m, 0, m.first) : Along(m, last, m.last), true};
    else
      s.distance = Along(m, 0, last);
    return s;
  }
  // The range spans points first to last, so its segments are first to last - 1. With 3 and 5,
  // segments 3 and 4 are on the range and segment 5 is already past it.
  if (m.HasRange() && k >= m.first && k < m.last) return {0, true};
  // The partial segment is measured from p to the next point in travel direction, then whole
  // segments follow. With k = 2 and first = 4 that is p to point 3 plus point 3 to point 4.
  if (forward) {
    const float toNext = k < last ? Metres(p, m.Point(k + 1)) : 0;
    if (m.HasRange() && k < m.first) return {toNext + Along(m, k + 1, m.first), true};
    return {toNext + Along(m, k + 1, last), false};
  }
  const float toNext = Metres(p, m.Point(k));
  if (m.HasRange() && k >= m.last) return {toNext + Along(m, k, m.last), true};
  return {toNext + Along(m, k, 0), false};
}

// Behind: going back against the travel direction.
Step BehindOnLink(const TmqRoadModel& m, bool forward, bool own, int32_t k, const TmqScenePoint& p) {
  const int32_t last = m.count - 1;
  Step s;
  if (!own) {
    if (m.HasRange())
      s = {forward ? Along(m, last, m.last) : Along(m, 0, m.first), true};
    else
      s.distance = Along(m, 0, last);
    return s;
  }
  if (m.HasRange() && k >= m.first && k < m.last) return {0, true};
  // Going back on a forward link leads to point k, the start of the vehicle's segment; on a
  // reversed link it leads to point k + 1.
  if (forward) {
    const float back = Metres(p, m.Point(k));
    if (m.HasRange() && k >= m.last) return {back + Along(m, k, m.last), true};
    return {back + Along(m, k, 0), false};
  }
  const float back = k < last ? Metres(p, m.Point(k + 1)) : 0;
  if (m.HasRange() && k < m.first) return {back + Along(m, k + 1, m.first), true};
  return {back + Along(m, k + 1, last), false};
}

// The input of one search. The pointers are borrowed for the call, and k comes from the revision
// block as it stands, so WalkRoute clamps it to the model in hand.
struct Walk {
  TmqEngine* engine;
  TmqRouteDisplay* display;
  const TmqGlRoadModelSource* source;
  int32_t link, cell;
  float limit;
  const TmqScenePoint* p;
  int32_t k;
};

// Reads the range from the model, so it has to run while the model is still held. first and last
// stay in model order whatever the travel direction; d is the total since the vehicle.
void FillHit(const TmqShapeRecord& rec, const TmqRoadModel& m, int32_t segment, int32_t linkInSegment, float d,
             TmqRangeHit* hit) {
  hit->first = m.first;
  hit->last = m.last;
  hit->link = static_cast<int16_t>(RecordLink(rec));
  hit->direction = static_cast<int16_t>(RecordDirection(rec));
  hit->cell = RecordCell(rec);
  hit->segment = segment;
  hit->linkInSegment = linkInSegment;
  hit->distance = d;
}

// Walks the route from the vehicle's link forwards or backwards until a range
// is reached (1) or the distance passes the limit or the route ends (0).
int WalkRoute(const Walk& w, bool ahead, TmqRangeHit* hit) {
  const TmqRouteDisplay* d = w.display;
  ShapeTables t;
  if (d == nullptr || d->route == nullptr || !ReadShapeTables(d->shapes, &t)) return 0;
  const TmqGlRoadModelSource* s = w.source;
  if (s == nullptr || s->findRouteLink == nullptr) return 0;
  int16_t s0 = -1, l0 = -1;
  const TmqRouteVehicle& v = d->vehicle;
  // The start is looked up with the travel direction as well as the link. Without a place on the
  // route there is nothing to walk from, and the search ends with 0.
  if (s->findRouteLink(s->context, w.cell, w.link, (v.state & kVehicleDirectionBit) != 0 ? 1 : 0, &s0, &l0) != 0 ||
      s0 < 0 || s0 >= d->route->segmentCount)
    return 0;
  const TmqRouteHolderView* route = d->route;
  TmqGlState* state = tmq_gl_StateOf(w.engine);
  std::vector<int32_t> visible(kTmqSlabVisibleCells);
  const int32_t listed = state != nullptr ? ListVisible(s, state, visible.data(), kTmqSlabVisibleCells) : 0;
  float distance = 0;
  const int32_t step = ahead ? 1 : -1;
  for (int32_t seg = s0; seg >= 0 && seg < route->segmentCount; seg += step) {
    const TmqRouteLegView& leg = route->segments[seg];
    // Completed legs are passed over only when looking ahead; the walk back goes through them,
    // since a range just left may lie there.
    if (ahead && leg.Completed()) continue;
    const int32_t links = leg.LinkCount();
    // Shape records are found by a link number counted over the whole route. After a leg of 3
    // links, link 2 of the next leg is number 5.
    const int32_t base = LinksBefore(route, seg);
    int32_t i = seg == s0 ? l0 : (ahead ? 0 : links - 1);
    for (; i >= 0 && i < links; i += step) {
      int32_t first = 0, count = 0;
      if (!RecordsOf(t, base + i, &first, &count)) return 0;
      // The shape links in the walk's direction; on the vehicle's route link
      // from its own shape link on, the ones on its other side lie the other way.
      int32_t from = ahead ? 0 : count - 1;
      if (seg == s0 && i == l0) {
        // Without a match, from keeps the end where the walk enters; with several matches the last
        // one counts.
        for (int32_t r = 0; r < count; ++r)
          if (RecordLink(t.records[first + r]) == w.link && RecordCell(t.records[first + r]) == w.cell) from = r;
      }
      for (int32_t r = from; r >= 0 && r < count; r += step) {
        const TmqShapeRecord& rec = t.records[first + r];
        HeldModel held;
        // A link without a model cannot be measured, so the walk ends here instead of going on
        // with a distance that is too short.
        if (!FindModel(s, visible.data(), std::max(listed, 0), RecordCell(rec), RecordLink(rec), &held)) return 0;
        const bool own = RecordLink(rec) == w.link && RecordCell(rec) == w.cell;
        const bool forward = RecordForward(rec);
        // Keeps k and k + 1 inside the model: 10 points allow 0 to 8, and a model of fewer than
        // two points gives 0.
        const int32_t k = std::clamp(w.k, 0, std::max(held.model.count - 2, 0));
        const Step st = ahead ? AheadOnLink(held.model, forward, own, k, *w.p)
                              : BehindOnLink(held.model, forward, own, k, *w.p);
        distance += st.distance;
        // The hit is written only within the limit, so a caller's hit stays untouched when the
        // result is 0. This has to come before Give, which hands the model back.
        if (st.found && distance <= w.limit) FillHit(rec, held.model, seg, i, distance, hit);
        Give(s, &held);
        // A distance equal to the limit still counts. With a limit of 100, two links of 40 and 35
        // without a range and a range 20 into the third give 95 and a hit; 30 into it gives 105
        // and none.
        if (distance > w.limit) return 0;
        if (st.found) return 1;
      }
    }
  }
  return 0;
}

}  // namespace

// Differences are scaled by 100 before they are cut to integers, so short segments keep their
// direction: 0.5 m by 0.25 m becomes 50 and 25 instead of 0 and 0.
int16_t tmq_gl_ModelHeading(const TmqScenePoint& from, const TmqScenePoint& to, bool alongModel) {
  TmqScenePoint a = from, b = to;
  if (!alongModel) std::swap(a, b);
  const int32_t hx = static_cast<int32_t>((int64_t{b.x} - a.x) / 65536.0 * kHeadingScale);
  const int32_t hy = static_cast<int32_t>((int64_t{b.y} - a.y) / 65536.0 * kHeadingScale);
  return static_cast<int16_t>(tmq_geo_Bearing(hy, hx));
}

// Takes the vehicle's segment from the revision block, so modelSegment has to be set for the same
// link and point beforehand; without a GL state segment 0 is used.
int tmq_gl_FindRangeAhead(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                          int32_t link, int32_t cell, float limit, const TmqScenePoint* p, TmqRangeHit* hit) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  const Walk w{engine, display, source, link, cell, limit, p, s != nullptr ? s->revision.modelSegment : 0};
  return WalkRoute(w, true, hit);
}

int tmq_gl_FindRangeBehind(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                           int32_t link, int32_t cell, float limit, const TmqScenePoint* p, TmqRangeHit* hit) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  const Walk w{engine, display, source, link, cell, limit, p, s != nullptr ? s->revision.modelSegment : 0};
  return WalkRoute(w, false, hit);
}

// Needs a display and a modelSegment already set. The range fields are filled only when a range is
// found ahead; in the other cases just the state changes and they keep their earlier values.
void tmq_gl_FindSugRouteRangeState(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source,
                                   const TmqScenePoint* p) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return;
  TmqSugRouteRevision& r = s->revision;
  r.rangeState = kTmqRangeNone;
  const int32_t link = d->vehicle.link, cell = d->vehicle.cellId;
  const int32_t k = r.modelSegment;
  TmqRangeHit behind, ahead;
  bool found = false;
  if (tmq_gl_FindRangeBehind(engine, d, source, link, cell, kTmqRangeSearchNear, p, &behind)) {
    // The two searches share one window of 200 m: a range 30 m behind leaves 170 m ahead. A
    // vehicle on a range finds it in both directions at distance 0.
    found = tmq_gl_FindRangeAhead(engine, d, source, link, cell, kTmqRangeSearchWide - behind.distance, p, &ahead);
    if (!found) {
      r.rangeState = kTmqRangeBehind;
      return;
    }
  } else {
    found = tmq_gl_FindRangeAhead(engine, d, source, link, cell, kTmqRangeSearchNear, p, &ahead);
    if (!found) return;
  }
  r.firstPoint = ahead.first;
  r.lastPoint = ahead.last;
  r.routeSegment = static_cast<int16_t>(ahead.segment);
  r.linkInSegment = static_cast<int16_t>(ahead.linkInSegment);
  r.rangeLink = ahead.link;
  r.rangeDirection = ahead.direction;
  r.rangeCell = ahead.cell;
  const int32_t dir = ahead.direction;
  // For a forward link and a range from 3 to 5, segment 2 fails this test and is ahead, 4 is on
  // and 6 is behind. For direction 1 the order turns round: 6 is ahead, 4 on and 2 behind.
  if (ahead.link == link && ahead.cell == cell && (dir != 0 || k >= ahead.first) && (dir != 1 || k < ahead.last)) {
    const bool on = (dir == 0 && k < ahead.last) || (dir == 1 && k >= ahead.first);
    r.rangeState = on ? kTmqRangeOn : kTmqRangeBehind;
    return;
  }
  r.rangeState = kTmqRangeAhead;
}

int tmq_gl_GetSugRouteRevizeParam(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || d == nullptr) return TMQ_GL_MISSING;
  TmqSugRouteRevision& r = s->revision;
  // Cleared first and set again as the last step, so that an early return leaves the block marked
  // as not valid even where some fields have already been written.
  r.valid = 0;
  const TmqRouteVehicle& v = d->vehicle;
  const uint32_t match = (v.state >> kMatchClassShift) & 7u;
  if (match != 1 && match != 3) {
    r.rangeState = kTmqRangeNone;
    return TMQ_GL_BAD_VALUE;
  }
  if (tmq_gl_IsIdExcluded(s, kTmqRevisionExcludedId)) return TMQ_GL_BAD_VALUE;
  if (d->linkShape == nullptr) return TMQ_GL_BAD_VALUE;
  const bool fine = LevelOf(source, v.cellId) == kFineLevel;
  auto* block = static_cast<TmqMapPoint*>(tmq_gl_AllocWork(fine ? kShapeBlockFine : kShapeBlockCoarse));
  if (block == nullptr) {
    tmq_gl_SetError(s, TMQ_GL_CREATE_FAILED, __LINE__, "tmq_gl_GetSugRouteRevizeParam", kSuggestFile);
    return TMQ_GL_CREATE_FAILED;
  }
  // n goes in as the room in the block and comes back as the number of points, which is clamped
  // before it is used.
  int32_t n = kTmqRevisionShapePoints;
  const int rc = d->linkShape(v.link, v.cellId, kShapeLayerKind, block, &n, nullptr, nullptr);
  if (rc != 0) {
    tmq_gl_FreeWork(block);
    tmq_gl_SetError(s, rc, __LINE__, "tmq_gl_GetSugRouteRevizeParam", kSuggestFile);
    return rc;
  }
  n = std::clamp(n, 0, kTmqRevisionShapePoints);
  std::vector<int32_t> visible;
  int32_t listed = 0;
  // The visible cells are listed only above the fine level; at the fine level FindModel gets an
  // empty list.
  if (!fine) {
    visible.resize(kTmqSlabVisibleCells);
    listed = ListVisible(source, s, visible.data(), kTmqSlabVisibleCells);
    if (listed < 0) {
      tmq_gl_FreeWork(block);
      tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_GetSugRouteRevizeParam", kSuggestFile);
      return TMQ_GL_BAD_VALUE;
    }
  }
  HeldModel held;
  if (!FindModel(source, visible.data(), listed, v.cellId, v.link, &held)) {
    tmq_gl_FreeWork(block);
    r.rangeState = kTmqRangeNone;
    return TMQ_GL_BAD_VALUE;
  }
  // For failures while both the work block and the model are held. It must not be called once the
  // block has been freed below, or the block would be freed twice.
  auto fail = [&] {
    tmq_gl_FreeWork(block);
    Give(source, &held);
    tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_GetSugRouteRevizeParam", kSuggestFile);
    return TMQ_GL_BAD_VALUE;
  };
  const TmqMapPoint at{v.x, v.y};
  // The vehicle's share of the link's length, measured on the map shape, is carried over to the
  // model's points, which need not match the shape's.
  const float f = tmq_gl_PolylineFraction(block, n, &at, 1);
  if (f < 0) return fail();
  const TmqRoadModel& m = held.model;
  std::vector<TmqScenePoint> points(static_cast<size_t>(m.count));
  for (int32_t i = 0; i < m.count; ++i) points[i] = m.Point(i);
  TmqScenePoint q{};
  const int32_t k = tmq_gl_PointAtFraction(engine, points.data(), m.count, f, &q, nullptr);
  r.modelSegment = static_cast<int16_t>(k);
  // Checked before points[k + 1] is read for the heading.
  if (m.count < 2 || k < 0 || k >= m.count - 1) return fail();
  r.heading = tmq_gl_ModelHeading(points[k], points[k + 1], (v.state & kVehicleDirectionBit) != 0);
  double sx = 0, sy = 0;
  if (tmq_geo_LatScaleD(v.x, v.y, &sx, &sy) != 0 || sx <= 0 || sy <= 0) return fail();
  ModelPointToMap(held.cell, q, &r.x, &r.y);
  // Turns the fixed-point height into map units at this latitude: 10 m with sx = 0.8 gives 12.5,
  // and adding 0.5 before the cut makes it 13.
  r.height = static_cast<int32_t>(q.z / 65536.0 / sx + 0.5);
  tmq_gl_FreeWork(block);
  // The search reads modelSegment, stored above, and holds further models of its own while this
  // one is still held.
  if (d->route != nullptr && d->route->state != 0 && d->shapes != nullptr)
    tmq_gl_FindSugRouteRangeState(engine, d, source, &q);
  else
    r.rangeState = kTmqRangeNone;
  Give(source, &held);
  r.cell = v.cellId;
  r.link = static_cast<int16_t>(v.link);
  r.valid = 1;
  return TMQ_GL_OK;
}
