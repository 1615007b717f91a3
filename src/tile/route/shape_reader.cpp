// The route shape reader: one shape link at a time into a point buffer, in
// travel order, cut at its leg's start and end point, with the link's two
// heights carried along and interpolated at the cuts. The cut positions are
// found once per leg and kept in the leg's cut record.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/routes.h"
#include "dal/data_path.h"
#include "tile/route/route.h"
#include "util/clamped_int.h"
#include "util/geodesy.h"

namespace {

// A catalog point word carries two signed heights: the start height in bits 10 to 17 and the end
// height in bits 18 to 25. The word 0x03F81400, for example, gives 5 for the start and, from the
// byte 0xFE, -2 for the end.
constexpr int kHeightStartShift = 10;
constexpr int kHeightEndShift = 18;

// Points come from the link-shape service when the record has no inline count or is flagged for
// fetching; otherwise they lie in the shape buffer's own point area.
bool IsFetch(const TmqShapeRecord& e) {
  return (e.word0 & kShapeInlineCountMask) == 0 || (e.word0 & kShapeFetchFlag) != 0;
}
bool Reversed(const TmqShapeRecord& e) { return (e.word1 & kShapeDirectionBits) != 0; }
// The left shift drops bit 31 and the arithmetic right shift extends the sign, so the result is
// bits 10 to 30 as a signed number: word0 = 0xC05 gives 3. With bit 30 set the index is negative,
// which FillPoints refuses.
int32_t FirstInline(const TmqShapeRecord& e) { return static_cast<int32_t>(e.word0 << 1) >> 11; }

// Lengths and heights of damaged shapes may be anything: rounded, they stay in range.
int32_t RoundLength(double v) { return tmq_util_ClampedInt<int32_t>(v + 0.5); }
// The half is added away from zero so that rises and falls round alike: a delta of 2.5 adds 3, one
// of -2.5 takes 3 away.
int8_t Shifted(int8_t h, float delta) {
  const float r = delta > 0 ? delta + 0.5f : delta - 0.5f;
  return static_cast<int8_t>(h + tmq_util_ClampedInt<int16_t>(r));
}

double Dist(const TmqShapePoint& a, int32_t x, int32_t y) { return tmq_geo_MapDistance(a.x, a.y, x, y); }
// An empty range sums to 0, so callers may pass n - 1 as the end even for a link with no point or
// a single one.
double PathLength(const TmqShapePoint* p, int32_t from, int32_t to) {
  double sum = 0;
  for (int32_t i = from; i < to; ++i) sum += tmq_geo_MapDistance(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  return sum;
}

// The points of one shape link into `out` (12-byte points, travel order); the
// count, 0 when a fetch fails or the link has none.
int32_t FillPoints(const TmqRouteShapeReader* rd, const TmqShapeRecord& e, TmqShapePoint* out, int32_t capacity,
                   int16_t* startHeight, int16_t* endHeight) {
  if (capacity <= 0) return 0;
  int32_t n = 0;
  if (IsFetch(e)) {
    if (rd->service == nullptr) return 0;
    // The service writes 8-byte points. They are received at the front of the 12-byte buffer and
    // widened in place, so no second buffer is needed.
    auto* raw = reinterpret_cast<TmqMapPoint*>(out);
    n = capacity;
    int16_t sh = 0, eh = 0;
    if (rd->service(static_cast<int32_t>(e.word1 & 0xFFFFu), static_cast<int32_t>(e.linkRef), kShapeLayerKind, raw, &n,
                    &sh, &eh) != 0)
      return 0;
    // n went in as the room and comes back as the count; it is held to 0..capacity before it
    // serves as an index.
    if (n < 0) n = 0;
    if (n > capacity) n = capacity;
    // Widening must run from the last point down: out[2] covers bytes 24 to 35, where raw[3] and
    // half of raw[4] were, both moved by then. The local copy is needed because out[1] overlaps
    // raw[1] itself.
    for (int32_t i = n - 1; i >= 0; --i) {
      const TmqMapPoint p = raw[i];
      out[i] = TmqShapePoint{p.x, p.y, 0};
    }
    // Heights are written for a fetched link only, and in the link's stored direction even when
    // the points are turned below. Callers set them to 0 beforehand and swap them for a reversed
    // link.
    if (startHeight) *startHeight = sh;
    if (endHeight) *endHeight = eh;
  } else {
    const int32_t first = FirstInline(e);
    const int32_t count = static_cast<int32_t>(e.word0 & kShapeInlineCountMask);
    const TmqMapPoint* area = tmq_hc_ShapePointArea(const_cast<TmqShapeBufferHeader*>(rd->shapes));
    // The end of the range is summed in 64 bits, so a damaged record cannot overflow it and slip
    // past the point count.
    if (first < 0 || area == nullptr || int64_t{first} + count > int64_t{rd->shapes->pointCount}) return 0;
    // A link longer than the room keeps its first stored points, and the reversal below works on
    // just those.
    n = count < capacity ? count : capacity;
    for (int32_t i = 0; i < n; ++i) out[i] = TmqShapePoint{area[first + i].x, area[first + i].y, 0};
  }
  if (Reversed(e))
    for (int32_t i = 0, k = n - 1; i < k; ++i, --k) std::swap(out[i], out[k]);
  return n;
}

// Metres along the given shape links of the reader's buffer's free tail.
double ShapeLinksLength(TmqRouteShapeReader* rd, int32_t from, int32_t to) {
  double sum = 0;
  const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(rd->shapes);
  // The other links are read behind the current link's points, which must survive because the cut
  // is still being worked out on them. rd->count therefore has to match the buffer when this is
  // called. With no room left a link adds 0.
  TmqShapePoint* tail = rd->points + rd->count;
  const int32_t room = kRoutePointCapacity - rd->count;
  for (int32_t s = from; s < to; ++s) {
    const int32_t n = FillPoints(rd, recs[s], tail, room, nullptr, nullptr);
    sum += PathLength(tail, 0, n - 1);
  }
  return sum;
}

bool SamePoint(const TmqShapePoint& p, const TmqMapPoint& q) { return p.x == q.x && p.y == q.y; }

// Cuts the leg's start. With a valid cut record, links before the recorded one are emptied, later
// ones stay whole, and the recorded one is cut at the stored index and point without a search.
// Without one, the nearest point on this link is sought and, if it is a real cut, recorded for
// later reads.
void StartCut(TmqRouteShapeReader* rd, int32_t s, const TmqRouteLegView& leg, TmqRouteCutRecord* cut, int apply) {
  TmqShapePoint* p = rd->points;
  int32_t j = -1;
  TmqMapPoint at{};
  if (cut != nullptr && (cut->flags & kCutStartValid) != 0) {
    if (s < cut->startShapeLink) {
      rd->count = 0;
      return;
    }
    if (s > cut->startShapeLink) return;
    j = static_cast<int32_t>(cut->flags & kCutIndexMask);
    at = {cut->startX, cut->startY};
    // The start height moves along the link in proportion to the metres cut off: heights 10 and 20
    // with the cut 30 m into 100 m give 13. A length of 0 would divide by zero and leaves the
    // height alone.
    if (cut->startShapeLength > 0)
      rd->startHeight = Shifted(rd->startHeight, static_cast<float>(rd->endHeight - rd->startHeight) * cut->startToCut /
                                                     cut->startShapeLength);
  } else {
    const TmqMapPoint start{leg.startX, leg.startY};
    if (rd->count < 2 ||
        tmq_geo_NearestOnPolyline2(rd->count, reinterpret_cast<const TmqMapPoint3*>(p), &start, &at, &j) != 0)
      return;
    // The nearest point is the link's last one, either as index j or as the far end of the last
    // segment, so the whole link lies before the start. It is emptied and nothing is recorded,
    // which leaves the cut to a following link.
    if (j + 1 == rd->count || (j + 2 == rd->count && SamePoint(p[rd->count - 1], at))) {
      rd->count = 0;
      return;
    }
    // The nearest point is the link's first one, yet the start is somewhere else: the link stays
    // whole and no cut is recorded. Shape link 0 is exempt and gets its cut here.
    if (j == 0 && s != 0 && SamePoint(p[0], at) && !SamePoint(p[0], start)) return;
    if (cut != nullptr) {
      const int32_t first = tmq_tile_RoutePartsOf(rd->shapes)[rd->routeLink].firstRecord;
      // All lengths are measured before the points are moved below. startMetres runs from the
      // first shape link of the route link up to the cut.
      const double before = ShapeLinksLength(rd, first, s);
      const double l1 = PathLength(p, 0, j) + Dist(p[j], at.x, at.y);
      cut->startLink = rd->routeLink;
      cut->startMetres = RoundLength(before + l1);
      cut->startX = at.x;
      cut->startY = at.y;
      cut->startAttribute = p[j].attribute;
      if (j + 1 < rd->count) {
        const double l2 = Dist(p[j + 1], at.x, at.y) + PathLength(p, j + 1, rd->count - 1);
        cut->startShapeLength = static_cast<uint16_t>(RoundLength(l1 + l2));
        cut->startToCut = static_cast<uint16_t>(RoundLength(l1));
        if (l1 + l2 > 0)
          rd->startHeight =
              Shifted(rd->startHeight, static_cast<float>((rd->endHeight - rd->startHeight) * l1 / (l1 + l2)));
      }
      cut->startShapeLink = s;
      // The index shares the flags word with the end cut's index and the valid bits, so only its
      // own bits are replaced.
      cut->flags = (cut->flags & ~kCutIndexMask) | (static_cast<uint32_t>(j) & kCutIndexMask) | kCutStartValid;
    }
  }
  // The cut point replaces point j and everything before it is dropped. With 6 points and j = 2,
  // points 2 to 5 move to the front and 4 remain; the ranges overlap, hence memmove.
  if (apply && j >= 0 && j < rd->count) {
    p[j].x = at.x;
    p[j].y = at.y;
    if (j > 0) std::memmove(p, p + j, static_cast<size_t>(rd->count - j) * sizeof(*p));
    rd->count -= j;
  }
}

// Mirror of StartCut for the leg's end: links after the recorded one are emptied and earlier ones
// stay whole. The index j counts in the buffer as StartCut left it, so StartCut has to run first
// when one link holds both cuts.
void EndCut(TmqRouteShapeReader* rd, int32_t s, const TmqRouteLegView& leg, TmqRouteCutRecord* cut, int apply) {
  TmqShapePoint* p = rd->points;
  int32_t j = -1;
  TmqMapPoint at{};
  const uint32_t endMask = kCutIndexMask << kCutEndIndexShift;
  if (cut != nullptr && (cut->flags & kCutEndValid) != 0) {
    if (s > cut->endShapeLink) {
      rd->count = 0;
      return;
    }
    if (s < cut->endShapeLink) return;
    j = static_cast<int32_t>((cut->flags >> kCutEndIndexShift) & kCutIndexMask);
    at = {cut->endX, cut->endY};
    // Here the height moves back from the end: heights 10 and 20 with 20 m of 100 m behind the cut
    // give 18.
    if (cut->endShapeLength > 0)
      rd->endHeight = Shifted(
          rd->endHeight, static_cast<float>(rd->startHeight - rd->endHeight) * cut->endAfterCut / cut->endShapeLength);
  } else {
    const TmqMapPoint end{leg.endX, leg.endY};
    if (rd->count < 2 ||
        tmq_geo_NearestOnPolyline2(rd->count, reinterpret_cast<const TmqMapPoint3*>(p), &end, &at, &j) != 0)
      return;
    // The nearest point is the link's first one, so the link lies wholly behind the end and
    // contributes nothing.
    if (j == 0 && SamePoint(p[0], at)) {
      rd->count = 0;
      return;
    }
    const TmqShapeLinkEntry& part = tmq_tile_RoutePartsOf(rd->shapes)[rd->routeLink];
    const bool lastOfLink = s + 1 >= part.firstRecord + part.recordCount;
    const bool atEnd = j + 1 == rd->count || (j + 2 == rd->count && SamePoint(p[rd->count - 1], at));
    // The nearest point is this link's last one but not the end itself, and more shape links
    // follow in the route link. The end is looked for there, so this link stays whole and
    // unrecorded.
    if (!lastOfLink && atEnd && !SamePoint(p[rd->count - 1], end)) return;
    if (cut != nullptr) {
      const double after = ShapeLinksLength(rd, s + 1, part.firstRecord + part.recordCount);
      const double l2 = Dist(p[j + 1], at.x, at.y) + PathLength(p, j + 1, rd->count - 1);
      cut->endMetres = RoundLength(l2 + after);
      const double l1 = PathLength(p, 0, j) + Dist(p[j], at.x, at.y);
      // When the start cut fell on this same link, its leading points may be gone and l1 + l2
      // would miss them; the full length StartCut stored is used instead.
      cut->endShapeLength = rd->linkInSegment == 0 && (cut->flags & kCutStartValid) != 0 && cut->startShapeLink == s
                                ? cut->startShapeLength
                                : static_cast<uint16_t>(RoundLength(l1 + l2));
      cut->endAfterCut = static_cast<uint16_t>(RoundLength(l2));
      if (l1 + l2 > 0)
        rd->endHeight = Shifted(rd->endHeight, static_cast<float>((rd->startHeight - rd->endHeight) * l2 / (l1 + l2)));
      cut->endLink = rd->routeLink;
      cut->endX = at.x;
      cut->endY = at.y;
      cut->endAttribute = p[j + 1].attribute;
      cut->flags =
          (cut->flags & ~endMask) | ((static_cast<uint32_t>(j) & kCutIndexMask) << kCutEndIndexShift) | kCutEndValid;
      cut->endShapeLink = s;
    }
  }
  // The cut point replaces point j + 1 and the rest is dropped by the count alone: with 6 points
  // and j = 2, points 0 to 3 remain.
  if (apply && j >= 0 && j + 1 < rd->count) {
    p[j + 1].x = at.x;
    p[j + 1].y = at.y;
    rd->count = j + 2;
  }
}

}  // namespace

// Either output may be null, and neither is touched when the catalog read fails.
int32_t tmq_tile_CoreCatalogRecord(int32_t shapeLink, uint32_t* pointWord, uint32_t* key) {
  TmqCatalogItem item{};
  const int32_t rc = tmq_hc_ReadCatalogRecord(shapeLink, nullptr, &item, nullptr, 0, nullptr, nullptr);
  if (rc != 0) return rc;
  if (pointWord) *pointWord = item.pointWord;
  if (key) *key = item.nameBytes;
  return 0;
}

// Reads one shape link into the reader's buffer and cuts it if its route link is the first or last
// of a leg. `entry` must point into the record array of the bound shapes, since its index is taken
// by pointer difference. `cuts`, if given, is indexed by segment; without it each read searches
// for the cut again.
int32_t tmq_tile_ReadShapeLink(TmqRouteShapeReader* rd, const TmqShapeRecord* entry, TmqRouteCutRecord* cuts,
                               int apply) {
  if (rd == nullptr || entry == nullptr || rd->shapes == nullptr || rd->points == nullptr) return 0;
  // The same link asked for again is answered from the buffer, so it is neither fetched nor cut
  // twice. A link that came out empty is read again.
  if (entry == rd->lastEntry && rd->count >= 1) return rd->count;
  rd->lastEntry = entry;
  rd->count = 0;
  const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(rd->shapes);
  if (recs == nullptr) return 0;
  const int32_t s = static_cast<int32_t>(entry - recs);
  if (s < 0 || s >= static_cast<int32_t>(rd->shapes->recordCount)) return 0;
  int16_t sh = 0, eh = 0;
  const int32_t n = FillPoints(rd, *entry, rd->points, kRoutePointCapacity, &sh, &eh);
  if (n <= 0) return 0;
  const bool reversed = Reversed(*entry);
  if (IsFetch(*entry)) {
    rd->startHeight = static_cast<int8_t>(reversed ? eh : sh);
    rd->endHeight = static_cast<int8_t>(reversed ? sh : eh);
  } else if (rd->heightSource == 1 && rd->service != nullptr) {
    int32_t none = 0;
    // Inline points carry no heights, so the service is asked with a null buffer and room for 0
    // points, for the heights alone.
    if (rd->service(static_cast<int32_t>(entry->word1 & 0xFFFFu), static_cast<int32_t>(entry->linkRef), kShapeLayerKind,
                    nullptr, &none, &sh, &eh) == 0) {
      rd->startHeight = static_cast<int8_t>(reversed ? eh : sh);
      rd->endHeight = static_cast<int8_t>(reversed ? sh : eh);
    }
  } else if (rd->heightSource == 2 && rd->display != nullptr && rd->display->catalog != nullptr) {
    uint32_t word = 0;
    if (rd->display->catalog(s, &word, nullptr) == 0) {
      const auto a = static_cast<int8_t>((word >> kHeightStartShift) & 0xFF);
      const auto b = static_cast<int8_t>((word >> kHeightEndShift) & 0xFF);
      rd->startHeight = reversed ? b : a;
      rd->endHeight = reversed ? a : b;
    }
  }
  rd->count = n;
  const TmqShapeLinkEntry* parts = tmq_tile_RoutePartsOf(rd->shapes);
  // Route link and segment are looked up only when s leaves the current route link's records;
  // neighbouring shape links reuse the last answer.
  if (rd->routeLink < 0 || rd->routeLink >= rd->shapes->linkEntries || s < parts[rd->routeLink].firstRecord ||
      s >= parts[rd->routeLink].firstRecord + parts[rd->routeLink].recordCount) {
    tmq_tile_RouteLinkOfShapeLink(rd->shapes, s, &rd->routeLink);
    tmq_tile_SegmentOfRouteLink(rd->route, rd->routeLink, &rd->segment, &rd->linkInSegment);
  }
  if (rd->routeLink < 0 || rd->segment < 0 || rd->linkInSegment < 0 || rd->route == nullptr ||
      rd->segment >= rd->route->segmentCount) {
    rd->count = 0;
    return 0;
  }
  const TmqRouteLegView& leg = rd->route->segments[rd->segment];
  TmqRouteCutRecord* cut = cuts != nullptr ? &cuts[rd->segment] : nullptr;
  if (rd->linkInSegment == 0) StartCut(rd, s, leg, cut, apply);
  // A leg of one route link gets both cuts. If StartCut emptied the link there is nothing left for
  // the end cut to work on.
  if (rd->count > 0 && rd->linkInSegment + 1 == leg.LinkCount()) EndCut(rd, s, leg, cut, apply);
  return rd->count;
}

// Binds an unbound reader; one that already has a display is left as it is and answers 0. The
// shapes are built on demand, before shapeLink is checked against their record count. The point
// buffer stays the caller's to free.
int32_t tmq_tile_BindShapeReader(TmqRouteDisplay* d, TmqRouteShapeReader* rd, int32_t shapeLink, void* pointBuffer,
                                 bool readHeights) {
  if (rd->display != nullptr) return 0;
  TmqShapeBufferHeader* b = d->shapes;
  if (b == nullptr) return -10;
  if (static_cast<int8_t>(b->built) < 1) {
    const int rc = d->buildShapes != nullptr ? d->buildShapes(d) : -1;
    if (rc != 0) return rc;
  }
  if (shapeLink < 0 || shapeLink >= static_cast<int32_t>(b->recordCount)) return -7;
  if (pointBuffer == nullptr) return 3;
  rd->display = d;
  rd->service = d->linkShape;
  rd->route = d->route;
  rd->boundShapes = rd->shapes = b;
  rd->boundLength = b->size;
  rd->pointSize = sizeof(TmqShapePoint);
  rd->points = static_cast<TmqShapePoint*>(pointBuffer);
  rd->count = 0;
  rd->lastEntry = nullptr;
  // -1 makes the first read look up its route link and segment.
  rd->segment = rd->linkInSegment = -1;
  rd->routeLink = -1;
  rd->heightSource = readHeights ? (d->catalogMode != 0 ? 2 : 1) : 0;
  return 0;
}

// Works in two ways. With a reader, the points stay in its buffer and the return value is the
// point count or a bind error; `out` and `count` are not used. Without one, the points are copied
// to `out`, `count` goes in as room and comes back as the number copied, and the return value is a
// status.
int32_t tmq_tile_GetRouteLinkShape(TmqRouteDisplay* d, int32_t shapeLink, TmqMapPoint* out, int32_t* count,
                                   void* pointBuffer, TmqRouteShapeReader* reader) {
  if (d == nullptr) return -10;
  if (reader != nullptr) {
    if (reader->display == nullptr) {
      void* block = pointBuffer;
      bool own = false;
      if (block == nullptr) {
        block = tmq_dal_alloc(kRoutePointBufferBytes);
        own = true;
      }
      const int32_t rc = tmq_tile_BindShapeReader(d, reader, shapeLink, block, true);
      if (rc != 0) {
        // The block is freed here only when binding fails; after success it stays with the reader
        // as its point buffer.
        if (own && block != nullptr) tmq_dal_free(block);
        return rc;
      }
    }
    if (shapeLink < 0 || shapeLink >= static_cast<int32_t>(reader->shapes->recordCount)) return 0;
    // Cut records live in the caller's point buffer, so a reader bound to a block allocated here
    // works without them.
    TmqRouteCutRecord* cuts = pointBuffer != nullptr ? tmq_tile_GetRouteCutRecords(pointBuffer) : nullptr;
    return tmq_tile_ReadShapeLink(reader, tmq_tile_ShapeRecordsOf(reader->shapes) + shapeLink, cuts, 1);
  }
  if (out == nullptr || count == nullptr || *count < 2 || d->shapes == nullptr || d->shapes->size == 0) return -10;
  if (d->route == nullptr || d->route->state != 1) return -1;
  void* block = pointBuffer;
  const bool own = block == nullptr;
  if (own) {
    if (shapeLink < 0 || shapeLink >= static_cast<int32_t>(d->shapes->recordCount)) return -7;
    block = tmq_dal_alloc(kRoutePointBufferBytes);
    if (block == nullptr) return 3;
  }
  TmqRouteShapeReader local;
  const int32_t rc = tmq_tile_BindShapeReader(d, &local, shapeLink, block, false);
  if (rc == 0) {
    TmqRouteCutRecord* cuts = own ? nullptr : tmq_tile_GetRouteCutRecords(block);
    const int32_t n = tmq_tile_ReadShapeLink(&local, tmq_tile_ShapeRecordsOf(local.shapes) + shapeLink, cuts, 1);
    const int32_t k = n < *count ? n : *count;
    for (int32_t i = 0; i < k; ++i) out[i] = TmqMapPoint{local.points[i].x, local.points[i].y};
    *count = k > 0 ? k : 0;
  }
  if (own) tmq_dal_free(block);
  return rc;
}

// Holds the route lock across the whole read, copying included.
int32_t tmq_tile_GetRouteLinkShapeYield(TmqRouteDisplay* d, int32_t shapeLink, TmqMapPoint* out, int32_t* count,
                                        void* pointBuffer) {
  tmq_tile_RouteLock(d);
  const int32_t rc = tmq_tile_GetRouteLinkShape(d, shapeLink, out, count, pointBuffer, nullptr);
  tmq_tile_RouteUnlock(d);
  return rc;
}

// Gives a link's points uncut, whatever the leg's start and end. Format 0 writes 8-byte points,
// any other format the 12-byte ones, and `out` must have room for `capacity` points of that size.
int32_t tmq_tile_GetShapeLinkPoints(TmqRouteDisplay* d, int32_t shapeLink, void* out, int32_t capacity, int format,
                                    int allowReversal, int8_t* startHeight, int8_t* endHeight) {
  if (d == nullptr || d->shapes == nullptr || out == nullptr || capacity <= 0 || shapeLink < 0 ||
      shapeLink >= static_cast<int32_t>(d->shapes->recordCount))
    return 0;
  const TmqShapeRecord e = tmq_tile_ShapeRecordsOf(d->shapes)[shapeLink];
  const bool reverse = allowReversal != 0 && Reversed(e);
  TmqRouteShapeReader rd;
  rd.display = d;
  rd.service = d->linkShape;
  rd.shapes = d->shapes;
  // Points are read without reversal and put in travel order here when asked.
  TmqShapeRecord plain = e;
  plain.word1 &= ~kShapeDirectionBits;
  // FillPoints writes 12-byte points, which would overrun an `out` sized for 8-byte ones, hence
  // the scratch buffer.
  auto* wide = static_cast<TmqShapePoint*>(std::malloc(static_cast<size_t>(capacity) * sizeof(TmqShapePoint)));
  if (wide == nullptr) return 0;
  int16_t sh = 0, eh = 0;
  const int32_t n = FillPoints(&rd, plain, wide, capacity, &sh, &eh);
  if (reverse)
    for (int32_t i = 0, k = n - 1; i < k; ++i, --k) std::swap(wide[i], wide[k]);
  if (format == 0) {
    auto* pts = static_cast<TmqMapPoint*>(out);
    for (int32_t i = 0; i < n; ++i) pts[i] = TmqMapPoint{wide[i].x, wide[i].y};
  } else {
    std::memcpy(out, wide, static_cast<size_t>(n) * sizeof(TmqShapePoint));
  }
  std::free(wide);
  if (startHeight != nullptr && endHeight != nullptr) {
    if (IsFetch(e)) {
      // The service gives the heights in the link's own direction; the points are in travel order.
      *startHeight = static_cast<int8_t>(reverse ? eh : sh);
      *endHeight = static_cast<int8_t>(reverse ? sh : eh);
    } else if (d->catalogMode != 0 && d->catalog != nullptr) {
      uint32_t word = 0;
      if (d->catalog(shapeLink, &word, nullptr) == 0) {
        *startHeight = static_cast<int8_t>((word >> kHeightStartShift) & 0xFF);
        *endHeight = static_cast<int8_t>((word >> kHeightEndShift) & 0xFF);
      }
    } else {
      *startHeight = *endHeight = 0;
    }
  }
  return n;
}
