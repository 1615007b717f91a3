/*
 * Answers which district holds a point and which districts touch a rectangle, from a file of
 * fixed-size box entries that each point at a polygon. Both searches walk the boxes in file order,
 * use the box as a cheap filter and read a polygon only when its box passes. The polygon is
 * decoded into one outline that is reused from box to box, so its contents hold only until the
 * next read. The entry points at the end fetch the current database, and the point query holds the
 * state lock during its search.
 */
#include "dal/district_queries.h"

#include <algorithm>
#include <cstring>

#include "dal/byte_io.h"
#include "dal/data_files.h"
#include "dal/engine.h"
#include "dal/records.h"
#include "util/polyline.h"

namespace {

// Upper limit for one polygon block, checked before memory is reserved, so a damaged size field
// cannot ask for an arbitrary amount.
int64_t polygon_buffer(const TmqDistrictDb* db) {
  return std::max<int64_t>(db->file.header.box_size, kTmqDistrictMinPolygonBuffer);
}

// Touching edges count as overlap. The point search passes its point as a box with equal corners.
bool boxes_overlap(const TmqDistrictBox& b, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
  return b.min_x <= max_x && min_x <= b.max_x && b.min_y <= max_y && min_y <= b.max_y;
}

}  // namespace

int32_t tmq_district_box_count(const TmqDistrictDb* db) {
  if (db == nullptr || !db->file.present() || db->file.header.box_size <= 0) return 0;
  return db->file.header.box_size / kTmqDistrictBoxSize;
}

// Takes entry i from the loaded boxes when there are some, otherwise from the file at box_offset
// plus i entries. On false the output box is left untouched.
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
  *box = TmqDistrictBox{rd_i32(e),      rd_i32(e + 4),  rd_i32(e + 8), rd_i32(e + 12),
                        rd_i32(e + 16), rd_i32(e + 20), rd_i32(e + 24)};
  return true;
}

// The block holds the ring count as int16 at byte 2, one int16 point count per ring from byte 8
// and the points as int32 pairs from byte 40. Two rings of 5 and 4 points therefore need 40 + 9 x
// 8 = 112 bytes.
int tmq_district_read_outline(const TmqDistrictDb* db, const TmqDistrictBox& box, TmqDistrictOutline* outline) {
  outline->ring_count = 0;
  outline->points.clear();
  if (box.polygon_size > polygon_buffer(db)) return kTmqDalNoMemory;
  if (box.polygon_size < 40) return kTmqDalBadData;
  std::vector<uint8_t> block(static_cast<size_t>(box.polygon_size));
  if (!db->file.read(box.polygon_offset, block.data(), box.polygon_size)) return kTmqDalBadData;
  int32_t rings = rd_i16(block.data() + 2);
  if (rings < 1 || rings > kTmqDistrictMaxRings) return kTmqDalBadData;
  int64_t total = 0;
  for (int k = 0; k < rings; ++k) {
    int32_t n = rd_i16(block.data() + 8 + 2 * k);
    if (n < 0) return kTmqDalBadData;
    outline->ring_points[k] = n;
    total += n;
  }
  // Has to come before the copy loop, which trusts the ring counts and would otherwise read past
  // the block.
  if (40 + total * 8 > box.polygon_size) return kTmqDalBadData;
  outline->points.resize(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i) {
    const uint8_t* p = block.data() + 40 + i * 8;
    outline->points[static_cast<size_t>(i)] = TmqMapPoint{rd_i32(p), rd_i32(p + 4)};
  }
  // Set last, so an outline that failed to load keeps ring count 0 and contains no point.
  outline->ring_count = rings;
  return 0;
}

namespace {

// Point in one ring; a ring stored without its closing point is closed here.
bool ring_contains(const TmqMapPoint* pts, int32_t n, int32_t x, int32_t y) {
  // Reads the last point, so n must be at least 1; the callers pass rings of 4 points or more.
  if (pts[0].x == pts[n - 1].x && pts[0].y == pts[n - 1].y) return tmq_geo_PointInPolygon(x, y, n, pts) != 0;
  std::vector<TmqMapPoint> closed(pts, pts + n);
  closed.push_back(pts[0]);
  return tmq_geo_PointInPolygon(x, y, n + 1, closed.data()) != 0;
}

}  // namespace

// Ring 0 is the outer border and the later rings are holes: a point inside the border but also
// inside a hole is not contained.
bool tmq_district_outline_contains(const TmqDistrictOutline& o, int32_t x, int32_t y) {
  if (o.ring_count < 1 || o.ring_points[0] < 4) return false;
  const TmqMapPoint* p = o.points.data();
  if (!ring_contains(p, o.ring_points[0], x, y)) return false;
  p += o.ring_points[0];
  for (int k = 1; k < o.ring_count; ++k) {
    int32_t n = o.ring_points[k];
    if (n >= 4 && ring_contains(p, n, x, y)) return false;
    // Advances past rings too short to test as well, because their points still take up room in
    // the shared array.
    p += n;
  }
  return true;
}

// The first district in file order that contains the point wins. A return of 0 with code -1 means
// that no district was found.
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
    if (rc == kTmqDalNoMemory) return 0;  // too large to read: no district
    if (rc != 0) continue;                // a damaged outline is passed over
    if (tmq_district_outline_contains(outline, x, y)) {
      if (code) *code = box.code;
      return 0;
    }
  }
  return 0;
}

int tmq_district_in_rect(TmqDistrictDb* db, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t level,
                         int32_t* count, int32_t* codes) {
  // On entry count is the room in codes, on return the number of codes stored.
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
    // Skips boxes with no district at the wanted level, and those whose district was the last one
    // stored, which saves reading another polygon for the same answer.
    if (wanted == -1 || wanted == last) continue;
    int rc = tmq_district_read_outline(db, box, &outline);
    if (rc == kTmqDalNoMemory) {
      *count = used;
      return rc;
    }
    if (rc != 0 || outline.ring_points[0] < 4) continue;
    // Only the outer ring is passed, so holes play no part in the rectangle test.
    if (tmq_geo_PointInQuad(min_x, min_y, max_x, max_y, outline.ring_points[0], outline.points.data()) <= 0) continue;
    if (tmq_dal_find_sorted_ptr(wanted, codes, capacity, &used) == 0) {
      *count = used;
      return kTmqDalNoMemory;
    }
    last = wanted;
  }
  *count = used;
  return 0;
}

int tmq_dal_get_district_at_point(int32_t x, int32_t y, int32_t* code) {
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
  if (count == nullptr || codes == nullptr || *count < 1) {
    if (count) *count = 0;
    return kTmqDalBadArgument;
  }
  TmqDistrictDb* db = tmq_dal_district_db();
  if (db == nullptr) return kTmqDalNoData;
  return tmq_district_in_rect(db, min_x, min_y, max_x, max_y, level, count, codes);
}
