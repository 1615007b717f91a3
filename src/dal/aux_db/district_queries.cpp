/*
 * Answers spatial questions from the box table and the outline polygons: which district contains a
 * point, which districts of a level meet a rectangle, and which lie within some metres of a point.
 * A scan takes the boxes in table order, drops those whose box misses the search area, and only
 * then reads the outline for the exact test. The range query also keeps what it met in db->near,
 * so a later query close by can be answered without reading the file. The tmq_district_* functions
 * work on the object they are given, while the tmq_dal_* ones fetch the current engine's object
 * first.
 */
#include "dal/aux_db/district_queries.h"

#include <algorithm>
#include <cstring>

#include "util/byte_io.h"
#include "util/clamped_int.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/base/records.h"
#include "dal/base/geometry.h"
#include "util/geodesy.h"
#include "util/polyline.h"
#include "dal/aux_db/district_layout.h"

namespace {

// Largest polygon accepted by tmq_district_read_outline, in bytes: the size of the box table, but
// at least the fixed minimum.
int64_t polygon_buffer(const TmqDistrictDb* db) {
  return std::max<int64_t>(db->file.header.box_size, kTmqDistrictMinPolygonBuffer);
}

// Edges count as overlap, so boxes that merely touch pass. A point is tested by giving it as both
// corners.
bool boxes_overlap(const TmqDistrictBox& b, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
  return b.min_x <= max_x && min_x <= b.max_x && b.min_y <= max_y && min_y <= b.max_y;
}

}  // namespace

// Whole entries only: a table of 60 bytes has 60 / 28 = 2 entries and the last 4 bytes are
// ignored.
int32_t tmq_district_box_count(const TmqDistrictDb* db) {
  if (db == nullptr || !db->file.present() || db->file.header.box_size <= 0) return 0;
  return db->file.header.box_size / kTmqDistrictBoxSize;
}

// Takes the entry from memory when the table was loaded, otherwise from the file at box_offset +
// 28 * i. False for an index out of range or a failed read; box is then left unchanged.
bool tmq_district_box(const TmqDistrictDb* db, int32_t i, TmqDistrictBox* box) {
  if (i < 0 || i >= tmq_district_box_count(db)) return false;
  uint8_t e[kTmqDistrictBoxSize];
  size_t at = static_cast<size_t>(i) * kTmqDistrictBoxSize;
  if (!db->boxes.empty()) {
    if (at + kTmqDistrictBoxSize > db->boxes.size()) return false;
    std::memcpy(e, db->boxes.data() + at, sizeof e);
  } else if (!db->file.read(static_cast<int64_t>(db->file.header.box_offset) + static_cast<int64_t>(at), e, sizeof e)) {
    return false;
  }
  using namespace district_box;
  *box = TmqDistrictBox{rd_i32(e + kCode), rd_i32(e + kMinX),    rd_i32(e + kMinY),       rd_i32(e + kMaxX),
                        rd_i32(e + kMaxY), rd_i32(e + kPolygon), rd_i32(e + kPolygonSize)};
  return true;
}

// The outline can be reused between calls. ring_count is set last, so after any error it is 0 and
// there are no points, though ring_points may hold partial values. An oversized polygon gives
// kTmqDalNoMemory and a malformed one kTmqDalBadData; callers rely on the difference, stopping on
// the first and skipping the second.
int tmq_district_read_outline(const TmqDistrictDb* db, const TmqDistrictBox& box, TmqDistrictOutline* outline) {
  outline->ring_count = 0;
  outline->points.clear();
  if (box.polygon_size > polygon_buffer(db)) return kTmqDalNoMemory;
  // The offset is compared with size - polygon_size rather than adding the two 32-bit fields,
  // whose sum could overflow.
  if (box.polygon_size < district_outline::kPoints || box.polygon_offset < 0 ||
      box.polygon_offset > db->file.size - box.polygon_size)
    return kTmqDalBadData;  // checked before the buffer is taken
  std::vector<uint8_t> block(static_cast<size_t>(box.polygon_size));
  if (!db->file.read(box.polygon_offset, block.data(), box.polygon_size)) return kTmqDalBadData;
  int32_t rings = rd_i16(block.data() + district_outline::kRingCount);
  // The head has room for 16 ring counts, from byte 8 up to the points at byte 40.
  if (rings < 1 || rings > kTmqDistrictMaxRings) return kTmqDalBadData;
  int64_t total = 0;
  for (int k = 0; k < rings; ++k) {
    int32_t n = rd_i16(block.data() + district_outline::kRingPoints + 2 * k);
    if (n < 0) return kTmqDalBadData;
    outline->ring_points[k] = n;
    total += n;
  }
  // The points of all rings must fit in the block: rings of 5 and 4 points need 40 + 9 * 8 = 112
  // bytes. Without this the copy below would read past the buffer.
  if (district_outline::kPoints + total * district_outline::kPointSize > box.polygon_size) return kTmqDalBadData;
  outline->points.resize(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i) {
    const uint8_t* p = block.data() + district_outline::kPoints + i * district_outline::kPointSize;
    outline->points[static_cast<size_t>(i)] =
        TmqMapPoint{rd_i32(p + district_outline::kPointX), rd_i32(p + district_outline::kPointY)};
  }
  outline->ring_count = rings;
  return 0;
}

namespace {

// Point in one ring; a ring stored without its closing point is closed here.
bool ring_contains(const TmqMapPoint* pts, int32_t n, int32_t x, int32_t y) {
  // Needs at least one point; the callers pass rings of 4 or more.
  if (pts[0].x == pts[n - 1].x && pts[0].y == pts[n - 1].y) return tmq_geo_PointInPolygon(x, y, n, pts) != 0;
  std::vector<TmqMapPoint> closed(pts, pts + n);
  closed.push_back(pts[0]);
  return tmq_geo_PointInPolygon(x, y, n + 1, closed.data()) != 0;
}

}  // namespace

// Ring 0 is the outer border and the later rings are holes, so a point inside a hole is not
// contained. An outer ring of fewer than 4 points contains nothing.
bool tmq_district_outline_contains(const TmqDistrictOutline& o, int32_t x, int32_t y) {
  if (o.ring_count < 1 || o.ring_points[0] < 4) return false;
  const TmqMapPoint* p = o.points.data();
  if (!ring_contains(p, o.ring_points[0], x, y)) return false;
  p += o.ring_points[0];
  for (int k = 1; k < o.ring_count; ++k) {
    int32_t n = o.ring_points[k];
    // A hole too short to enclose an area is not tested, but its points are still stepped over so
    // that the next ring starts at the right place.
    if (n >= 4 && ring_contains(p, n, x, y)) return false;
    p += n;
  }
  return true;
}

// Returns 0 with code -1 when no district contains the point, so callers must look at code as well
// as the result. Where outlines overlap, the first in table order wins.
int tmq_district_at_point(TmqDistrictDb* db, int32_t x, int32_t y, int32_t* code) {
  if (code) *code = -1;
  if (db == nullptr || !db->file.present()) return kTmqDalNoData;
  int32_t n = tmq_district_box_count(db);
  TmqDistrictOutline outline;
  for (int32_t i = 0; i < n; ++i) {
    TmqDistrictBox box;
    if (!tmq_district_box(db, i, &box)) break;
    if (!boxes_overlap(box, x, y, x, y)) continue;
    int rc = tmq_district_read_outline(db, box, &outline);
    // Too large to read: the answer is unknown, not "no district".
    if (rc == kTmqDalNoMemory) return kTmqDalNoMemory;
    if (rc != 0) continue;                // a damaged outline is passed over
    if (tmq_district_outline_contains(outline, x, y)) {
      if (code) *code = box.code;
      return 0;
    }
  }
  return 0;
}

// On entry count is the capacity of codes; on return it is the number found. Unused slots hold -1.
// Each matching box is turned into its ancestor at the wanted level, so many small districts can
// stand for one code.
int tmq_district_in_rect(TmqDistrictDb* db, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t level,
                         int32_t* count, int32_t* codes) {
  if (count == nullptr || codes == nullptr || *count < 1) {
    if (count) *count = 0;
    return kTmqDalBadArgument;
  }
  int32_t capacity = *count;
  std::fill(codes, codes + capacity, -1);
  *count = 0;
  if (db == nullptr || !db->file.present()) return kTmqDalNoData;
  int32_t n = tmq_district_box_count(db), last = -1;
  int used = 0;
  TmqDistrictOutline outline;
  for (int32_t i = 0; i < n; ++i) {
    TmqDistrictBox box;
    if (!tmq_district_box(db, i, &box)) break;
    if (!boxes_overlap(box, min_x, min_y, max_x, max_y)) continue;
    int32_t wanted = tmq_district_at_level(db, box.code, level, nullptr);
    // Neighbouring boxes often share an ancestor; one already accepted is skipped before its
    // outline is read. last is set only after a match, so if one outline misses the rectangle, the
    // next box with the same ancestor is still tested.
    if (wanted == -1 || wanted == last) continue;
    int rc = tmq_district_read_outline(db, box, &outline);
    if (rc == kTmqDalNoMemory) {
      *count = used;
      return rc;
    }
    if (rc != 0 || outline.ring_points[0] < 4) continue;
    // Only the outer ring is tested against the rectangle; holes play no part.
    if (tmq_geo_PointInQuad(min_x, min_y, max_x, max_y, outline.ring_points[0], outline.points.data()) <= 0) continue;
    // A zero result is treated as a full list: the call ends with kTmqDalNoMemory and the codes
    // gathered so far.
    if (tmq_dal_find_sorted_ptr(wanted, codes, capacity, &used) == 0) {
      *count = used;
      return kTmqDalNoMemory;
    }
    last = wanted;
  }
  *count = used;
  return 0;
}

namespace {

// One range query in map units: the point, the range in metres, the half width h of the search
// box, the units per metre times 1024 (sx, sy), and the box itself.
struct Range {
  int32_t x, y, range, h, sx, sy;
  int32_t min_x, min_y, max_x, max_y;
};

// first_point counts points, and each takes two integers, hence the factor 2.
const int32_t* store_points(const TmqDistrictNearStore& s, int e) {
  return s.points.data() + 2 * static_cast<size_t>(s.entries[e].first_point);
}

// Containment test on a stored outline; false when it was stored without points.
bool stored_contains(const TmqDistrictNearStore& s, int e, int32_t x, int32_t y) {
  if (s.entries[e].point_count <= 0) return false;
  TmqDistrictOutline o;
  o.ring_count = s.ring_count[e];
  for (int k = 0; k < o.ring_count; ++k) o.ring_points[k] = s.ring_points[e][k];
  const int32_t* p = store_points(s, e);
  o.points.resize(static_cast<size_t>(s.entries[e].point_count));
  for (size_t i = 0; i < o.points.size(); ++i) o.points[i] = TmqMapPoint{p[2 * i], p[2 * i + 1]};
  return tmq_district_outline_contains(o, x, y);
}

// The fraction is cut off, so 12.9 metres becomes 12.
int32_t ring0_distance(const Range& r, const int32_t* points, int32_t count) {
  double d = tmq_dal_distance_to_polyline(r.x, r.y, 2 * r.h, 2 * r.range, points, count, r.sx, r.sy);
  return static_cast<int32_t>(d);
}

// Rebuilds the x, y pairs as map points for the test. A ring of fewer than 4 points never meets
// the box.
bool ring0_meets(const Range& r, const int32_t* points, int32_t count) {
  if (count < 4) return false;
  std::vector<TmqMapPoint> pts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = TmqMapPoint{points[2 * i], points[2 * i + 1]};
  return tmq_geo_PointInQuad(r.min_x, r.min_y, r.max_x, r.max_y, count, pts.data()) > 0;
}

bool overlaps_range(const TmqDistrictNear& e, const Range& r) {
  return e.min_x <= r.max_x && r.min_x <= e.max_x && e.min_y <= r.max_y && r.min_y <= e.max_y;
}

// Adds the stored districts other than `skip` that meet the range box.
void add_others(const TmqDistrictNearStore& s, int skip, const Range& r, TmqDistrictNear* results, int32_t capacity,
                int32_t* n) {
  // Stops silently when results is full. A skip of -1 matches no entry, so all are considered.
  // Distance is worked out for this query and written to the copy, leaving the store entry as it
  // was.
  for (int e = 0; e < s.count && *n < capacity; ++e) {
    if (e == skip || s.entries[e].point_count <= 0 || !overlaps_range(s.entries[e], r)) continue;
    int32_t ring0 = std::min(s.ring_points[e][0], s.entries[e].point_count);
    if (!ring0_meets(r, store_points(s, e), ring0)) continue;
    results[*n] = s.entries[e];
    results[*n].distance = ring0_distance(r, store_points(s, e), ring0);
    results[*n].inside = 0;
    ++*n;
  }
}

// out is cleared first, so a missing district leaves an empty text. parent is written only on
// success; callers preset it to -1 to recognise failure.
void text_of(const TmqDistrictDb* db, int32_t code, char16_t out[32], int32_t* parent) {
  std::memset(out, 0, 64);
  uint8_t r[kTmqDistrictRecordSize];
  if (code <= 0 || tmq_district_read_record(&db->file, code, r) != 0) return;
  tmq_dal_district_text(&db->file, r, out, 64);
  if (parent) *parent = district_rec::parent(r);
}

// Fills a store entry for the district of record r; its outline is copied when it fits.
void fill_entry(TmqDistrictDb* db, const uint8_t* r, const TmqDistrictBox& box, const TmqDistrictOutline& o,
                const Range& q) {
  TmqDistrictNearStore& s = db->near;
  // Allocated once at full size and never grown, so pointers from store_points stay valid while
  // entries are added.
  if (s.points.empty()) s.points.assign(2 * static_cast<size_t>(kTmqDistrictNearPoints), 0);
  // The caller must leave a free slot; tmq_district_near empties the store or stops once all 8 are
  // taken.
  int e = s.count++;
  TmqDistrictNear& n = s.entries[e];
  std::memset(&n, 0, sizeof n);
  n.code = district_rec::code(r);
  n.level = district_rec::level(r);
  n.parent = district_rec::parent(r);
  // 2 means there is no part list to check against.
  n.part_state = db->part_ids == nullptr || db->part_count <= 0 ? 2 : tmq_district_in_parts(db, n.code);
  n.ref_x = district_rec::ref_x(r);
  n.ref_y = district_rec::ref_y(r);
  n.min_x = box.min_x, n.min_y = box.min_y, n.max_x = box.max_x, n.max_y = box.max_y;
  n.query_x = q.x, n.query_y = q.y;
  tmq_dal_district_text(&db->file, r, n.text, 64);
  if (n.level <= 1) {
    std::memcpy(n.province_text, n.text, 64);
  } else if (n.level == 2) {
    std::memcpy(n.city_text, n.text, 64);
    n.city = n.code;
    n.province = n.parent;
    text_of(db, n.parent, n.province_text, nullptr);
  } else {
    // At level 3 the parent is the city. Below that the parent's parent is used: for level 4 the
    // parent is read only to learn the code above it, and its name in scratch is dropped. If a
    // record is missing the code stays -1, and text_of then leaves the text empty.
    int32_t city = n.parent, up = -1;
    if (n.level > 3) {
      int32_t grand = -1;
      char16_t scratch[32];
      text_of(db, n.parent, scratch, &grand);
      city = grand;
    }
    n.city = city;
    text_of(db, city, n.city_text, &up);
    n.province = up;
    text_of(db, up, n.province_text, nullptr);
  }
  s.ring_count[e] = o.ring_count;
  for (int k = 0; k < o.ring_count; ++k) s.ring_points[e][k] = o.ring_points[k];
  int32_t count = static_cast<int32_t>(o.points.size());
  n.first_point = s.points_used;
  // With 4000 points used, an outline of 100 would reach 4100, over 4096, so the entry keeps
  // point_count 0. Such an entry is passed over by stored_contains and add_others.
  if (count > 0 && s.points_used + count <= kTmqDistrictNearPoints) {
    for (int32_t i = 0; i < count; ++i) {
      s.points[2 * static_cast<size_t>(s.points_used + i)] = o.points[static_cast<size_t>(i)].x;
      s.points[2 * static_cast<size_t>(s.points_used + i) + 1] = o.points[static_cast<size_t>(i)].y;
    }
    n.point_count = count;
    s.points_used += count;
  }
}

}  // namespace

// On entry count is the capacity of results. Returns 0 when a district contains the point, which
// is then results[0] with inside set; 1 when none does, though districts near it may still be
// listed. The store in db->near is rewritten whenever it cannot answer.
int tmq_district_near(TmqDistrictDb* db, int32_t x, int32_t y, int32_t range, TmqDistrictNear* results,
                      int32_t* count) {
  if (count == nullptr || results == nullptr) return kTmqDalBadArgument;
  int32_t capacity = std::max(*count, 0);
  if (capacity > 0) std::memset(static_cast<void*>(results), 0, sizeof(TmqDistrictNear) * capacity);
  *count = 0;
  if (range < 1 || range > 1000) return kTmqDalBadArgument;
  if (db == nullptr || !db->file.present()) return kTmqDalNoData;
  if (capacity < 1) return kTmqDalBadArgument;
  double mx = 0, my = 0;
  // Written as !(mx > 0.0) so that a NaN scale is refused too, before it is divided by.
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || !(mx > 0.0) || !(my > 0.0)) return kTmqDalBadArgument;
  Range q{x, y, range, 0, static_cast<int32_t>(1024.0 / mx), static_cast<int32_t>(1024.0 / my), 0, 0, 0, 0};
  // Converts metres to map units in 1/1024 steps: at 0.5 metres per unit sx is 2048, and a range
  // of 100 gives 100 * 2048 / 1024 = 200 units. The product is taken in 64 bits so it cannot
  // overflow.
  q.h = static_cast<int32_t>((static_cast<int64_t>(range) * q.sx) >> 10);
  // A point at the edge of the coordinate range keeps its box inside it.
  q.min_x = tmq_util_ClampedInt<int32_t>(double(x) - q.h), q.max_x = tmq_util_ClampedInt<int32_t>(double(x) + q.h);
  q.min_y = tmq_util_ClampedInt<int32_t>(double(y) - q.h), q.max_y = tmq_util_ClampedInt<int32_t>(double(y) + q.h);
  TmqDistrictNearStore& s = db->near;

  // Answer from the store when it holds the district around the point.
  for (int e = 0; e < s.count; ++e) {
    if (!overlaps_range(s.entries[e], q) || !stored_contains(s, e, x, y)) continue;
    int32_t ring0 = std::min(s.ring_points[e][0], s.entries[e].point_count);
    int32_t d = ring0_distance(q, store_points(s, e), ring0);
    results[0] = s.entries[e];
    results[0].distance = d;
    results[0].inside = 1;
    int32_t n = 1;
    // The border is farther away than the range, so no neighbour can be in reach: with range 100
    // and a border at 250 metres, this district is the whole answer.
    if (range < d) {
      *count = 1;
      return 0;
    }
    const TmqDistrictNear& entry = s.entries[e];
    bool query_inside = entry.query_x >= q.min_x && entry.query_x <= q.max_x && entry.query_y >= q.min_y &&
                        entry.query_y <= q.max_y;
    // Neighbours are needed now. The stored ones are used only if the query that loaded this
    // district lies within the present search box. A lone entry whose border is within range is
    // not enough either, since its neighbours were not collected; the file is searched instead.
    if (query_inside && !(s.count == 1 && d < range)) {
      add_others(s, e, q, results, capacity, &n);
      *count = n;
      return 0;
    }
    // Clears the tentative answer before falling through to the file search.
    std::memset(static_cast<void*>(results), 0, sizeof(TmqDistrictNear));
    break;
  }

  // Search the file.
  s.count = 0;
  // Resetting the two counters empties the store; the point buffer itself is kept and overwritten.
  s.points_used = 0;
  int result = 1, inside_entry = -1;
  int32_t n_boxes = tmq_district_box_count(db);
  TmqDistrictOutline outline;
  for (int32_t i = 0; i < n_boxes; ++i) {
    TmqDistrictBox box;
    if (!tmq_district_box(db, i, &box)) break;
    if (box.min_x > q.max_x || q.min_x > box.max_x || box.min_y > q.max_y || q.min_y > box.max_y) continue;
    int rc = tmq_district_read_outline(db, box, &outline);
    if (rc == kTmqDalNoMemory) {
      result = rc;
      break;
    }
    if (rc != 0) continue;
    bool contains = tmq_district_outline_contains(outline, x, y);
    // A containing district is kept without further test; any other must have its outer ring meet
    // the search box, not just its bounding box.
    if (!contains) {
      std::vector<int32_t> ring0(2 * static_cast<size_t>(outline.ring_points[0]));
      for (int32_t k = 0; k < outline.ring_points[0]; ++k)
        ring0[2 * k] = outline.points[k].x, ring0[2 * k + 1] = outline.points[k].y;
      if (!ring0_meets(q, ring0.data(), outline.ring_points[0])) continue;
    }
    uint8_t r[kTmqDistrictRecordSize];
    if (tmq_district_read_record(&db->file, box.code, r) != 0) {
      result = 1;
      break;
    }
    // The first district that contains the point is result 0.
    bool first_inside = contains && inside_entry < 0;
    // The containing district matters most, so if it would not fit, the neighbours gathered so far
    // are dropped to make room: 3000 points used and 1500 more exceed 4096. An outline larger than
    // the whole store is still kept, without points.
    if (first_inside && (s.count > 7 || s.points_used + static_cast<int32_t>(outline.points.size()) >
                                            kTmqDistrictNearPoints)) {
      s.count = 0;
      s.points_used = 0;
    }
    fill_entry(db, r, box, outline, q);
    if (first_inside) {
      inside_entry = s.count - 1;
      std::vector<int32_t> ring0(2 * static_cast<size_t>(outline.ring_points[0]));
      for (int32_t k = 0; k < outline.ring_points[0]; ++k)
        ring0[2 * k] = outline.points[k].x, ring0[2 * k + 1] = outline.points[k].y;
      // Measured on the outline just read, not on the store, because the entry may have been kept
      // without points.
      s.entries[inside_entry].distance = ring0_distance(q, ring0.data(), outline.ring_points[0]);
      result = 0;
    }
    // A full store ends the search once the containing district is in it. Until then it is emptied
    // and the scan goes on, so that the containing district can still be found further down the
    // table.
    if (s.count > 7 || s.points_used > kTmqDistrictNearPoints - 1) {
      if (inside_entry >= 0) break;
      s.count = 0;
      s.points_used = 0;
    }
  }
  int32_t n = 0;
  if (inside_entry >= 0) {
    // inside is set on the copy only, because a stored entry may serve a later query for another
    // point.
    results[0] = s.entries[inside_entry];
    results[0].inside = 1;
    n = 1;
  }
  add_others(s, inside_entry, q, results, capacity, &n);
  *count = n;
  return result;
}

// Holds the engine lock during the query, which reads and rewrites the shared store. The district
// object is fetched, and its file opened if need be, before the lock is taken.
int tmq_dal_find_districts_near(int32_t x, int32_t y, int32_t range, TmqDistrictNear* results, int32_t* count) {
  if (count == nullptr || results == nullptr || range < 1 || range > 1000) {
    if (count) *count = 0;
    return kTmqDalBadArgument;
  }
  TmqDalWork* w = tmq_dal_current();
  TmqDistrictDb* db = tmq_dal_district_db();
  if (w == nullptr || db == nullptr) return kTmqDalNoData;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  rc = tmq_district_near(db, x, y, range, results, count);
  tmq_dal_unlock(&w->state);
  return rc;
}

int tmq_dal_get_district_at_point(int32_t x, int32_t y, int32_t* code) {
  // Set ahead of the early returns, so code is -1 on every failure.
  if (code) *code = -1;
  TmqDalWork* w = tmq_dal_current();
  TmqDistrictDb* db = tmq_dal_district_db();
  if (w == nullptr || db == nullptr) return kTmqDalNoData;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  rc = tmq_district_at_point(db, x, y, code);
  tmq_dal_unlock(&w->state);
  return rc;
}

int tmq_dal_find_districts_in_rect(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t level,
                                   int32_t* count, int32_t* codes) {
  // Checked before the engine is looked up, so bad arguments are reported as such even when there
  // is no engine.
  if (count == nullptr || codes == nullptr || *count < 1) {
    if (count) *count = 0;
    return kTmqDalBadArgument;
  }
  TmqDistrictDb* db = tmq_dal_district_db();
  if (db == nullptr) return kTmqDalNoData;
  return tmq_district_in_rect(db, min_x, min_y, max_x, max_y, level, count, codes);
}
