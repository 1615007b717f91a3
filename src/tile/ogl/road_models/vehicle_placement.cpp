// The vehicle on the road models of the map update and its placement state.
#include "tile/ogl/road_models/vehicle_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/ogl/road_models/vehicle_revision.h"
#include "tile/route/route.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

using namespace road_model_access;

// The match class sits in bits 24 to 26 of the vehicle state; Place() masks it with 7 after this
// shift.
constexpr uint32_t kMatchClassShift = 24;
constexpr int32_t kExcludedId = 10;
constexpr int kModelBlockKind = 3;
// The GL slots of the stencil passes: the stencil function, operation and enabling.
constexpr int kSlotEnable = 60;
constexpr int kSlotStencilFunc = 78;
constexpr int kSlotStencilOp = 80;
// Set together by a placement on a model and cleared together when placing fails, so a failed
// update leaves neither bit from an earlier one.
constexpr uint32_t kPlacedBits = kGlPlacementValid | kGlPlacementOnModel;

uint8_t StateOf(uint32_t word) { return static_cast<uint8_t>(word & kGlPlacementStateMask); }

// Replaces the state and distance bits, keeping the other flags.
void PutState(TmqGlPlacement& p, uint8_t state, uint16_t distance) {
  // Both fields are cleared before the new values go in, since OR alone would mix them with the
  // old ones. State 2 at 150 m gives 150 << 4 | 2 = 0x962. The state is not masked, so it must fit
  // the low four bits.
  p.word = (p.word & ~(kGlPlacementStateMask | kGlPlacementDistanceMask)) | state |
           (static_cast<uint32_t>(distance) << kGlPlacementDistanceShift);
}

// 3-D length in whole metres of a model segment: the integer square root of
// the rounded squared length.
float Length3(const TmqScenePoint& a, const TmqScenePoint& b) {
  // Model coordinates are 16.16 metres. One operand is widened to 64 bits first, so the difference
  // of two far points cannot overflow.
  const double dx = (int64_t{b.x} - a.x) / 65536.0, dy = (int64_t{b.y} - a.y) / 65536.0,
               dz = (int64_t{b.z} - a.z) / 65536.0;
  // Rounding comes before the root, so very short segments count as nothing: 0.5 m squares to 0.25
  // and rounds to 0. A 3 m by 4 m step gives 25 and so 5 m.
  const double sq = std::round(dx * dx + dy * dy + dz * dz);
  return static_cast<float>(tmq_geo_FloorRoot(static_cast<uint64_t>(std::max(sq, 0.0))));
}

// Length along the model between two point indices (either order).
float Along3(const TmqRoadModel& m, int32_t i, int32_t j) {
  float d = 0;
  // The lower index is raised to 0 and the walk ends at the model's last point, so indices outside
  // the model shorten the sum instead of reading past the points. Equal indices give 0.
  for (int32_t a = std::max(std::min(i, j), 0); a < std::max(i, j) && a + 1 < m.count; ++a)
    d += Length3(m.Point(a), m.Point(a + 1));
  return d;
}

// A default-constructed value is the "nothing found" answer of both walks; their callers read only
// the distance.
struct Walked {
  float distance = -1;  // -1: no model to measure on
  bool reached = false;  // a marked range was reached
};

// The distance from the vehicle ahead along the route's shape links to the
// next marked range: stops at a range, past `limit`, or where a shape link has
// no model (-1). Running out of shape links without a range gives -1.
Walked WalkAhead(const ShapeTables& t, const TmqGlRoadModelSource* source, int32_t s, int32_t k,
                 const TmqScenePoint& q, float ahead, float limit) {
  // The distance starts at -1 and becomes 0 once the first model is found. A later link without a
  // model discards what was summed so far, because a sum with a hole in it would be too short.
  Walked w;
  for (int32_t j = s; j < t.recordCount; ++j) {
    const TmqShapeRecord& rec = t.records[j];
    HeldModel held;
    if (!FindModel(source, nullptr, 0, RecordCell(rec), RecordLink(rec), &held)) return Walked{};
    if (w.distance < 0) w.distance = 0;
    const TmqRoadModel& m = held.model;
    const int32_t last = m.count - 1;
    const bool forward = RecordForward(rec);
    if (j == s) {
      // The vehicle stands on segment k, between points k and k + 1, and the range spans points
      // first to last. Driving forward the range is still ahead while k < first; driving against
      // the model it is ahead while k >= last.
      const bool rangeAhead = m.HasRange() && (forward ? k < m.first : k >= m.last);
      if (rangeAhead) {
        // The first piece runs from the vehicle to the next point in driving direction, the rest
        // from point to point. Forward with k = 2 and first = 5: q to point 3, then 3 to 5.
        // Backward with k = 7 and last = 5: q to point 7, then 7 to 5.
        w.distance += forward ? Length3(q, m.Point(k + 1)) + Along3(m, k + 1, m.first)
                              : Length3(q, m.Point(k)) + Along3(m, k, m.last);
        w.reached = true;
      } else {
        // No range ahead on the vehicle's own link, so the walk takes the whole remainder of the
        // link, as measured by the caller.
        w.distance += ahead;
      }
    } else if (m.HasRange()) {
      // Later links are entered at one end: at point 0 when driven forward, at the last point
      // otherwise. The distance counts to the edge of the range that is met first.
      w.distance += forward ? Along3(m, 0, m.first) : Along3(m, last, m.last);
      w.reached = true;
    } else {
      w.distance += Along3(m, 0, last);
    }
    // The model is given back before every return below; m refers into held and must not be used
    // after this.
    Give(source, &held);
    // A result past the limit comes back as it is, with reached false. The caller takes such a
    // distance as "further than any threshold".
    if (w.reached || w.distance > limit) return w;
  }
  return Walked{};
}

// The distance back from the vehicle to the end of the last marked range
// passed, -1 when none lies within `limit`.
Walked WalkBehind(const ShapeTables& t, const TmqGlRoadModelSource* source, int32_t s, int32_t k,
                  const TmqScenePoint& q, float behind, float limit) {
  // This starts at 0 rather than -1, as each way of finding nothing returns a fresh Walked.
  Walked w{0, false};
  for (int32_t j = s; j >= 0 && j < t.recordCount; --j) {
    const TmqShapeRecord& rec = t.records[j];
    HeldModel held;
    if (!FindModel(source, nullptr, 0, RecordCell(rec), RecordLink(rec), &held)) return Walked{};
    const TmqRoadModel& m = held.model;
    const int32_t last = m.count - 1;
    const bool forward = RecordForward(rec);
    if (j == s) {
      // Mirror image of the test in WalkAhead: driving forward, a range lies behind once k >=
      // last; driving backward, once k < first.
      const bool rangeBehind = m.HasRange() && (forward ? k >= m.last : k < m.first);
      if (rangeBehind) {
        w.distance += forward ? Length3(q, m.Point(k)) + Along3(m, k, m.last)
                              : Length3(q, m.Point(k + 1)) + Along3(m, k + 1, m.first);
        w.reached = true;
      } else {
        w.distance += behind;
      }
    } else if (m.HasRange()) {
      // Earlier links are measured from the end the vehicle left them by, back to the range edge
      // it passed last.
      w.distance += forward ? Along3(m, last, m.last) : Along3(m, 0, m.first);
      w.reached = true;
    } else {
      w.distance += Along3(m, 0, last);
    }
    Give(source, &held);
    // The limit is tested before reached, so a range found too far back counts as none: with a
    // limit of 50 m, a range end 60 m behind gives -1.
    if (w.distance > limit) return Walked{};
    if (w.reached) return w;
  }
  return Walked{};
}

// Rounds to the nearest metre and saturates at 65535, the most the 16-bit distance field holds:
// 12.4 becomes 12, 12.5 becomes 13.
uint16_t WholeMetres(float d) { return static_cast<uint16_t>(std::clamp(d + 0.5f, 0.0f, 65535.0f)); }

// The stencil view condition: the tilted GL view of buffer objects close
// enough, with the stencil passes allowed (the start-up allows them in the
// buffer-object drawing mode).
bool StencilView(const TmqGlContext* c, const TmqGlState* s, uint32_t renderMode) {
  // PlaceOnModel uses the answer to accept a vehicle that has a model position but no range state;
  // outside this view such a vehicle counts as not placed.
  return renderMode == kTmqRenderModeBuffers && s->display.projectionKind == 2 &&
         s->display.mapScale <= kTmqPlacementStencilScale && (s->control.options & kGlOptStencil) != 0 &&
         c->funcs.slot[kSlotStencilFunc] != nullptr && c->funcs.slot[kSlotStencilOp] != nullptr &&
         c->funcs.slot[kSlotEnable] != nullptr && tmq_gl_IsIdExcluded(s, kExcludedId) == 0;
}

// The vehicle's shape link on the route (class 1), -1 when it is not on it.
int32_t VehicleShapeLink(TmqRouteDisplay* d, const ShapeTables& t) {
  // Stays -1 if the lookup finds nothing. The bounds are checked before the record is read, and
  // the record must also match the vehicle's own link.
  int32_t s = -1;
  tmq_tile_LocateVehicleOnRoute(d, d->route, &s, nullptr, nullptr, nullptr);
  if (s < 0 || s >= t.recordCount || !tmq_tile_IsVehicleShapeLink(d->vehicle, t.records[s])) return -1;
  return s;
}

// The arguments of one placement, bundled for the helpers. The view is held by reference and
// nothing here is owned, so an instance must not outlive the call that made it.
struct Placing {
  TmqEngine* engine;
  TmqGlContext* c;
  TmqGlState* s;
  TmqRouteDisplay* d;
  const TmqGlRoadModelSource* source;
  const TmqPlacementView& view;
};

// The vehicle on the height profile of a link without a model: 0 placed, 1 not.
int PlaceOnProfile(const Placing& p, TmqMapPoint* points, int32_t n, int32_t startLevel, int32_t endLevel) {
  // The height runs linearly from the start level to the end level over the link's length. With
  // the default 3 m steps, levels 10 and 20 are 3 m and 6 m; 40 m into a 100 m link the vehicle is
  // at 3 + 40 * 0.03 = 4.2 m.
  TmqGlPlacement& pl = p.s->placement;
  if (p.view.renderMode == kTmqRenderModeLayers || p.s->display.projectionKind != 2 ||
      (startLevel == 0 && endLevel == 0))
    return kTmqPlacementNotPlaced;
  const TmqRouteVehicle& v = p.d->vehicle;
  // For travel against the link, points and levels are turned round together, so each level stays
  // with its own end. The caller's buffer is changed in place.
  if ((v.state & kVehicleDirectionBit) == 0) {
    std::reverse(points, points + n);
    std::swap(startLevel, endLevel);
  }
  const TmqMapPoint at{v.x, v.y};
  TmqMapPoint g{};
  int32_t j = -1;
  if (tmq_geo_NearestOnPolyline(n, points, &at, &g, &j) != 0 || j < 0 || j >= n) return kTmqPlacementNotPlaced;
  double sx = 0, sy = 0;
  if (tmq_geo_LatScaleD(v.x, v.y, &sx, &sy) != 0 || sx <= 0 || sy <= 0) return kTmqPlacementNotPlaced;
  // Map units are scaled to metres with the factors at the vehicle's position, applied to the
  // whole link; each length is a whole number of metres.
  auto metres = [&](const TmqMapPoint& a, const TmqMapPoint& b) {
    const double dx = (int64_t{b.x} - a.x) * sx, dy = (int64_t{b.y} - a.y) * sy;
    return static_cast<float>(tmq_geo_FloorRoot(static_cast<uint64_t>(std::max(std::round(dx * dx + dy * dy), 0.0))));
  };
  float total = 0, toJ = 0;
  // toJ collects the segments before the one holding the nearest point; the piece from points[j]
  // to that point is added below.
  for (int32_t i = 0; i + 1 < n; ++i) {
    const float len = metres(points[i], points[i + 1]);
    if (i < j) toJ += len;
    total += len;
  }
  const float h0 = tmq_gl_LevelHeight(p.view.levelHeights, startLevel);
  const float h1 = tmq_gl_LevelHeight(p.view.levelHeights, endLevel);
  // A link whose length rounds to 0 gets no slope, which avoids the division and leaves the
  // vehicle at the start height.
  const float rise = total > 0 ? (h1 - h0) / total : 0;
  const float z = h0 + (toJ + metres(points[j], g)) * rise;
  pl.heightMetres = z;
  pl.x = g.x;
  pl.y = g.y;
  // The height is also kept in map units, converted with the x scale, beside the value in metres.
  pl.height = static_cast<int32_t>(z / sx + 0.5);
  pl.segment = -1;
  // A profile placement is valid but not on a model, and it carries no range state, so leftovers
  // of an earlier model placement are removed.
  pl.word = (pl.word & ~(kGlPlacementStateMask | kGlPlacementDistanceMask | kGlPlacementOnModel)) | kGlPlacementValid;
  pl.heading = p.view.heading;
  return TMQ_GL_OK;
}

// The vehicle on the model of its link: 0 placed, else not.
int PlaceOnModel(const Placing& p, int32_t s, const TmqMapPoint* points, int32_t n, HeldModel& held) {
  TmqGlPlacement& pl = p.s->placement;
  const TmqRouteVehicle& v = p.d->vehicle;
  // A vehicle on the route is placed only if the 3-D data matches the running data set, the blocks
  // ahead were found present and the route is in state 1. This returns before anything is written.
  if (s >= 0 && ((pl.word & kGlPlacementSameDataSet) == 0 || (pl.word & kGlPlacementBlocksMissing) != 0 ||
                 p.d->route == nullptr || p.d->route->state != 1))
    return TMQ_GL_PLACEMENT_OFF;
  const bool stencil = StencilView(p.c, p.s, p.view.renderMode);
  const TmqMapPoint at{pl.x, pl.y};
  // Place() has put the matched vehicle position into pl.x and pl.y. Its fraction along the link's
  // map shape is carried over to the model polyline, whose length and points may differ.
  const float f = tmq_gl_PolylineFraction(points, n, &at, 1);
  if (f < 0) return TMQ_GL_BAD_VALUE;
  const TmqRoadModel& m = held.model;
  std::vector<TmqScenePoint> model(static_cast<size_t>(m.count));
  for (int32_t i = 0; i < m.count; ++i) model[i] = m.Point(i);
  TmqScenePoint q{};
  float length = 0;
  const int32_t k = tmq_gl_PointAtFraction(p.engine, model.data(), m.count, f, &q, &length);
  pl.segment = static_cast<int16_t>(k);
  // Segment k needs a point k + 1, which the heading below reads, so a model of fewer than two
  // points is refused here.
  if (k < 0 || k >= m.count - 1) return TMQ_GL_BAD_VALUE;
  const bool along = (v.state & kVehicleDirectionBit) != 0;
  // The fraction counts from the model's start whatever the driving direction. With f = 0.25 on
  // 200 m, 150 m lie ahead and 50 m behind when driving along the model, and the reverse when
  // driving against it.
  const float ahead = along ? (1 - f) * length : f * length;
  const float behind = length - ahead;
  pl.heading = tmq_gl_ModelHeading(model[k], model[k + 1], along);
  double sx = 0, sy = 0;
  // The sum is formed in 64 bits, as two large cell edges could overflow 32.
  const int32_t cx = static_cast<int32_t>((int64_t{held.cell.x0} + held.cell.x1) / 2);
  const int32_t cy = static_cast<int32_t>((int64_t{held.cell.y0} + held.cell.y1) / 2);
  // In the buffer mode the scale is taken at the centre of the cell, otherwise at the vehicle.
  const bool atCentre = p.view.renderMode == kTmqRenderModeBuffers;
  if (tmq_geo_LatScaleD(atCentre ? cx : v.x, atCentre ? cy : v.y, &sx, &sy) != 0 || sx <= 0 || sy <= 0)
    return TMQ_GL_BAD_VALUE;
  // Replaces the matched position by the point on the model; the fraction above had to be taken
  // before this.
  ModelPointToMap(held.cell, q, &pl.x, &pl.y);
  pl.heightMetres = static_cast<float>(q.z / 65536.0);
  pl.height = static_cast<int32_t>(q.z / 65536.0 / sx + 0.5);
  pl.word |= kPlacedBits;
  // Off the route there are no shape links to search for ranges, so the state is none. The
  // placement then stands only in the stencil view; otherwise the caller clears the bits just set.
  if (s < 0) {
    PutState(pl, kTmqPlacementNone, 0);
    pl.segment = -1;
    return stencil ? TMQ_GL_OK : TMQ_GL_PLACEMENT_OFF;
  }
  // The range covers the segments from first up to, but not including, last: points 3 to 6 mean
  // segments 3, 4 and 5.
  if (m.HasRange() && k >= m.first && k < m.last) {
    PutState(pl, kTmqPlacementOnRange, 0);
    return TMQ_GL_OK;
  }
  // The lock covers the walk over the route's shape tables. The result is kept in a variable so
  // that the unlock is always reached.
  tmq_tile_RouteLock(p.d);
  int result = tmq_gl_UpdatePlacementState(p.engine, p.d, p.source, s, behind, ahead, &q, k);
  tmq_tile_RouteUnlock(p.d);
  // In the stencil view the model position is kept even with no range near or with placement
  // switched off; only the state is dropped.
  if (result != 0 && stencil) {
    result = TMQ_GL_OK;
    PutState(pl, kTmqPlacementNone, 0);
    pl.segment = -1;
  }
  return result;
}

int Place(const Placing& p) {
  TmqGlPlacement& pl = p.s->placement;
  TmqRouteDisplay* d = p.d;
  const TmqRouteVehicle& v = d->vehicle;
  const uint32_t match = (v.state >> kMatchClassShift) & 7u;
  // Class 1 is a vehicle matched to the route. Class 3 has no route link and is accepted only in
  // the buffer mode, where its link shape is asked for directly.
  if (!(match == 1 || (match == 3 && p.view.renderMode == kTmqRenderModeBuffers))) return TMQ_GL_BAD_VALUE;
  pl.x = v.x;
  pl.y = v.y;
  int32_t s = -1, link = v.link, cell = v.cellId;
  if (match == 1) {
    ShapeTables t;
    if (!ReadShapeTables(d->shapes, &t) || (s = VehicleShapeLink(d, t)) < 0) return TMQ_GL_BAD_VALUE;
    // The route's shape record decides the link and cell from here on, replacing those of the
    // vehicle.
    link = RecordLink(t.records[s]);
    cell = RecordCell(t.records[s]);
  }
  auto* points = static_cast<TmqMapPoint*>(tmq_gl_AllocWork(sizeof(TmqMapPoint) * kTmqPlacementShapePoints));
  if (points == nullptr) return kTmqPlacementNoBuffer;
  int32_t n = 0, startLevel = 0, endLevel = 0;
  if (s < 0) {
    int16_t sh = 0, eh = 0;
    n = kTmqPlacementShapePoints;
    // n goes in as the buffer's capacity and comes back as the point count. A missing callback or
    // a failure makes it 0, which ends as "not placed".
    if (p.view.renderMode != kTmqRenderModeBuffers || d->linkShape == nullptr ||
        d->linkShape(link, cell, kShapeLayerKind, points, &n, &sh, &eh) != 0)
      n = 0;
    startLevel = sh, endLevel = eh;
  } else {
    int8_t sh = 0, eh = 0;
    n = tmq_tile_GetShapeLinkPoints(d, s, points, kTmqPlacementShapePoints, 0, 0, &sh, &eh);
    startLevel = sh, endLevel = eh;
  }
  // Guards the buffer against a negative count or one above its capacity.
  n = std::clamp(n, 0, kTmqPlacementShapePoints);
  int result = kTmqPlacementNotPlaced;
  if (n > 0) {
    HeldModel held;
    // The profile is used only when the link has no model. A model on which placing fails does not
    // fall back to it.
    if (FindModel(p.source, nullptr, 0, cell, link, &held)) {
      result = PlaceOnModel(p, s, points, n, held);
      Give(p.source, &held);
    } else {
      result = PlaceOnProfile(p, points, n, startLevel, endLevel);
    }
  }
  tmq_gl_FreeWork(points);
  return result;
}

// Whether the city block of a road model's cell holds the model's block as a
// square of its own (a road structure's deck): it is there with the model.
bool SquareOfCell(TmqDalCell* cell, uint32_t id) {
  struct Find {
    uint32_t id;
    bool found = false;
  } find{id};
  TmqGlCityCellVisitor v;
  v.context = &find;
  v.square = [](void* c, const TmqSquareGroup&, const TmqSquareRecord& square, ByteSpan) {
    auto& f = *static_cast<Find*>(c);
    // found is rewritten for every square, so the callback returns false on a match to end the
    // scan; a further square would overwrite the hit.
    f.found = static_cast<uint32_t>(square.id) == f.id;
    return !f.found;
  };
  tmq_gl_ReadCityCell(cell, &v);
  return find.found;
}

}  // namespace

TmqPlacementDecision tmq_gl_DecidePlacementState(float c, float e, int32_t approach, int32_t leave, int32_t gap,
                                                 uint8_t previous) {
  // The vehicle is between two ranges that lie close together. With a gap of 100 m, 30 m ahead and
  // 50 m behind make 80, and a vehicle that already had a state stays "on range", so the state
  // does not flicker between them.
  if (c >= 0 && e >= 0 && c + e <= static_cast<float>(gap)) {
    if (previous != kTmqPlacementNone) return {kTmqPlacementOnRange, 0, 0};
    // Without an earlier state the gap is not bridged: only the range ahead can count, and the one
    // behind is not reported.
    if (c < static_cast<float>(approach)) return {kTmqPlacementApproaching, WholeMetres(c), 0};
    return {kTmqPlacementNone, 0, kTmqPlacementNotPlaced};
  }
  // Just past wins when both tests hold: with leave 50, approach 200 and gap 20, 30 m behind and
  // 100 m ahead give "just past, 30 m". A distance of -1 fails either test, and one equal to its
  // threshold is already outside.
  if (e >= 0 && e < static_cast<float>(leave)) return {kTmqPlacementJustPast, WholeMetres(e), 0};
  if (c >= 0 && c < static_cast<float>(approach)) return {kTmqPlacementApproaching, WholeMetres(c), 0};
  return {kTmqPlacementNone, 0, kTmqPlacementNotPlaced};
}

float tmq_gl_LevelHeight(const float* table, int32_t level) {
  // The level counts tenths of a step and its sign only mirrors the height. With 3 m steps, level
  // 25 is 3 + 3 + 0.5 * 3 = 7.5 m and level -25 is -7.5 m.
  const int32_t a = level < 0 ? -level : level;
  // Levels of 100 and more have no entry of their own: the last one's tenths go on.
  const int32_t k = std::min(a / 10, kTmqLevelHeightCount);
  float h = 0;
  for (int32_t i = 0; i < k && a >= 10; ++i) h += table[i];
  // The remaining tenths use the next step's height. Level 105 sums all ten entries to 30 m and
  // takes half of the last again, 31.5 m.
  h += table[std::min(k, kTmqLevelHeightCount - 1)] * 0.1f * static_cast<float>(a % 10);
  return level < 0 ? -h : h;
}

int tmq_gl_UpdatePlacementState(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source,
                                int32_t s, float behind, float ahead, const TmqScenePoint* q, int32_t k) {
  TmqGlState* st = tmq_gl_StateOf(engine);
  if (st == nullptr || d == nullptr || q == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  TmqGlPlacement& pl = st->placement;
  ShapeTables t;
  const bool tables = ReadShapeTables(d->shapes, &t);
  // The distances are stored unsigned; the cast brings back the sign they were set with.
  const int32_t approach = static_cast<int16_t>(pl.distances[0]);
  const int32_t leave = static_cast<int16_t>(pl.distances[1]);
  const int32_t gap = static_cast<int16_t>(pl.distances[2]);
  // The search ahead must reach as far as the larger of the two thresholds that its result is
  // compared with.
  const float l1 = static_cast<float>(std::max(approach, gap));
  const float c = tables ? WalkAhead(t, source, s, k, *q, ahead, l1).distance : -1;
  // Behind, the search needs only what could still matter: the leave distance, or the rest of the
  // gap if that is longer. With gap 300, leave 50 and a range 100 m ahead, it goes back 200 m.
  const float l2 = c > l1 ? static_cast<float>(leave) : std::max(static_cast<float>(gap) - c, static_cast<float>(leave));
  const float e = tables ? WalkBehind(t, source, s, k, *q, behind, l2).distance : -1;
  // The previous state is read from the word here, before PutState overwrites it.
  const TmqPlacementDecision decision = tmq_gl_DecidePlacementState(c, e, approach, leave, gap, StateOf(pl.word));
  PutState(pl, decision.state, decision.distance);
  return (pl.word & kGlPlacementOn) != 0 ? decision.result : TMQ_GL_PLACEMENT_OFF;
}

int tmq_gl_PlaceVehicleOnModels(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source,
                                const TmqPlacementView& view, TmqRevisedPosition* out) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr || d == nullptr || out == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  TmqGlPlacement& pl = s->placement;
  const int result = Place(Placing{engine, c, s, d, source, view});
  // On failure only the valid flag of out is written; its other fields keep what the caller had
  // there.
  if (result != 0) {
    pl.word &= ~(kGlPlacementStateMask | kPlacedBits);
    out->valid = 0;
  } else {
    *out = TmqRevisedPosition{1, StateOf(pl.word), pl.heading, pl.word >> kGlPlacementDistanceShift,
                              pl.x, pl.y, pl.height};
  }
  // With placement switched off the result is -9 even if out was filled, for example on a marked
  // range. Callers that want the position must look at out->valid.
  return (pl.word & kGlPlacementOn) != 0 ? result : TMQ_GL_PLACEMENT_OFF;
}

int tmq_gl_Set3DMode(TmqEngine* engine, int32_t on) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  // Only the lowest bit of the argument counts, so 2 switches placement off. State and position
  // stay as they are.
  s->placement.word = (on & 1) != 0 ? s->placement.word | kGlPlacementOn : s->placement.word & ~kGlPlacementOn;
  return TMQ_GL_OK;
}

int tmq_gl_Is3DActive(const TmqEngine* engine) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  return s != nullptr && (s->placement.word & kGlPlacementOn) != 0 && StateOf(s->placement.word) != 0 ? 1 : 0;
}

int tmq_gl_ClearPlacementState(TmqEngine* engine) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  // The distance bits are left standing; they mean something only together with a state.
  s->placement.word &= ~kGlPlacementStateMask;
  return TMQ_GL_OK;
}

int tmq_gl_SetPlacementParams(TmqEngine* engine, const char* name, const char* current, int32_t preloadMetres,
                              int16_t approach, int16_t leave, int16_t gap) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  TmqGlPlacement& pl = s->placement;
  pl.distances[0] = static_cast<uint16_t>(approach);
  pl.distances[1] = static_cast<uint16_t>(leave);
  pl.distances[2] = static_cast<uint16_t>(gap);
  // Kept in units of 100 m, rounded down: 1250 becomes 12, so 1200 m are checked. Anything below
  // 100 m, negatives included, becomes 0 and makes CheckModelsAhead return early with the blocks
  // marked missing.
  pl.distances[3] = static_cast<uint16_t>(std::clamp(preloadMetres / 100, 0, 0xFFFF));
  // Clearing the whole buffer also provides the terminator, since the copy below writes at most
  // size - 1 characters.
  std::memset(pl.dataSet, 0, sizeof(pl.dataSet));
  // Null or empty names never match, and then neither the stored name nor the catalogue bit is set
  // below.
  const bool same = name != nullptr && current != nullptr && name[0] != 0 && std::strcmp(name, current) == 0;
  pl.word = same ? pl.word | kGlPlacementSameDataSet : pl.word & ~kGlPlacementSameDataSet;
  if (same) {
    // The running data set's own name decides when its map is open; else the
    // name is kept for the check of the model blocks ahead.
    char own[32] = {};
    if (tmq_dal_get_version_text(own) == 0 && own[0] != 0) {
      if (std::strncmp(own, current, sizeof(own)) != 0) pl.word &= ~kGlPlacementSameDataSet;
    } else {
      std::strncpy(pl.dataSet, current, sizeof(pl.dataSet) - 1);
    }
    pl.word = tmq_hc_GetCatalogMode() == 0 ? pl.word | kGlPlacementCatalogueMode0
                                           : pl.word & ~kGlPlacementCatalogueMode0;
  }
  // The old state was judged by the old distances; dropping it also keeps the next decision from
  // bridging a gap because of it.
  pl.word &= ~kGlPlacementStateMask;
  return TMQ_GL_OK;
}

int tmq_gl_CheckModelsAhead(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_OK;
  TmqGlPlacement& pl = s->placement;
  // Missing is assumed first, so each early return leaves the bit set and PlaceOnModel refuses
  // vehicles on the route.
  pl.word |= kGlPlacementBlocksMissing;
  if (pl.distances[3] == 0 || d == nullptr || d->route == nullptr || d->route->state != 1 ||
      (pl.word & kGlPlacementSameDataSet) == 0)
    return TMQ_GL_OK;
  tmq_tile_RouteLock(d);
  // The shapes are built on demand, under the lock. A failure stores a non-zero value, so this
  // branch does not try again while that value stands.
  if (d->shapes != nullptr && d->shapes->built == 0 && d->buildShapes != nullptr && d->buildShapes(d) != 0)
    d->shapes->built = 3;
  ShapeTables t;
  int32_t first = -1;
  if (ReadShapeTables(d->shapes, &t)) {
    tmq_tile_LocateVehicleOnRoute(d, d->route, &first, nullptr, nullptr, nullptr);
    // A vehicle that could not be located gives -1, which becomes 0: the check then starts at the
    // beginning of the route.
    first = std::clamp(first, 0, std::max(t.recordCount - 1, 0));
  }
  const float limit = static_cast<float>(pl.distances[3]) * 100.0f;
  float along = 0;
  int32_t seen = 0, present = 0;
  uint32_t previous = 0;
  char own[32] = {};
  // Applies only when SetPlacementParams had to keep the name because the data set's own could not
  // be read; now that it can, the two are compared.
  const bool otherSet = pl.dataSet[0] != 0 && tmq_dal_get_version_text(own) == 0 &&
                        std::strncmp(own, pl.dataSet, sizeof(own)) != 0;
  bool refused = false;
  for (int32_t j = first; j >= 0 && j < t.recordCount && along < limit && !refused; ++j) {
    const TmqShapeRecord& rec = t.records[j];
    HeldModel held;
    // Links without a model are passed over and add nothing to the distance, unlike in the walks
    // for the ranges.
    if (!FindModel(source, nullptr, 0, RecordCell(rec), RecordLink(rec), &held)) continue;
    along += Along3(held.model, 0, held.model.count - 1);
    const uint32_t id = held.model.blockId;
    // The cell is searched while it is still held; the id was copied out, as the model goes back
    // on the next line.
    const bool inCell = id != 0 && SquareOfCell(&held.cell, id);
    Give(source, &held);
    // Id 0: the model has no block of its own; a square of its cell's block came with it.
    if (id == 0 || inCell || id == previous) continue;
    // Only a repeat directly after the same block is skipped. A block met again later is counted
    // in both totals, which keeps their comparison valid.
    previous = id;
    ++seen;
    // The first block that would be needed from a different data set ends the check with the bit
    // still set. Leaving the loop rather than returning keeps the unlock below in the path.
    if (otherSet) {
      refused = true;
      break;
    }
    bool found = false;
    if (source != nullptr && source->modelBlockPresent != nullptr) {
      found = source->modelBlockPresent(source->context, id) != 0;
    } else {
      // The block is fetched only to learn whether it exists and is put back at once, so no
      // reference stays behind.
      TmqDalBlockRef ref{};
      if (tmq_dal_get_3d_block(static_cast<int32_t>(id), kModelBlockKind, 0, &ref) == 0) {
        tmq_dal_put_3d_block(&ref, 0);
        found = true;
      }
    }
    present += found ? 1 : 0;
  }
  tmq_tile_RouteUnlock(d);
  // Models without blocks of their own (id 0) need none preloaded: nothing is missing.
  if (!refused && present == seen) pl.word &= ~kGlPlacementBlocksMissing;
  return TMQ_GL_OK;
}
