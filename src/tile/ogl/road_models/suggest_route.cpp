// The planned route on the 3-D road models.
#include "tile/ogl/road_models/suggest_route.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/routes.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/route/route.h"

namespace {

using namespace road_model_access;

// Walks the links of a planned route and turns their road models into slab sections and arrows.
// Building checks the route, locates the vehicle, sets up the work record and lists the visible
// cells; link models are then copied, moved to the common origin, trimmed at the route segment's
// ends or the vehicle, and added. The working polyline holds the current run of sections that join
// end to end, and new points are written behind it before they are counted. Arrows are placed when
// a run ends. Rendering draws slab and arrows and frees both.
constexpr const char* kSuggestFile = "tmq_gl_SuggestRoute";
constexpr uint32_t kMatchClassShift = 24;
constexpr uint32_t kOnRouteMatch = 1;
constexpr int32_t kNoSegment = -1;

// Offset of a cell's centre from the work record's origin, 16.16 metres.
void CellOffset(const TmqGlState* state, const TmqSugRouteWork* w, const TmqDalCell& cell, int32_t* dx, int32_t* dy) {
  const int32_t cx = static_cast<int32_t>((int64_t{cell.x0} + cell.x1) / 2);
  const int32_t cy = static_cast<int32_t>((int64_t{cell.y0} + cell.y1) / 2);
  float x = 0, y = 0;
  tmq_gl_MapDeltaToScene(state, cx, cy, w->originX, w->originY, state->display.worldUnitsPerMapUnit[0],
                         state->display.worldUnitsPerMapUnit[1], &x, &y);
  *dx = static_cast<int32_t>(x * 65536.0f);
  *dy = static_cast<int32_t>(y * 65536.0f);
}

bool Joins(const TmqScenePoint& a, const TmqScenePoint& b) {
  return std::llabs(int64_t{a.x} - b.x) <= kTmqJoinTolerance && std::llabs(int64_t{a.y} - b.y) <= kTmqJoinTolerance &&
         std::llabs(int64_t{a.z} - b.z) <= kTmqJoinTolerance;
}

// Places the arrows of the finished run; a failure gives the arrow record up.
void FinishRun(TmqEngine* engine, TmqSugRouteWork* w) {
  if (w->arrows.valid == 0 || w->pointCount < 2) return;
  if (tmq_gl_DrawRoadArrow(engine, w->pointCount, w->polyline, &w->arrows) != 0)
    tmq_gl_FreeArrowModel(tmq_gl_ContextOf(engine), &w->arrows);
}

// Where new points go: behind the run, or at the start after finishing the run
// when they would not fit behind it.
TmqScenePoint* Room(TmqEngine* engine, TmqSugRouteWork* w, int32_t needed) {
  if (w->pointCount + needed > kTmqSlabPolylinePoints) {
    FinishRun(engine, w);
    w->pointCount = 0;
  }
  return w->polyline + w->pointCount;
}

// The m new points behind the run become a slab section and join the run.
int AddSection(TmqEngine* engine, TmqScenePoint* fresh, int32_t m, TmqSugRouteWork* w) {
  const int rc = tmq_gl_PointToPolygon(tmq_gl_StateOf(engine), fresh, m, w);
  if (rc != 0) return rc;
  if (w->pointCount == 0) {
    w->pointCount = m;
  } else if (Joins(fresh[0], w->polyline[w->pointCount - 1])) {
    // The shared point is kept once: a run of 10 and a section of 5 give 14.
    std::memmove(w->polyline + w->pointCount, fresh + 1, sizeof(TmqScenePoint) * static_cast<size_t>(m - 1));
    w->pointCount += m - 1;
  } else {
    // The old run's arrows must be placed before the move overwrites its start.
    FinishRun(engine, w);
    std::memmove(w->polyline, fresh, sizeof(TmqScenePoint) * static_cast<size_t>(m));
    w->pointCount = m;
  }
  return TMQ_GL_OK;
}

// The map polyline of a route link in travel order (at most kTmqTrimPoints points).
int32_t GatherLinkShape(TmqRouteDisplay* d, const ShapeTables& t, int32_t routeLink, TmqMapPoint* out) {
  int32_t first = 0, count = 0, n = 0;
  if (!RecordsOf(t, routeLink, &first, &count)) return 0;
  for (int32_t r = first; r < first + count && n < kTmqTrimPoints; ++r) {
    const TmqShapeRecord& rec = t.records[r];
    TmqMapPoint* at = out + n;
    // Carries the room in and the number of points out; the clamp afterwards keeps a wrong number
    // from overrunning the output. A record whose shape cannot be had is passed over.
    int32_t got = kTmqTrimPoints - n;
    if (d->linkShape(RecordLink(rec), RecordCell(rec), kShapeLayerKind, at, &got, nullptr, nullptr) != 0) continue;
    got = std::clamp(got, 0, kTmqTrimPoints - n);
    // Turned first, so that the joint test below compares neighbours in travel order. Pieces of 4
    // and 3 points that share a point give 6.
    if (!RecordForward(rec)) std::reverse(at, at + got);
    if (n > 0 && got > 0 && at[0].x == out[n - 1].x && at[0].y == out[n - 1].y) {
      std::memmove(at, at + 1, sizeof(TmqMapPoint) * static_cast<size_t>(got - 1));
      --got;
    }
    n += got;
  }
  return n;
}

}  // namespace

int tmq_gl_IsCellVisible(int32_t cellId, int32_t level, const TmqSugRouteWork* w, const TmqGlRoadModelSource* s) {
  for (int32_t i = 0; i < w->visibleCells; ++i) {
    int32_t a = cellId, b = w->cells[i];
    const int32_t la = level, lb = w->levels[i];
    // Ids are compared at one level, so the cell with the lower level is taken at the other's. A
    // cell thus matches a listed one that contains it or lies inside it.
    if (la < lb)
      a = CellAt(s, lb, a);
    else if (lb < la)
      b = CellAt(s, la, b);
    if (a == b) return 1;
  }
  return 0;
}

// Both fields at -1 mean that the vehicle's place is unknown, also when the link is not found; no
// part of the route is then skipped on its account. The route must have a first segment, which the
// builder checks beforehand.
int tmq_gl_GetCurSegIdxAndLinkIdx(TmqEngine* engine, const TmqRouteDisplay* d, const TmqGlRoadModelSource* s,
                                  TmqSugRouteWork* w) {
  const TmqRouteVehicle& v = d->vehicle;
  const TmqRouteLegView& start = d->route->segments[0];
  if (v.x == start.startX && v.y == start.startY) {
    w->vehicleSegment = w->vehicleLink = 0;
    return TMQ_GL_OK;
  }
  w->vehicleSegment = w->vehicleLink = kNoSegment;
  if (((v.state >> kMatchClassShift) & 7u) != kOnRouteMatch) return TMQ_GL_OK;
  if (s == nullptr || s->findRouteLink == nullptr) {
    tmq_gl_SetError(tmq_gl_StateOf(engine), TMQ_GL_MISSING, __LINE__, "tmq_gl_GetCurSegIdxAndLinkIdx", kSuggestFile);
    return TMQ_GL_MISSING;
  }
  int16_t segment = kNoSegment, link = kNoSegment;
  if (s->findRouteLink(s->context, v.cellId, v.link, (v.state & kVehicleDirectionBit) != 0 ? 1 : 0, &segment,
                       &link) == 0) {
    w->vehicleSegment = segment;
    w->vehicleLink = link;
  }
  return TMQ_GL_OK;
}

// A cut travels as a fraction: the place is located along the link's map polyline, and the same
// fraction is then taken along the model's points. If shapes, memory or a needed fraction are
// lacking, the points stay as they are. Given 2 points or more, at least 2 come back.
int32_t tmq_gl_TrimModelPolyline(TmqEngine* engine, TmqRouteDisplay* d, TmqScenePoint* points, int32_t m,
                                 TmqSugRouteWork* w) {
  if (d->linkShape == nullptr || m < 2) return m;
  const TmqRouteLegView& leg = d->route->segments[w->segment];
  const bool first = w->linkInSegment == 0;
  const bool last = w->linkInSegment == leg.LinkCount() - 1;
  const bool atVehicle = w->vehicleTrim != 0;
  if (!atVehicle && !first && !last) return m;
  ShapeTables t;
  if (!ReadShapeTables(d->shapes, &t)) return m;
  auto* block = static_cast<TmqMapPoint*>(tmq_gl_AllocWork(sizeof(TmqMapPoint) * kTmqTrimPoints));
  if (block == nullptr) return m;
  const int32_t n = GatherLinkShape(d, t, w->routeLink, block);
  float f = -1, g = -1;
  if (atVehicle || first) {
    const TmqMapPoint at = atVehicle ? TmqMapPoint{d->vehicle.x, d->vehicle.y} : TmqMapPoint{leg.startX, leg.startY};
    f = tmq_gl_PolylineFraction(block, n, &at, 1);
  }
  if (last) {
    const TmqMapPoint at{leg.endX, leg.endY};
    g = tmq_gl_PolylineFraction(block, n, &at, 1);
  }
  tmq_gl_FreeWork(block);
  if ((atVehicle || first) && f < 0) return m;
  if (last && g < 0) return m;
  // Both cuts are placed on the whole section before either is applied.
  const float unit = tmq_gl_StateOf(engine) != nullptr ? tmq_gl_StateOf(engine)->fixedToFloat : 1.0f / 65536;
  TmqScenePoint endCut, startCut;
  int32_t k = m - 1, j = -1;
  if (g > 0) k = tmq_gl_PointAtFractionUnit(unit, points, m, g, &endCut, nullptr);
  if (f > 0) j = tmq_gl_PointAtFractionUnit(unit, points, m, f, &startCut, nullptr);
  int32_t count = m;
  // k and j number the stretch in which a cut falls. With m = 5, k = 2 and j = 1, points 0 to 2
  // stay and the end cut becomes point 3, making 4; the start cut then replaces point 1 and point
  // 0 drops out, leaving 3.
  if (g > 0 && k >= 0 && k < m - 1) {
    count = k + 2;
    points[k + 1] = endCut;
  }
  // The limit of count - 2 keeps two points and ignores a start that falls in a stretch behind the
  // end.
  if (f > 0 && j >= 0 && j <= count - 2) {
    points[j] = startCut;
    std::memmove(points, points + j, sizeof(TmqScenePoint) * static_cast<size_t>(count - j));
    count -= j;
  }
  return count;
}

int tmq_gl_AddDetailLinkModel(TmqEngine* engine, TmqRouteDisplay* d, int32_t cellId, int32_t link, bool forward,
                              TmqSugRouteWork* w, const TmqGlRoadModelSource* s) {
  HeldModel held;
  // A link without a model is no error; the route just has a hole there. Once found, the model is
  // held, and the one way out leads through Give.
  if (!FindModel(s, w->cells, w->visibleCells, cellId, link, &held)) return TMQ_GL_OK;
  TmqGlState* state = tmq_gl_StateOf(engine);
  int32_t dx = 0, dy = 0;
  CellOffset(state, w, held.cell, &dx, &dy);
  const int32_t n = std::min(held.model.count, kTmqSlabPolylinePoints);
  TmqScenePoint* fresh = Room(engine, w, n);
  const int32_t copied = tmq_gl_CopyRoadModel(&held.model, forward, dx, dy, fresh, n);
  int rc = TMQ_GL_OK;
  if (tmq_gl_IsPolylineVisible(state, fresh, copied, w)) {
    const int32_t m = tmq_gl_TrimModelPolyline(engine, d, fresh, copied, w);
    if (m >= 2) rc = AddSection(engine, fresh, m, w);
  }
  Give(s, &held);
  return rc;
}

// Joins the models of a whole route link before trimming, because the vehicle's fraction refers to
// the link and not to one shape record. Points gathered before a gap are abandoned uncounted, and
// the answer is still 0.
int tmq_gl_AddVehicleLinkModel(TmqEngine* engine, TmqRouteDisplay* d, int32_t routeLink, TmqSugRouteWork* w,
                               const TmqGlRoadModelSource* s) {
  ShapeTables t;
  int32_t first = 0, count = 0;
  if (!ReadShapeTables(d->shapes, &t) || !RecordsOf(t, routeLink, &first, &count)) return TMQ_GL_OK;
  bool anyVisible = false;
  for (int32_t r = first; r < first + count; ++r)
    anyVisible = anyVisible || tmq_gl_IsCellVisible(RecordCell(t.records[r]), RecordLevel(t.records[r]), w, s) != 0;
  if (!anyVisible) return TMQ_GL_OK;
  TmqGlState* state = tmq_gl_StateOf(engine);
  int32_t gathered = 0;
  TmqScenePoint* fresh = nullptr;
  for (int32_t r = first; r < first + count; ++r) {
    const TmqShapeRecord& rec = t.records[r];
    HeldModel held;
    if (!FindModel(s, w->cells, w->visibleCells, RecordCell(rec), RecordLink(rec), &held)) {
      if (gathered == 0) continue;
      return TMQ_GL_OK;  // a gap in the models: the link is not drawn
    }
    int32_t dx = 0, dy = 0;
    CellOffset(state, w, held.cell, &dx, &dy);
    // Asked for once, with the size of the first model, so the gathered points stay in one piece.
    // Later models get the room that is left, and surplus points are cut off.
    if (fresh == nullptr) fresh = Room(engine, w, std::min(held.model.count, kTmqSlabPolylinePoints));
    // From the second shape link on, its first point takes the place of the last one gathered.
    const int32_t at = gathered > 0 ? gathered - 1 : 0;
    const int32_t room = kTmqSlabPolylinePoints - w->pointCount - at;
    gathered = at + tmq_gl_CopyRoadModel(&held.model, RecordForward(rec), dx, dy, fresh + at, room);
    Give(s, &held);
  }
  if (gathered == 0) return TMQ_GL_OK;
  // Raised just for this call; other links must be cut at the segment's start and not at the
  // vehicle.
  w->vehicleTrim = 1;
  const int32_t m = tmq_gl_TrimModelPolyline(engine, d, fresh, gathered, w);
  w->vehicleTrim = 0;
  return m >= 2 ? AddSection(engine, fresh, m, w) : TMQ_GL_OK;
}

int tmq_gl_RenderSugDetailLink(TmqEngine* engine, TmqRouteDisplay* d, int32_t segment, TmqSugRouteWork* w,
                               const TmqGlRoadModelSource* s) {
  TmqGlState* state = tmq_gl_StateOf(engine);
  ShapeTables t;
  if (!ReadShapeTables(d->shapes, &t)) {
    tmq_gl_SetError(state, kTmqRouteMissing, __LINE__, "tmq_gl_RenderSugDetailLink", kSuggestFile);
    return kTmqRouteMissing;
  }
  const int32_t a = LinksBefore(d->route, segment);
  w->segment = static_cast<int16_t>(segment);
  const int32_t links = d->route->segments[segment].LinkCount();
  for (int32_t i = 0; i < links; ++i) {
    if (a + i >= t.linkCount) {
      tmq_gl_SetError(state, TMQ_GL_FULL, __LINE__, "tmq_gl_RenderSugDetailLink", kSuggestFile);
      return TMQ_GL_FULL;
    }
    // Trimming reads these numbers, so they must be current before a model is added.
    w->routeLink = static_cast<int16_t>(a + i);
    w->linkInSegment = static_cast<int16_t>(i);
    if (d->PassedMode() == 1 && segment == w->vehicleSegment) {
      if (i < w->vehicleLink) continue;
      // An answer of 0, even with nothing drawn, settles the link; after a failure it is tried
      // again record by record below.
      if (i == w->vehicleLink && tmq_gl_AddVehicleLinkModel(engine, d, a + i, w, s) == 0) continue;
    }
    int32_t first = 0, count = 0;
    if (!RecordsOf(t, a + i, &first, &count)) continue;
    for (int32_t r = first; r < first + count; ++r) {
      const TmqShapeRecord& rec = t.records[r];
      if (!tmq_gl_IsCellVisible(RecordCell(rec), RecordLevel(rec), w, s)) continue;
      const int rc = tmq_gl_AddDetailLinkModel(engine, d, RecordCell(rec), RecordLink(rec), RecordForward(rec), w, s);
      if (rc != 0) return rc;
    }
  }
  return TMQ_GL_OK;
}

// On success with valid set, the caller owns buffer and arrows and must free both; on failure they
// are already released. A missing or inactive route gives 0 with valid at 0. The record is
// overwritten, so it must not still own a buffer.
int tmq_gl_BuildSuggestRoad(TmqEngine* engine, TmqRouteDisplay* d, int32_t styleId, int32_t featureClass,
                            const TmqGlRoadModelSource* s, TmqSugRouteWork* w) {
  TmqGlState* state = tmq_gl_StateOf(engine);
  if (state == nullptr || w == nullptr) return TMQ_GL_MISSING;
  *w = TmqSugRouteWork{};
  if (d == nullptr || d->route == nullptr || d->route->state == 0) return TMQ_GL_OK;
  const TmqRouteHolderView* route = d->route;
  if (route->segments == nullptr || route->segmentCount < 1 || route->segments[0].LinkCount() < 1 ||
      route->segments[route->segmentCount - 1].LinkCount() < 1) {
    tmq_gl_SetError(state, kTmqRouteMissing, __LINE__, "tmq_gl_RenderSuggestRoad", kSuggestFile);
    return kTmqRouteMissing;
  }
  int rc = tmq_gl_GetCurSegIdxAndLinkIdx(engine, d, s, w);
  if (rc != 0) return rc;
  const int16_t vehicleSegment = w->vehicleSegment, vehicleLink = w->vehicleLink;
  rc = tmq_gl_InitSugRoute(engine, w);
  if (rc != 0) return rc;
  w->vehicleSegment = vehicleSegment;
  w->vehicleLink = vehicleLink;
  w->styleIds[0] = styleId;
  w->styleIds[1] = featureClass;
  // Comes after the set-up, whose origin and cap radius it takes. Arrows are optional: building
  // goes on with or without them.
  tmq_gl_InitArrowModel(tmq_gl_ContextOf(engine), s != nullptr ? &s->arrowTexture : nullptr, w->originX, w->originY,
                        static_cast<int32_t>(w->cap.radius * kTmqArrowWidthFactor * 65536.0f), kTmqArrowSpacing,
                        &w->arrows);
  auto freeBoth = [&] {
    tmq_gl_FreeArrowModel(tmq_gl_ContextOf(engine), &w->arrows);
    tmq_gl_FreeSugRoute(w);
  };
  const int32_t listed = ListVisible(s, state, w->cells, kTmqSlabVisibleCells);
  if (listed < 0) {
    freeBoth();
    tmq_gl_SetError(state, listed, __LINE__, "tmq_gl_RenderSuggestRoad", kSuggestFile);
    return listed;
  }
  w->visibleCells = static_cast<int16_t>(std::min(listed, kTmqSlabVisibleCells));
  for (int32_t i = 0; i < w->visibleCells; ++i) w->levels[i] = static_cast<int16_t>(LevelOf(s, w->cells[i]));
  const uint32_t mode = d->PassedMode();
  for (int32_t i = 0; i < route->segmentCount; ++i) {
    // Mode 0 leaves out completed segments and mode 1 those before the vehicle's; other modes skip
    // none. A vehicle segment of -1 makes mode 1 skip none either.
    if (mode == 0 && route->segments[i].Completed()) continue;
    if (mode == 1 && i < w->vehicleSegment) continue;
    rc = tmq_gl_RenderSugDetailLink(engine, d, i, w, s);
    if (rc != 0) {
      freeBoth();
      return rc;
    }
  }
  // The last run has no following section to end it, so its arrows are placed here.
  FinishRun(engine, w);
  return TMQ_GL_OK;
}

int tmq_gl_RenderSuggestRoad(TmqEngine* engine, TmqRouteDisplay* d, int32_t styleId, int32_t featureClass,
                             const TmqGlRoadModelSource* s) {
  TmqSugRouteWork w;
  const int rc = tmq_gl_BuildSuggestRoad(engine, d, styleId, featureClass, s, &w);
  if (rc != 0 || w.valid == 0) return rc;
  const int drawn = tmq_gl_DrawSugRouteBatch(engine, &w);
  // Drawn after the slab and just when that succeeded; the result reported is the slab's alone.
  if (drawn == 0) tmq_gl_DrawArrowBatch(engine, &w.arrows);
  tmq_gl_FreeArrowModel(tmq_gl_ContextOf(engine), &w.arrows);
  tmq_gl_FreeSugRoute(&w);
  return drawn;
}
