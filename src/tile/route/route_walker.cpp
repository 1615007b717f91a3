// The route walker over the shape links of the route shape buffer: each shape
// link read through the shape reader (cut at its leg's ends), runs split per
// shape link or at the styled ranges, legs already completed walked but not
// handed over, and the vehicle's projection put into the run at its shape link.
#include "tile/route/route_walker.h"

#include <cstring>
#include <vector>

#include "util/geometry.h"

namespace {

// State of one walk over the shape links. The run, passed, firstLink, lastLink and segmentEnd
// describe the points gathered so far and start afresh in Flush; hidden and the style fields
// follow the walk's position and outlast it.
struct Walk {
  TmqRouteDisplay* d;
  TmqRouteRunFn callback;
  void* context;
  uint32_t flags;
  std::vector<TmqShapePoint> run;
  std::vector<int32_t> scratch;
  int32_t passed = 0;
  int32_t firstLink = -1, lastLink = -1;
  bool hidden = false;
  bool segmentEnd = false;
  const TmqRouteSegmentStyle* style = nullptr;  // R of the style rule
  int32_t styleIndex = -1;
  bool inRange = false;
  int32_t vehicleLink = -1;  // K

  // The context is read as a report when kRouteRunReport is set, so such a caller's context must
  // begin with a TmqRouteRunReport. kRouteSegmentEndFlag alone writes nothing.
  TmqRouteRunReport* Report() const {
    return (flags & kRouteRunReport) != 0 && context != nullptr ? static_cast<TmqRouteRunReport*>(context) : nullptr;
  }

  // Hands the run over when it holds 2 or more points of a leg shown, then
  // empties it. The callback's result.
  int Flush(const TmqRouteSegmentStyle* with) {
    int rc = 0;
    const int32_t n = static_cast<int32_t>(run.size());
    if (n >= 2 && !hidden) {
      TmqRouteRunReport* report = Report();
      if (report != nullptr) {
        report->lastShapeLink = lastLink;
        if ((flags & kRouteSegmentEndFlag) != 0) report->segmentEnd = segmentEnd ? 1 : 0;
      }
      // A run ending before the vehicle's link lies wholly behind it. With the vehicle on link 12,
      // a run of 40 points ending at link 9 reports 40; one through link 12 with the foot as its
      // 25th point reports 25; one begun later reports 0.
      const int32_t behind = (vehicleLink >= 0 && lastLink < vehicleLink) || n < passed ? n : passed;
      rc = callback(d, context, run.data(), n, behind, scratch.data(), kRouteScratchSlots, with);
    }
    // The callback may overwrite the points, as they are dropped here. The report is reset after
    // the call too, so the callback still finds the run's link numbers in it.
    run.clear();
    passed = 0;
    firstLink = lastLink = -1;
    segmentEnd = false;
    if (TmqRouteRunReport* report = Report()) {
      report->firstShapeLink = report->lastShapeLink = -1;
      report->segmentEnd = 0;
    }
    return rc;
  }

  // The styled-range rule before shape link e (split mode 2).
  int StyleRule(int32_t e) {
    if (style == nullptr) return 0;
    if (e > style->last) {
      const bool lastRecord = styleIndex + 1 >= d->styleCount;
      const TmqRouteSegmentStyle* next = lastRecord ? nullptr : &d->styles[styleIndex + 1];
      // Ranges that touch and share the low four style bits stay one run: 3 to 7 followed by 8 to
      // 12 of the same kind causes no break at link 8. Otherwise the run ends here, before the
      // pointer moves on, as it belongs to the old range.
      if (next == nullptr || next->first != style->last + 1 || (next->style & 0xF) != (style->style & 0xF)) {
        const bool with = inRange && style->first <= style->last && style->first <= e;
        if (const int rc = Flush(with ? style : nullptr)) return rc;
      }
      ++styleIndex;
      style = next;
      inRange = style != nullptr && style->first <= e;
      return 0;
    }
    if (e < style->first) {
      inRange = false;
      return 0;
    }
    // Points gathered in the gap before the range go out without a style, then the range's own run
    // starts.
    if (!inRange) {
      if (const int rc = Flush(nullptr)) return rc;
      inRange = true;
    }
    return 0;
  }
  const TmqRouteSegmentStyle* CurrentStyle() const {
    return (flags & kRouteSplitMask) == kRouteSplitByStyle && inRange ? style : nullptr;
  }
};

bool Overlaps(const TmqShapePoint* p, int32_t n, const TmqMapRect& view) {
  const TmqMapRect box = tmq_tile_ShapePointsBox(p, n);
  return tmq_geo_RectsOverlap(&box, &view) != 0;
}

constexpr TmqRouteStyleDesc kDescriptors[] = {
    {{10001, 10050, 10096, 10093, 10095, 10092, 10094, 11030, 11031, 11032, 11033, 11034, 11035, 11036, 11037, 11038,
      11039, 0}},
    {{10007, -1, 10106, 10103, 10105, 10102, 10104, 11020, 11021, 11022, 11023, 11024, 11025, 11026, 11027, 11028,
      11029, 0}},
    {{10099, -1, 11044, 11041, 11043, 11040, 11042, 11050, 11051, 11052, 11053, 11054, 11055, 11056, 11057, 11058,
      11059, 0}},
    {{10100, -1, 11064, 11061, 11063, 11060, 11062, 11070, 11071, 11072, 11073, 11074, 11075, 11076, 11077, 11078,
      11079, 0}},
};

}  // namespace

// Matches slot 0 alone: 10007 finds the second row, while 10050, a passed-route style in slot 1,
// gives null.
const TmqRouteStyleDesc* tmq_tile_FindRouteStyleDesc(int32_t id) {
  for (const TmqRouteStyleDesc& desc : kDescriptors)
    if (desc.slots[0] == id) return &desc;
  return nullptr;
}

int32_t tmq_tile_RenderRoute(TmqRouteDisplay* d, const TmqMapRect* rect, TmqRouteRunFn callback, void* context,
                             uint32_t flags) {
  if (d == nullptr || rect == nullptr || callback == nullptr) return -2;
  if (d->route == nullptr || d->route->state != 1 || d->route->segments == nullptr || d->shapes == nullptr) return -3;
  if (d->workArea == nullptr) return -4;
  if ((flags & (kRouteRunReport | kRouteSegmentEndFlag)) != 0 && context == nullptr)
    flags &= ~(kRouteRunReport | kRouteSegmentEndFlag);
  TmqRouteShapeReader rd;
  const int32_t bound = tmq_tile_BindShapeReader(d, &rd, 0, d->workArea, false);
  if (bound != 0) return bound == -7 ? 0 : bound;
  TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(d->workArea);
  // A scratch slot is 8 bytes, so 3000 slots take 6000 words.
  Walk w{d, callback, context, flags, {}, std::vector<int32_t>(2 * kRouteScratchSlots)};
  w.run.reserve(kRouteRunCapacity);
  if (d->PassedMode() != 0 && d->vehicle.OnRoute())
    tmq_tile_LocateVehicleOnRoute(d, d->route, &w.vehicleLink, nullptr, nullptr, nullptr);
  if (w.vehicleLink == 0 && !d->vehicle.OnRoute()) w.vehicleLink = -1;
  if ((flags & kRouteSplitMask) == kRouteSplitByStyle && d->styles != nullptr && d->styleCount > 0) {
    w.style = &d->styles[0];
    w.styleIndex = 0;
  }
  const uint32_t split = flags & kRouteSplitMask;
  int16_t lastSegment = -1;
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  const TmqShapeRecord* recs = tmq_hc_ShapeRecordArea(d->shapes);
  for (int32_t e = 0; e < n; ++e) {
    if (split == kRouteSplitByStyle) {
      if (const int rc = w.StyleRule(e)) return rc;
    } else if (split == kRouteSplitPerLink) {
      if (const int rc = w.Flush(nullptr)) return rc;
    }
    const int32_t count = tmq_tile_ReadShapeLink(&rd, recs + e, cuts, 1);
    // A link outside the rectangle breaks the run, otherwise the next visible link would be tied
    // to it by a straight line across the gap.
    if (count < 2 || !Overlaps(rd.points, count, *rect)) {
      if (const int rc = w.Flush(w.CurrentStyle())) return rc;
      continue;
    }
    if (rd.segment != lastSegment) {
      const bool hidden = rd.route->segments[rd.segment].Completed();
      // Flushed while hidden still holds the old leg's state, since Flush decides by it whether
      // the run is handed over.
      if (lastSegment >= 0 && hidden != w.hidden)
        if (const int rc = w.Flush(w.CurrentStyle())) return rc;
      w.hidden = hidden;
      lastSegment = rd.segment;
    }
    if (count > kRouteRunCapacity) {
      if (const int rc = w.Flush(w.CurrentStyle())) return rc;
      continue;
    }
    const bool joins = !w.run.empty() && w.run.back().x == rd.points[0].x && w.run.back().y == rd.points[0].y;
    // The extra 1 keeps room for the vehicle's foot point. A run of 1500 points joined by a link
    // of 503 needs 1500 + 503 - 1 + 1 = 2003, over 2002, and is flushed first.
    if (static_cast<int32_t>(w.run.size()) + count - (joins ? 1 : 0) + 1 > kRouteRunCapacity) {
      if (const int rc = w.Flush(w.CurrentStyle())) return rc;
    }
    const bool empty = w.run.empty();
    const TmqShapePoint* p = rd.points;
    int32_t vehicleAfter = -1;  // the vehicle lies on the piece from point vehicleAfter
    TmqMapPoint foot{};
    if (e == w.vehicleLink) {
      const TmqMapPoint v{d->vehicle.x, d->vehicle.y};
      if (tmq_geo_NearestOnPolyline2(count, reinterpret_cast<const TmqMapPoint3*>(p), &v, &foot, &vehicleAfter) != 0)
        vehicleAfter = -1;
    }
    for (int32_t i = 0; i < count; ++i) {
      // Tested again rather than using joins, because the flush above may have emptied the run and
      // the first point is then needed.
      if (i == 0 && !w.run.empty() && w.run.back().x == p[0].x && w.run.back().y == p[0].y) {
      } else {
        w.run.push_back(p[i]);
      }
      if (i == vehicleAfter) {
        // With an empty run and vehicleAfter 3, points 0 to 3 go in, the foot follows as the fifth
        // and passed becomes 5.
        w.run.push_back(TmqShapePoint{foot.x, foot.y, 0});
        w.passed = static_cast<int32_t>(w.run.size());
      }
    }
    if (empty) w.firstLink = e;
    w.lastLink = e;
    if (TmqRouteRunReport* report = w.Report(); report != nullptr && empty) report->firstShapeLink = e;
    const TmqRouteLegView& leg = rd.route->segments[rd.segment];
    if (rd.linkInSegment + 1 == leg.LinkCount() && (cuts[rd.segment].flags & kCutEndValid) != 0 &&
        cuts[rd.segment].endShapeLink == e)
      w.segmentEnd = true;
  }
  // The last run has no later link to push it out.
  return w.Flush(w.CurrentStyle());
}
