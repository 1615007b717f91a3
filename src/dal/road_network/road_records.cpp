// Display-road records (shape, name, road and branch numbers), road notices
// ahead of the vehicle and lane records.
#include "dal/road_network/road_records.h"

#include <algorithm>
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/geometry.h"
#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/base/text.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

// Turns packed records of three cell kinds into plain values: display roads (kind 12), road
// notices (kind 25) and lanes (kind 26). Readers that take a cell id hold the cell in a
// TmqDalHeldCell while they use pointers into its blocks, and copy out what they return. Road
// readers look the record up with find_record, then decode its points or read its name or
// attribute text. The notice search sorts the listed cells by distance, fills a bounded list of
// hits, and finally goes back to the road shapes for headings the notices do not store. No state
// is kept here between calls.
constexpr int kNoticeGroupCode = 25;
constexpr int kRoadGroupCode = group_entry::kRoadRecords;
constexpr int kMaxNoticeCells = 100;
constexpr int32_t kMaxNoticeRadius = 10000;
constexpr int kAttrUnits = 512;  // longest attribute text read

// Road-notice record of a kind-25 cell (kTmqNoticeRecordSize bytes).
namespace notice_rec {
constexpr int kX = 0;            // int32
constexpr int kY = 4;            // int32
constexpr int kValue8 = 8;       // int32
constexpr int kValue12 = 12;     // uint32
constexpr int kRoadCell = 16;    // int32 cell id of the road the notice lies on
constexpr int kRoadRecord = 20;  // int16 road record number in that cell
constexpr int kDirection = 22;   // int8, 0 along the road
constexpr int kValue23 = 23;     // int8
constexpr int kValue24 = 24;     // int32
constexpr int kValue28 = 28;     // int32
constexpr int kValue32 = 32;     // int16
constexpr int kValue34 = 34;     // uint16
constexpr int kValue36 = 36;     // int32
constexpr int kValue40 = 40;     // int16
constexpr int kHeading = 42;     // uint16 degrees 1..360, 0 not stored
}  // namespace notice_rec

// Lane record of a kind-26 cell (kTmqLaneRecordSize bytes); behind the records
// one pair of int32 record numbers per link, for its two ends.
namespace lane_rec {
constexpr int kValue0 = 0;       // int16
constexpr int kNode = 2;         // int16 node at which the lanes apply
constexpr int kValue4 = 4;       // int32
constexpr int kValue8 = 8;       // int32
constexpr int kValue12 = 12;     // int32
constexpr int kLaneCount = 16;   // int8
constexpr int kValue17 = 17;     // uint8
constexpr int kValue18 = 18;     // uint8
constexpr int kValue19 = 19;     // uint8
constexpr int kData = 20;        // int32 offset of the lane data from the block start
constexpr int kValue24 = 24;     // uint8
constexpr int kValue28 = 28;     // int8
constexpr int kValue29 = 29;     // int8
constexpr int kDataLength = 30;  // int16 bytes of lane data
constexpr int kLinkEntrySize = 8;

int16_t node(const uint8_t* r) { return rd_i16(r + kNode); }
}  // namespace lane_rec

// Lane data: a uint32 whose bits 0-3 count the arrow bytes that follow.
namespace lane_data {
constexpr int kArrowCount = 0;
constexpr int kArrows = 4;
}  // namespace lane_data

// Map units per metre in 1/1024 steps at the point; false outside the covered latitudes.
bool unit_scale(int32_t x, int32_t y, int32_t* kx, int32_t* ky) {
  // sx and sy are metres per map unit, so the results are their reciprocals in 1/1024 steps. With
  // sx = 0.5 the factor is 1024 / 0.5 = 2048, that is two units per metre.
  double sx = 0, sy = 0;
  if (tmq_geo_LatScaleD(x, y, &sx, &sy) != 0 || sx <= 0 || sy <= 0) return false;
  *kx = static_cast<int32_t>(1024.0 / sx);
  *ky = static_cast<int32_t>(1024.0 / sy);
  // The cast truncates, so a scale above 1024 metres per unit would give 0. Callers divide by
  // these factors, hence the test for positive values.
  return *kx > 0 && *ky > 0;
}

// Decodes up to `capacity` points of a road record (all of them counted when
// points is null); the number handled.
int32_t decode_points(const TmqDalCell* cell, const TmqRoadCell& r, const uint8_t* rec, int32_t capacity,
                      TmqMapPoint* points) {
  const int32_t n = road_rec::point_count(rec), first = road_rec::first_point(rec);
  int32_t done = 0;
  // Two limits end the loop: the record's own point count and the caller's capacity. A capacity of
  // 0 therefore decodes and counts nothing, even without a buffer.
  for (int32_t i = 0; i < n && done < capacity; ++i) {
    if (points != nullptr) {
      const uint8_t* p = tmq_dal_span_in(r.road_block, r.road_size, r.points,
                                         (static_cast<int64_t>(first) + i) * shape_point::kSize, shape_point::kSize);
      // Stops at the first point outside the road block. The points before it stay valid and the
      // return value counts only those, so it can be lower than the record's count.
      if (p == nullptr) break;
      tmq_dal_decode_point(cell, shape_point::x(p), shape_point::y(p), &points[done].x, &points[done].y);
    }
    ++done;
  }
  return done;
}

// UTF-16 text at `offset` of the text area into out (units code units,
// terminated); false when the offset is 0xFFFF or outside the block.
bool read_text(const TmqRoadCell& r, uint16_t offset, char16_t* out, int32_t units) {
  if (units < 1) return false;
  // The output is terminated before any check, so a caller that ignores a false result still holds
  // an empty string.
  out[0] = 0;
  if (r.text == nullptr || offset == road_rec::kNoText) return false;
  // Only a text that starts outside the block is a failure. One that runs off the end later is cut
  // there by the loop and still returns true.
  if (tmq_dal_span_in(r.road_block, r.road_size, r.text, offset, 2) == nullptr) return false;
  int32_t n = 0;
  // n + 1 < units keeps one code unit for the terminator. With units = 4 at most three characters
  // are copied and out[3] is the last place the 0 can go.
  for (; n + 1 < units; ++n) {
    const uint8_t* p = tmq_dal_span_in(r.road_block, r.road_size, r.text, offset + 2 * int64_t{n}, 2);
    if (p == nullptr || rd_u16(p) == 0) break;
    out[n] = static_cast<char16_t>(rd_u16(p));
  }
  out[n] = 0;
  return true;
}

// The road record of a fetched kind-12 cell: 0 with *rec, 210 out of range, 1 none.
int find_record(const TmqDalCell* cell, int32_t record, TmqRoadCell* r, const uint8_t** rec) {
  *rec = nullptr;
  tmq_dal_road_cell(cell, r);
  // Record numbers start at 1. The range is tested before the lookup so that a bad number (210)
  // stays distinct from a valid number without a record (1).
  if (record < 1 || record > r->link_count) return kTmqDalBadArgument;
  *rec = tmq_dal_road_record(r, record);
  return *rec != nullptr ? 0 : kTmqDalNotFound;
}

int32_t branch_number(const char16_t* value, int32_t bytes) {
  int32_t number = 0;
  // Non-digits are skipped rather than ending the number, so "12-3" gives 123 and a value without
  // digits gives 0. The bound on number admits nine digits at most, which keeps the result at or
  // below 999999999 and within int32; further digits are dropped.
  for (int32_t i = 0; i < bytes / 2; ++i)
    if (value[i] >= u'0' && value[i] <= u'9' && number < 100000000) number = number * 10 + (value[i] - u'0');
  return number;
}

}  // namespace

// ---- display roads ----

int32_t tmq_dal_get_road_shape(int32_t cell_id, int32_t record, int32_t* point_count, TmqMapPoint* points) {
  // The capacity is read before *point_count is zeroed, because the same variable carries both. A
  // null pointer or negative value counts as capacity 0.
  const int32_t capacity = point_count != nullptr ? std::max(*point_count, 0) : 0;
  if (point_count) *point_count = 0;
  TmqDalHeldCell f;
  if (f.get(cell_id, 12) != 0) return 0;
  TmqRoadCell r;
  const uint8_t* rec = nullptr;
  const int rc = find_record(&f.cell, record, &r, &rec);
  // A bad record number and a failed fetch both come back as 0, while a valid number without a
  // record gives -1. Callers that need a usable shape have to test for a positive count.
  if (rc == kTmqDalBadArgument) return 0;
  if (rc != 0) return -1;
  if (point_count) *point_count = decode_points(&f.cell, r, rec, capacity, points);
  // Returns the count stored in the record, not the number decoded. A caller can so ask for the
  // size with null arguments, allocate, and call again, as tmq_dal_road_bearing_at does.
  return road_rec::point_count(rec);
}

int tmq_dal_get_road_name_len(int32_t cell_id, int32_t record, char16_t* buffer, int32_t* length) {
  const int32_t capacity = length != nullptr ? *length : 0;
  if (length) *length = 0;
  // Clearing the whole buffer before the fetch leaves an empty name on every failure path and
  // supplies the terminator, as the copy loop writes none.
  if (buffer != nullptr && capacity > 0) std::memset(buffer, 0, static_cast<size_t>(capacity));
  TmqDalHeldCell f;
  const int fetched = f.get(cell_id, 12);
  if (fetched != 0) return fetched;
  TmqRoadCell r;
  const uint8_t* rec = nullptr;
  const int rc = find_record(&f.cell, record, &r, &rec);
  if (rc != 0) return rc;
  const uint16_t off = road_rec::name_offset(rec);
  if (r.text == nullptr || off == road_rec::kNoText) return kTmqDalNoData;
  // Without a buffer the call only tells whether the record has a name: status 0, with *length
  // left at 0.
  if (buffer == nullptr) return 0;
  // Whole code units, leaving room for the terminator the cleared buffer holds.
  const int32_t units = capacity / 2 - 1;
  int32_t n = 0;
  for (; n < units; ++n) {
    const uint8_t* p = tmq_dal_span_in(r.road_block, r.road_size, r.text, off + 2 * int64_t{n}, 2);
    if (p == nullptr || rd_u16(p) == 0) break;
    buffer[n] = static_cast<char16_t>(rd_u16(p));
  }
  if (length) *length = 2 * n;
  return 0;
}

int tmq_dal_get_road_name(int32_t cell_id, int32_t record, char16_t* buffer, int32_t capacity) {
  // The length travels in a local copy, so the number of bytes written is dropped here. Callers
  // that need it use tmq_dal_get_road_name_len.
  int32_t length = capacity;
  return tmq_dal_get_road_name_len(cell_id, record, buffer, &length);
}

bool tmq_dal_road_attr_text(int32_t cell_id, int32_t record, char16_t* out, int32_t units) {
  if (out == nullptr || units < 1) return false;
  out[0] = 0;
  TmqDalHeldCell f;
  if (f.get(cell_id, 12) != 0) return false;
  TmqRoadCell r;
  const uint8_t* rec = nullptr;
  if (find_record(&f.cell, record, &r, &rec) != 0) return false;
  return read_text(r, road_rec::attr_offset(rec), out, units);
}

int tmq_dal_get_road_number(int32_t cell_id, int32_t record, char16_t* buffer, int32_t* length) {
  const int32_t capacity = length != nullptr ? *length : 0;
  if (length) *length = 0;
  // Unlike the name reader, this one needs a buffer and reports 210 without one. *length is
  // already 0 by then.
  if (buffer == nullptr || capacity < 1) return kTmqDalBadArgument;
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  TmqDalHeldCell f;
  const int fetched = f.get(cell_id, 12);
  if (fetched != 0) return fetched;
  TmqRoadCell r;
  const uint8_t* rec = nullptr;
  // Any lookup failure becomes 210 here, including a valid number that has no record, which the
  // name reader reports as 1.
  if (find_record(&f.cell, record, &r, &rec) != 0) return kTmqDalBadArgument;
  char16_t text[kAttrUnits];
  // The attribute text is cut at 511 code units, so a key lying behind that point counts as
  // missing.
  if (!read_text(r, road_rec::attr_offset(rec), text, kAttrUnits)) return kTmqDalNoData;
  int32_t bytes = 0;
  const char16_t* value = tmq_dal_find_bracket_value(text, "RouteNo=", &bytes);
  if (value == nullptr) return kTmqDalNoData;
  // A value that fills the capacity is shortened to leave room for the terminator. With capacity
  // 8, a value of 6 bytes is copied whole and one of 8 bytes is cut to 6.
  int32_t n = bytes < capacity ? bytes : capacity - 2;
  // A capacity of 1 makes the line above yield -1, which must not reach memcpy as a size. Clearing
  // the lowest bit avoids half a character.
  n = std::max(n, 0) & ~1;  // whole code units
  std::memcpy(buffer, value, static_cast<size_t>(n));
  if (length) *length = n;
  return 0;
}

int32_t tmq_dal_parse_branch_no(const char16_t* text) {
  int32_t bytes = 0;
  const char16_t* value = tmq_dal_find_bracket_value(text, "BranchNo=", &bytes);
  // The -1 for a missing key differs from the 0 that a present value without digits gives.
  return value != nullptr ? branch_number(value, bytes) : -1;
}

int32_t tmq_dal_decode_record_points(const TmqDalCell* cell, int32_t* point_count, TmqMapPoint* points) {
  const int32_t capacity = point_count != nullptr ? std::max(*point_count, 0) : 0;
  if (point_count) *point_count = 0;
  // The caller must have selected a road-record group and moved the iterator to a record. Anything
  // else returns 0 without looking at the cell's blocks.
  if (cell == nullptr || cell->group.type != kRoadGroupCode || cell->group.record == nullptr) return 0;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(cell, &r) || r.road_block == nullptr) {
    // Any cell whose main block carries road records and shape points.
    std::memset(&r, 0, sizeof r);
    // Only the three fields that decode_points and the span check read are set. The others stay
    // zero, so r must not be passed to readers of names or topology.
    r.road_block = cell->data;
    r.road_size = cell->size;
    r.points = cell->points;
  }
  const uint8_t* rec = tmq_dal_span_in(r.road_block, r.road_size, cell->group.record, 0, road_rec::kSize);
  if (rec == nullptr) return 0;
  // A null buffer turns the capacity into 0, so *point_count becomes 0 here, whereas
  // tmq_dal_get_road_shape counts up to the capacity. The return value still gives the record's
  // size.
  const int32_t n = decode_points(cell, r, rec, points != nullptr ? capacity : 0, points);
  if (point_count) *point_count = n;
  return road_rec::point_count(rec);
}

// ---- road notices ----

int32_t tmq_dal_notice_insert_pos(const TmqNoticeHit* hits, int32_t count, int32_t distance) {
  // Binary search for the first hit that is farther away. For distances 10, 20, 20, 30 and a new
  // 20, mid 2 moves lo to 3, mid 3 moves hi to 3, and the new hit goes behind its equals. The list
  // must already be sorted.
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (hits[mid].distance <= distance)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int tmq_dal_bearing_within(int32_t heading, int32_t tolerance, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const int64_t dx = int64_t{bx} - ax, dy = int64_t{by} - ay;
  // The differences are formed in 64 bits, and a pair too far apart for the bearing call's int32
  // arguments counts as outside the tolerance.
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return 0;
  const int32_t bearing = tmq_geo_Bearing(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
  // The remainder keeps its sign, so both corrections below are needed. Heading 350 and bearing 10
  // give -340, then 20; heading 10 and bearing 350 give 340, then -20. Headings 0 and 360 behave
  // alike.
  int32_t d = (bearing - heading) % 360;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return (d < 0 ? -d : d) <= tolerance ? 1 : 0;
}

int32_t tmq_dal_road_bearing_at(int32_t x, int32_t y, int32_t direction, int32_t cell_id, int32_t record) {
  // The first call only asks for the record's point count, to size the work buffer for the second.
  const int32_t n = tmq_dal_get_road_shape(cell_id, record, nullptr, nullptr);
  if (n < 2) return 0;
  auto* pts = static_cast<TmqMapPoint*>(tmq_dal_alloc(static_cast<int32_t>(n * sizeof(TmqMapPoint))));
  if (pts == nullptr) return 0;
  int32_t got = n;
  tmq_dal_get_road_shape(cell_id, record, &got, pts);
  int32_t kx = 0, ky = 0;
  // The decoded count is tested again because a record may claim more points than lie in its
  // block.
  if (got < 2 || !unit_scale(x, y, &kx, &ky)) {
    tmq_dal_free(pts);
    return 0;
  }
  // Nearest segment, its ends measured in metres from the point.
  double best = 5000000.0;
  int32_t seg = 0;
  for (int32_t i = 0; i + 1 < got; ++i) {
    const double sx = (static_cast<double>(pts[i].x) - x) * 1024.0 / kx;
    const double sy = (static_cast<double>(pts[i].y) - y) * 1024.0 / ky;
    const double ex = (static_cast<double>(pts[i + 1].x) - x) * 1024.0 / kx;
    const double ey = (static_cast<double>(pts[i + 1].y) - y) * 1024.0 / ky;
    const double d = tmq_geo_PlaneToGeo(0.0, 0.0, sx, sy, ex, ey);
    if (d < best) {
      best = d;
      seg = i;
    }
  }
  // From the segment walk on to the first vertex more than 1000 units away.
  auto away = [&](int32_t a, int32_t b) {
    // The limit applies to each axis separately and is in map units, not metres. Coordinates are
    // widened because the difference of two int32 values can overflow.
    return std::llabs(int64_t{pts[b].x} - pts[a].x) > 1000 || std::llabs(int64_t{pts[b].y} - pts[a].y) > 1000;
  };
  int32_t from, to;
  // from stays at the segment's end that is passed first in the given direction, and only to
  // moves. If no vertex is far enough away, the walk ends at the road's last or first point and
  // that one is used.
  if (direction == 0) {
    from = seg;
    to = seg + 1;
    while (to + 1 < got && !away(from, to)) ++to;
  } else {
    from = seg + 1;
    to = seg;
    while (to > 0 && !away(from, to)) --to;
  }
  const int32_t dx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{pts[to].x} - pts[from].x, INT32_MIN, INT32_MAX));
  const int32_t dy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{pts[to].y} - pts[from].y, INT32_MIN, INT32_MAX));
  tmq_dal_free(pts);
  const int32_t b = tmq_geo_Bearing(dx, dy);
  // Due north is reported as 360, because 0 means that no heading could be found.
  return b == 0 ? 360 : b;
}

int tmq_dal_find_notices(int32_t x, int32_t y, int32_t radius, int32_t heading, int32_t tolerance,
                         int32_t near_radius, int32_t* count, TmqNoticeHit* hits) {
  const int32_t capacity = count != nullptr ? *count : 0;
  if (count) *count = 0;
  if (hits != nullptr && capacity > 0) std::memset(hits, 0, sizeof(TmqNoticeHit) * static_cast<size_t>(capacity));
  // A heading outside 0..360, such as -1, switches the test off. The tolerance is then not
  // checked, and headings missing from the records stay 0.
  const bool heading_test = heading >= 0 && heading <= 360;
  if (heading_test && (tolerance < 1 || tolerance > 179)) return kTmqDalBadArgument;
  // A null count gives capacity 0 and leaves here, so the final write to *count needs no test of
  // its own.
  if (hits == nullptr || capacity < 1) return 0;
  const int32_t r = std::clamp(radius, 1, kMaxNoticeRadius);
  // -1 marks the near zone as switched off. This also happens when near_radius exceeds the clamped
  // radius.
  const int32_t near = near_radius > 0 && near_radius <= r ? near_radius : -1;
  int32_t kx = 0, ky = 0;
  if (!unit_scale(x, y, &kx, &ky)) return 0;
  // Half the box size in map units. With kx = 2048 and r = 100 metres, 204800 >> 10 gives 200
  // units.
  const int32_t hx = static_cast<int32_t>((int64_t{kx} * r) >> 10), hy = static_cast<int32_t>((int64_t{ky} * r) >> 10);
  const int32_t bx0 = static_cast<int32_t>(std::max<int64_t>(int64_t{x} - hx, INT32_MIN));
  const int32_t by0 = static_cast<int32_t>(std::max<int64_t>(int64_t{y} - hy, INT32_MIN));
  const int32_t bx1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + hx, INT32_MAX));
  const int32_t by1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + hy, INT32_MAX));

  auto* cells = static_cast<int32_t*>(tmq_dal_alloc(kMaxNoticeCells * static_cast<int32_t>(sizeof(int32_t))));
  if (cells == nullptr) return -1;
  int listed = kMaxNoticeCells;
  // A failed listing counts as no cells, so the call still returns 0 with no hits.
  if (tmq_dal_list_cells(25, 2, bx0, by0, bx1, by1, &listed, cells, 1) < 0) listed = 0;
  // Nearest cells first.
  int32_t dist[kMaxNoticeCells];
  for (int i = 0; i < listed; ++i) {
    // The rectangle starts inverted (right edge -1, left edge 0). If it is still inverted after
    // the call, the cell sorts last here and is skipped in the search below.
    int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    tmq_dal_cell_rect(cells[i], &cx0, &cy0, &cx1, &cy1);
    dist[i] = cx1 < cx0 ? INT32_MAX : tmq_dal_box_distance(x, y, cx0, cy0, cx1, cy1, kx, ky);
  }
  for (int i = 1; i < listed; ++i)
    for (int j = i; j > 0 && dist[j] < dist[j - 1]; --j) std::swap(dist[j], dist[j - 1]), std::swap(cells[j], cells[j - 1]);

  // limit starts as the radius and shrinks to the farthest kept hit once the list is full.
  // Visiting near cells first makes it shrink early, so later records drop out before the bearing
  // test.
  int32_t n = 0, limit = r;
  for (int i = 0; i < listed; ++i) {
    int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    tmq_dal_cell_rect(cells[i], &cx0, &cy0, &cx1, &cy1);
    if (cx1 < cx0 || !tmq_dal_is_near_box(x, y, r, cx0, cy0, cx1, cy1, kx, ky)) continue;
    TmqDalHeldCell f;
    if (f.get(cells[i], 25) != 0) continue;
    const TmqDalCell& c = f.cell;
    int groups = 0;
    tmq_dal_get_group_count(c.data, &groups);
    for (int g = 0; g < groups; ++g) {
      TmqDalCell it = c;  // the iterator state of a copy; the held blocks stay with f
      if (tmq_dal_select_group(g, &it) != 0 || it.group.type != kNoticeGroupCode || it.group.first <= 0) continue;
      for (int32_t k = 0; k < it.group.count; ++k) {
        const uint8_t* p = tmq_dal_span_in(c.data, c.size, c.data,
                                           int64_t{it.group.first} + int64_t{k} * kTmqNoticeRecordSize,
                                           kTmqNoticeRecordSize);
        if (p == nullptr) break;
        const int32_t px = rd_i32(p + notice_rec::kX), py = rd_i32(p + notice_rec::kY);
        // The box test is cheap and sorts out most distant records; the corners of the box still
        // reach beyond the radius, so the distance is tested as well.
        if (px < bx0 || px > bx1 || py < by0 || py > by1) continue;
        const int32_t d = tmq_dal_scaled_distance(x, y, px, py, kx, ky);
        if (d > limit) continue;
        if (heading_test && !(near >= 0 && d <= near) && !tmq_dal_bearing_within(heading, tolerance, x, y, px, py))
          continue;
        const int32_t at = tmq_dal_notice_insert_pos(hits, n, d);
        // When the list is full, a hit as far away as the last one gets a position behind it and
        // is dropped.
        if (at >= capacity) continue;
        // keep is how many old hits survive. With capacity 3 and distances 10, 20, 30, a new 15
        // gets position 1: keep is 2, the 20 moves up, the 30 is overwritten, and limit becomes
        // 20.
        const int32_t keep = std::min(n, capacity - 1);
        std::memmove(hits + at + 1, hits + at, sizeof(TmqNoticeHit) * static_cast<size_t>(keep - at));
        // The fields are set one by one, and reserved is not among them. It stays zero only
        // because the array was cleared on entry.
        TmqNoticeHit& h = hits[at];
        h.x = px;
        h.y = py;
        h.value8 = rd_i32(p + notice_rec::kValue8);
        h.value36 = rd_i32(p + notice_rec::kValue36);
        h.value12 = static_cast<int32_t>(rd_u32(p + notice_rec::kValue12));
        h.road_cell = rd_i32(p + notice_rec::kRoadCell);
        h.road_record = rd_i16(p + notice_rec::kRoadRecord);
        h.direction = static_cast<int8_t>(p[notice_rec::kDirection]);
        h.value23 = static_cast<int8_t>(p[notice_rec::kValue23]);
        h.value24 = rd_i32(p + notice_rec::kValue24);
        h.value28 = rd_i32(p + notice_rec::kValue28);
        h.value32 = rd_i16(p + notice_rec::kValue32);
        h.value34 = rd_u16(p + notice_rec::kValue34);
        h.value40 = rd_i16(p + notice_rec::kValue40);
        h.heading = rd_u16(p + notice_rec::kHeading);
        h.distance = d;
        n = keep + 1;
        if (n == capacity) limit = hits[n - 1].distance;
      }
    }
  }
  tmq_dal_free(cells);
  // Done after the search so that only the final hits cost a road fetch and shape decoding. A road
  // without a usable shape leaves the heading at 0.
  if (heading_test)
    for (int32_t i = 0; i < n; ++i)
      if (hits[i].heading == 0)
        hits[i].heading = static_cast<uint16_t>(
            tmq_dal_road_bearing_at(x, y, hits[i].direction, hits[i].road_cell, hits[i].road_record));
  *count = n;
  return 0;
}

// ---- lanes ----

void tmq_dal_lane_arrows(TmqLaneInfo* info) {
  if (info == nullptr) return;
  std::memset(info->arrows, 0, sizeof info->arrows);
  // The mask keeps the copy inside both arrays: 4 + 15 bytes of data and 15 of the 16 arrow bytes.
  // A first word ending in 0x3 copies data bytes 4 to 6.
  const uint32_t n = rd_u32(info->data + lane_data::kArrowCount) & 0xF;  // at most 15
  std::memcpy(info->arrows, info->data + lane_data::kArrows, n);
}

int tmq_dal_get_lane_info(int32_t cell_id, int32_t link, int32_t node, TmqLaneInfo* info) {
  if (info) std::memset(info, 0, sizeof *info);
  TmqDalHeldCell f;
  const int fetched = f.get(cell_id, 26);
  if (fetched != 0) return fetched;
  TmqDalCell& c = f.cell;
  if (link < 1 || link > c.item_count) return kTmqDalBadArgument;
  if (tmq_dal_select_group(0, &c) != 0 || c.group.first <= 0 || c.group.count < 0) return kTmqDalNotFound;
  const int64_t first = c.group.first;
  const int64_t index = first + int64_t{c.group.count} * kTmqLaneRecordSize;
  // The index starts right behind the records and is addressed by link number, so link 1 uses its
  // second entry. With first = 100, 5 records and link 3, the index begins at 260 and the entry at
  // 284.
  const uint8_t* entry = tmq_dal_span_in(c.data, c.size, c.data, index + lane_rec::kLinkEntrySize * int64_t{link},
                                         lane_rec::kLinkEntrySize);
  if (entry == nullptr) return kTmqDalNotFound;
  const uint8_t* rec = nullptr;
  for (int end = 0; end < 2 && rec == nullptr; ++end) {
    const int32_t m = rd_i32(entry + 4 * end);
    // 0 means no record, so record 0 of the group is never returned.
    if (m <= 0 || m >= c.group.count) continue;  // record m lies inside the group
    const uint8_t* p = tmq_dal_span_in(c.data, c.size, c.data, first + int64_t{m} * kTmqLaneRecordSize,
                                       kTmqLaneRecordSize);
    // The entry holds one record number for each end. The node stored in the record, not its place
    // in the entry, decides which end is meant.
    if (p != nullptr && lane_rec::node(p) == node) rec = p;
  }
  if (rec == nullptr) return kTmqDalNotFound;
  // With a null info the call only tells whether lanes are recorded at that node.
  if (info == nullptr) return 0;
  info->cell_id = cell_id;
  info->value0 = rd_i16(rec + lane_rec::kValue0);
  info->node = lane_rec::node(rec);
  info->value12 = rd_i32(rec + lane_rec::kValue12);
  info->value4 = rd_i32(rec + lane_rec::kValue4);
  info->value8 = rd_i32(rec + lane_rec::kValue8);
  info->lane_count = static_cast<int8_t>(rec[lane_rec::kLaneCount]);
  info->value29 = static_cast<int8_t>(rec[lane_rec::kValue29]);
  info->value28 = static_cast<int8_t>(rec[lane_rec::kValue28]);
  info->value17 = rec[lane_rec::kValue17];
  info->value18 = rec[lane_rec::kValue18];
  info->value19 = rec[lane_rec::kValue19];
  info->value24 = rec[lane_rec::kValue24];
  const int32_t offset = rd_i32(rec + lane_rec::kData);
  const int32_t length = rd_i16(rec + lane_rec::kDataLength);
  // Missing or unusable lane data is no error: the other fields stay filled, data and arrows stay
  // zero, and the status is 0.
  if (offset > 0 && info->lane_count > 0 && length >= 1 && length <= kTmqLaneDataMax) {
    if (const uint8_t* d = tmq_dal_span_in(c.data, c.size, c.data, offset, length)) {
      std::memcpy(info->data, d, static_cast<size_t>(length));
      // The arrows are taken from the copy in info, so this has to follow the memcpy. Bytes behind
      // a short block read as zero because info was cleared first.
      tmq_dal_lane_arrows(info);
    }
  }
  return 0;
}
