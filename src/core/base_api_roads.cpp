// Road-geometry services of the base service table over the data engine's
// road-network readers.
#include "core/base_api_roads.h"

#include <algorithm>
#include <vector>

#include "core/base_api.h"
#include "core/core_block.h"
#include "dal/data_path.h"
#include "dal/base.h"
#include "dal/road_network.h"
#include "util/geodesy.h"

namespace {

// Drops the first point of [begin, end).
void DropFirst(TmqMapPoint* begin, int32_t* n) {
  if (*n <= 0) return;
  std::copy(begin + 1, begin + *n, begin);
  --*n;
}

// Joins the link just written (points[start, end)) to the chain before it
// (points[0, start)), reversing either so that they meet; a shared end point
// is kept once.
void JoinLink(TmqMapPoint* points, int32_t start, int32_t* end) {
  int32_t n = *end - start;
  // The first link has no chain to meet and stays as written, and a link without points changes
  // nothing. Past this test both points[start - 1] and link[n - 1] exist.
  if (start == 0 || n <= 0) return;
  TmqMapPoint* link = points + start;
  const TmqMapPoint P = points[start - 1], F = points[0], S = link[0], E = link[n - 1];
  if (tmq_geo_SamePoint(P, S)) {
    DropFirst(link, &n);
  } else if (tmq_geo_SamePoint(P, E)) {
    // The shared point E is last, so only the points before it are reversed and the lowered count
    // cuts it off: with P = C, a link A, B, C becomes B, A, C and keeps B, A.
    std::reverse(link, link + n - 1);
    --n;
  } else if (tmq_geo_SamePoint(F, S)) {
    // Turning the chain round makes F its last point. It also swaps the end the whole output
    // begins with, so the order of the caller's list does not fix the direction of the polyline.
    std::reverse(points, points + start);
    DropFirst(link, &n);
  } else if (tmq_geo_SamePoint(F, E)) {
    std::reverse(points, points + start);
    std::reverse(link, link + n - 1);
    --n;
  } else {
    // No end is shared, so the closest pair of ends decides and all points are kept. With |PS| 9,
    // |PE| 4, |FS| 4 and |FE| 6, best is 1 and only the link is reversed.
    const double ps = tmq_geo_MapDistance(P.x, P.y, S.x, S.y), pe = tmq_geo_MapDistance(P.x, P.y, E.x, E.y);
    const double fs = tmq_geo_MapDistance(F.x, F.y, S.x, S.y), fe = tmq_geo_MapDistance(F.x, F.y, E.x, E.y);
    int best = 0;  // 0 |PS|, 1 |PE|, 2 |FS|, 3 |FE|; ties keep the earlier
    double d = ps;
    if (pe < d) best = 1, d = pe;
    if (fs < d) best = 2, d = fs;
    if (fe < d) best = 3;
    if (best == 3 || best == 2) std::reverse(points, points + start);
    if (best == 3 || best == 1) std::reverse(link, link + n);
  }
  *end = start + n;
}

}  // namespace

void tmq_util_ReversePairs(TmqMapPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  std::reverse(points, points + count);
}

// The result does not rise with the class, so the ranges cannot become one comparison: class 2
// gives 2, class 3 gives 4, class 5 gives 3 and class 6 gives 1. Classes outside 0 to 15 give 0.
int32_t tmq_hc_RoadClassToLevel(int32_t c) {
  if (c >= 0 && c <= 2) return 2;
  if (c == 3 || c == 4) return 4;
  if (c == 5) return 3;
  if (c >= 6 && c <= 15) return 1;
  return 0;
}

int32_t tmq_hc_GetLinksPoints(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity) {
  return tmq_dal_get_links_points(links, count, capacity, points);
}

int tmq_hc_BuildLinksPolyline(const TmqLinkRef* links, int32_t count, int32_t width, TmqMapPoint* points,
                              int32_t* capacity) {
  return tmq_dal_build_links_polyline(links, count, width, capacity, points);
}

int32_t tmq_hc_GetRoadShape(int32_t cell, int32_t road, TmqMapPoint* points, int32_t* capacity) {
  return tmq_dal_get_road_shape(cell, road, capacity, points);
}

int tmq_hc_FindNearestRoadPoint(const TmqMapPoint* position, int32_t radius, int32_t* kind, int32_t* point,
                                int32_t* second) {
  // point and second must each have room for two values, since elements 0 and 1 of both are handed
  // on as outputs.
  if (position == nullptr || kind == nullptr || point == nullptr || second == nullptr) return TMQ_ROADS_BAD_ARGUMENT;
  return tmq_dal_find_nearest_road_point(position->x, position->y, radius, kind, &point[0], &point[1], &second[0],
                                         &second[1]);
}

// capacity holds the room on entry and the number of points on success. Each link is expanded to
// road records whose shapes are appended in turn, then JoinLink fits the finished link to those
// before it.
int tmq_hc_GetLinkShape(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity) {
  if (links == nullptr || points == nullptr || capacity == nullptr || count <= 0 || *capacity <= 0)
    return TMQ_ROADS_BAD_ARGUMENT;
  std::vector<TmqLinkRef> roads(TMQ_LINK_SHAPE_WORK_REFS);
  const int32_t cap = *capacity;
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t start = written;
    // The road records that make up the link (the link itself where its cell
    // holds road data of its own).
    int32_t n = 0;
    if (tmq_dal_expand_link(links[i].cell_id, tmq_link_ref_link(links[i]), roads.data(), TMQ_LINK_SHAPE_WORK_REFS,
                            &n) != 0 ||
        n <= 0) {
      // Keeps only the low 16 bits of the code, so 0x30012 becomes 0x12; the direction read
      // further down comes from this reduced code, not from the caller's.
      roads[0] = TmqLinkRef{links[i].code & 0xFFFFu, links[i].cell_id};
      n = 1;
    }
    for (int32_t r = 0; r < n; ++r) {
      // A full output ends the walk; the capacity already counts the points.
      if (written >= cap) return 0;
      int32_t got = cap - written;
      if (tmq_dal_get_road_shape(roads[r].cell_id, tmq_link_ref_link(roads[r]), &got, points + written) <= 0) got = 0;
      // Keeps the reversal and the running total inside the buffer whatever count comes back: with
      // 100 places and 90 used, got ends between 0 and 10.
      got = std::clamp(got, 0, cap - written);
      // Must come before the point is dropped below, so that the dropped one is the end in the
      // direction of travel.
      if (tmq_link_ref_direction(roads[r]) != 0) tmq_util_ReversePairs(points + written, got);
      // Roads of 4, 3 and 5 points give 3 + 2 + 5 = 10; the last road keeps its end point, which
      // JoinLink needs for the comparison.
      if (r + 1 < n && got > 0) --got;  // the next road starts where this one ends
      written += got;
    }
    JoinLink(points, start, &written);
  }
  *capacity = written;
  return 0;
}

int tmq_hc_FindNearestRoad(const TmqMapPoint* position, int32_t radius, TmqNearRoad* results, int32_t* count) {
  if (position == nullptr) return TMQ_ROADS_BAD_ARGUMENT;
  return tmq_dal_find_nearest_road(position->x, position->y, radius, count, results);
}

int tmq_hc_FindNearestRoad2(const TmqMapPoint* position, int32_t radius, TmqNearRoad* results, int32_t* count) {
  return tmq_hc_FindNearestRoad(position, radius, results, count);
}

// Without a road class the outputs stay untouched and -1 comes back; a class above 15 still
// succeeds, with level 0. Either output may be null.
int tmq_hc_GetLinkLevel(int32_t link, int32_t cell, int32_t* level, int32_t* attribute) {
  const int roadClass = tmq_dal_get_road_class(cell, link);
  if (roadClass < 0) return -1;
  if (level) *level = tmq_hc_RoadClassToLevel(roadClass);
  if (attribute) *attribute = 0;
  return 0;
}

namespace {

// Appends a road's shape at out[*written], reversed when asked; false when no
// capacity remains.
bool AppendShape(int32_t cell, int32_t road, bool reverse, TmqMapPoint* out, int32_t cap, int32_t* written) {
  // Full is reported only on entry: a shape cut short by the capacity still returns true, and the
  // next call is the one that fails. A road with no shape adds nothing and also returns true.
  if (*written >= cap) return false;
  int32_t got = cap - *written;
  if (tmq_dal_get_road_shape(cell, road, &got, out + *written) <= 0) got = 0;
  got = std::clamp(got, 0, cap - *written);
  if (reverse) tmq_util_ReversePairs(out + *written, got);
  *written += got;
  return true;
}

int32_t LinkLevel(const TmqLinkRef& l) {
  const int level = tmq_link_ref_level(l);
  // A zero level in the reference means it carries none, and the level of its cell is used.
  return level != 0 ? level : tmq_dal_get_cell_level(l.cell_id);
}

}  // namespace

// Appends each link as a whole, or its finer parts when the display level is below the link's.
// Unlike tmq_hc_GetLinkShape it neither drops shared points nor turns links to meet.
int tmq_hc_GetLinksShapeAtLevel(const TmqLinkRef* links, int32_t count, TmqMapPoint* points, int32_t* capacity,
                                int32_t scale) {
  if (links == nullptr || points == nullptr || capacity == nullptr || count <= 0 || *capacity <= 0)
    return TMQ_ROADS_BAD_ARGUMENT;
  int display = -1;
  // A negative scale leaves display at -1, which fails the range test below, so no link is
  // expanded.
  if (scale >= 0) tmq_dal_scale_to_level(scale, &display);
  const int32_t cap = *capacity;
  int32_t written = 0;
  // Two buffers are needed because e below refers into expanded while roads is being filled.
  std::vector<TmqLinkRef> expanded(TMQ_LINK_SHAPE_WORK_REFS), roads(TMQ_LINK_SHAPE_WORK_REFS);
  for (int32_t i = 0; i < count; ++i) {
    const TmqLinkRef& l = links[i];
    const int32_t level = LinkLevel(l);
    const int32_t linkStart = written;
    // With display 1 and a link of level 2 the link is expanded; its parts of level 1 are appended
    // directly, and those still above 1 are expanded once more.
    if (display >= 0 && display <= 2 && display < level) {
      int32_t n = 0;
      if (tmq_dal_expand_link(l.cell_id, tmq_link_ref_link(l), expanded.data(), TMQ_LINK_SHAPE_WORK_REFS, &n) != 0 ||
          n <= 0) {
        expanded[0] = l;
        n = 1;
      }
      for (int32_t k = 0; k < n; ++k) {
        const TmqLinkRef& e = expanded[k];
        if (LinkLevel(e) > display) {
          int32_t m = 0;
          if (tmq_dal_expand_link(e.cell_id, tmq_link_ref_link(e), roads.data(), TMQ_LINK_SHAPE_WORK_REFS, &m) != 0)
            m = 0;
          const int32_t groupStart = written;
          for (int32_t r = 0; r < m; ++r) {
            if (!AppendShape(roads[r].cell_id, tmq_link_ref_link(roads[r]), tmq_link_ref_direction(roads[r]) != 0,
                             points, cap, &written)) {
              *capacity = written;
              return 0;
            }
          }
          // Each road already has its own direction; reversing the group turns the order of the
          // roads as well, so roads 1, 2 and 3, 4 become 4, 3, 2, 1.
          if (tmq_link_ref_direction(e) != 0) tmq_util_ReversePairs(points + groupStart, written - groupStart);
        } else if (!AppendShape(e.cell_id, tmq_link_ref_link(e), tmq_link_ref_direction(e) != 0, points, cap,
                                &written)) {
          *capacity = written;
          return 0;
        }
      }
      if (tmq_link_ref_direction(l) != 0) tmq_util_ReversePairs(points + linkStart, written - linkStart);
    } else if (!AppendShape(l.cell_id, tmq_link_ref_link(l), tmq_link_ref_direction(l) != 0, points, cap, &written)) {
      *capacity = written;
      return 0;
    }
  }
  *capacity = written;
  return 0;
}

int tmq_hc_ListCellsInRect(const TmqMapRect* rect, int32_t scale, int32_t* cells, int32_t capacity) {
  if (rect == nullptr || cells == nullptr || capacity <= 0 || scale < 0) return TMQ_ROADS_BAD_ARGUMENT_NEG;
  int level = 0;
  tmq_dal_scale_to_level(scale, &level);
  int count = capacity;
  const int r = tmq_dal_list_cells(3, level, rect->xmin, rect->ymin, rect->xmax, rect->ymax, &count, cells, 0);
  return r == 0 ? count : r;
}

int tmq_hc_GetRoadNameAndNumber(int32_t cell, int32_t road, char16_t* name, char16_t* number, int32_t nameCapacity,
                                int32_t numberCapacity) {
  // Capacities are counted in char16_t and doubled to bytes, so 20 becomes 40. A capacity of 1 or
  // less leaves its buffer untouched, and the result is still 0.
  if (name != nullptr && nameCapacity > 1) tmq_dal_get_road_name(cell, road, name, nameCapacity * 2);
  if (number != nullptr && numberCapacity > 1) {
    int32_t length = numberCapacity * 2;
    tmq_dal_get_road_number(cell, road, number, &length);
  }
  return 0;
}

int32_t tmq_hc_GetLinkRoadIds(int32_t link, int32_t cell, int32_t capacity, void* output) {
  if (capacity < 1 || output == nullptr) return TMQ_ROADS_BAD_ARGUMENT_NEG;
  return tmq_dal_get_link_road_ids(cell, link, static_cast<TmqCellRoadId*>(output), capacity);
}

int tmq_hc_NearestLinkAt(int32_t x, int32_t y, int32_t* link, int32_t* value) {
  TmqNearRoad road{};
  int32_t n = 1;
  if (tmq_dal_find_nearest_road(x, y, 11, &n, &road) != 0 || n != 1) {
    if (link) *link = -1;
    if (value) *value = -1;
    return -1;
  }
  if (link) *link = road.cell_id;
  if (value) *value = road.link;
  return 0;
}

// Flag 0 writes locked wrappers into eight slots and leaves listCellsInRect, getRoadNameAndNumber,
// getLinkRoadIds and findNearestRoad2 as they are; any other flag writes direct functions into all
// twelve. tmq_AsProc gives the functions one common type, so a changed signature is not caught
// here.
void tmq_hc_FillRoadBaseSlots(TmqHcBaseApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 0) {
    t->linkListShapePoints = tmq_AsProc(TmqLocked<tmq_hc_GetLinksPoints>::call);
    t->linkListPolyline = tmq_AsProc(TmqLocked<tmq_hc_BuildLinksPolyline>::call);
    t->roadShapePoints = tmq_AsProc(TmqLocked<tmq_hc_GetRoadShape>::call);
    t->nearestRoadPoint = tmq_AsProc(TmqLocked<tmq_hc_FindNearestRoadPoint>::call);
    t->getLinkShape = tmq_AsProc(TmqLocked<tmq_hc_GetLinkShape>::call);
    t->findNearestRoad = tmq_AsProc(TmqLocked<tmq_hc_FindNearestRoad>::call);
    t->getLinkLevel = tmq_AsProc(TmqLocked<tmq_hc_GetLinkLevel>::call);
    t->getLinksShapeAtLevel = tmq_AsProc(TmqLocked<tmq_hc_GetLinksShapeAtLevel>::call);
    return;
  }
  t->linkListShapePoints = tmq_AsProc(tmq_hc_GetLinksPoints);
  t->linkListPolyline = tmq_AsProc(tmq_hc_BuildLinksPolyline);
  t->roadShapePoints = tmq_AsProc(tmq_hc_GetRoadShape);
  t->nearestRoadPoint = tmq_AsProc(tmq_hc_FindNearestRoadPoint);
  t->getLinkShape = tmq_AsProc(tmq_hc_GetLinkShape);
  t->findNearestRoad = tmq_AsProc(tmq_hc_FindNearestRoad);
  t->getLinkLevel = tmq_AsProc(tmq_hc_GetLinkLevel);
  t->getLinksShapeAtLevel = tmq_AsProc(tmq_hc_GetLinksShapeAtLevel);
  t->listCellsInRect = tmq_AsProc(tmq_hc_ListCellsInRect);
  t->getRoadNameAndNumber = tmq_AsProc(tmq_hc_GetRoadNameAndNumber);
  t->getLinkRoadIds = tmq_AsProc(tmq_hc_GetLinkRoadIds);
  t->findNearestRoad2 = tmq_AsProc(tmq_hc_FindNearestRoad2);
}
