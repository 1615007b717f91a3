// Nearest-road, nearest-link, road-point, point-record and area searches over
// the road cells of levels 1 and 2.
#include "dal/road_network/near_roads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/geometry.h"
#include "dal/base/grid.h"
#include "dal/data_path/held_cell.h"
#include "dal/aux_db/pron_text.h"
#include "dal/base/text.h"
#include "dal/road_network/link_layout.h"
#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/polyline.h"

namespace {

// Answers "what lies near this point" from road cells and point cells held in files or a provider.
// The road and point searches share one path: a scale for the point's latitude, a box around it,
// the cells over that box nearest first, then each cell fetched, its records filtered by box, and
// the survivors measured against their decoded shapes. The `_once` functions do a single radius,
// while their callers widen the radius step by step so that a close hit is found without reading
// distant cells. Radii passed to `_once` are map units but distances compared and returned are
// metres, so the conversions through `Scale` have to stay in step. The listing of links in a
// square and the totals of network data at the end do no distance ranking.
constexpr int kRoadGroup = group_entry::kRoadRecords;
constexpr int kPointGroup = 12;
constexpr int kRoadRecordSize = road_rec::kSize;

// Point record of a kind-8 cell (record groups with group code 12).
namespace point_rec {
// The last field starts at 20 and is four bytes wide, so the record is exactly 24 bytes;
// for_each_record uses this as its stride.
constexpr int kSize = 24;
constexpr int kValue0 = 0;    // int32
constexpr int kX = 4;         // int32 map units
constexpr int kY = 8;         // int32 map units
constexpr int kValue12 = 12;  // int32
constexpr int kValue16 = 16;  // int16
constexpr int kValue18 = 18;  // int16
constexpr int kName = 20;     // int32 offset of the UTF-16 name from the block start

int32_t value0(const uint8_t* r) { return rd_i32(r + kValue0); }
int32_t x(const uint8_t* r) { return rd_i32(r + kX); }
int32_t y(const uint8_t* r) { return rd_i32(r + kY); }
int32_t value12(const uint8_t* r) { return rd_i32(r + kValue12); }
int16_t value16(const uint8_t* r) { return rd_i16(r + kValue16); }
int16_t value18(const uint8_t* r) { return rd_i16(r + kValue18); }
int32_t name(const uint8_t* r) { return rd_i32(r + kName); }
}  // namespace point_rec
// Map units: a cell that begins this close to the far edge of a rectangle, or beyond it, is not
// counted by the provider walk in tmq_dal_list_cells_ex.
constexpr int kEdgeMargin = 3;
// Smallest half-width, in map units, to which the nearest-road search narrows its box.
constexpr int32_t kNearRoadMinBox = 1500;
// Metres. A marked or special road competes with ordinary ones in the link search only when it is
// at most this far away.
constexpr double kMarkedNear = 10.0;
constexpr int32_t kOffsetUnits = 100;

// Latitude-band scale of a point.
struct Scale {
  double sx = 0, sy = 0;  // metres per map unit
  // Fixed point with 10 fraction bits: metres times kx, shifted right by 10, gives map units. At
  // 0.5 metres per unit kx is 2048, so 100 metres become 204800 >> 10 = 200 units. kmax is the
  // larger of the two and serves where one figure must cover both axes.
  int32_t kx = 0, ky = 0, kmax = 0;  // map units per metre x 1024
};

bool scale_at(int32_t x, int32_t y, Scale* s) {
  // The negated comparisons also refuse a NaN scale, and they keep the divisions below from
  // dividing by zero.
  if (tmq_geo_LatScaleD(x, y, &s->sx, &s->sy) != 0 || !(s->sx > 0.0) || !(s->sy > 0.0)) return false;
  s->kx = static_cast<int32_t>(1024.0 / s->sx);
  s->ky = static_cast<int32_t>(1024.0 / s->sy);
  s->kmax = std::max(s->kx, s->ky);
  // A scale above 1024 metres per unit truncates to 0 here and is refused, since every distance
  // converted with it would collapse to zero.
  return s->kx > 0 && s->ky > 0;
}

// Metres as map units along x.
int32_t units_of(int32_t metres, const Scale& s) {
  // Saturates instead of converting a double that does not fit an int32, which would be undefined.
  // 100 metres at 0.5 metres per unit give 200.
  const double u = metres / s.sx;
  return u >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(u);
}

// Distance limit in metres of a single-radius search.
int32_t limit_of(int32_t radius, const Scale& s) {
  // Radii over a million map units share a flat limit of 30000 metres, whatever the latitude;
  // below that the limit follows the x scale, so 200 units at 0.5 give 100 metres.
  if (radius > 1000000) return 30000;
  return static_cast<int32_t>(radius * s.sx);
}

// Rectangle in map units with x0 <= x1 and y0 <= y1. The half-width is 64-bit and every corner is
// clamped, so a box near the end of the int32 range is cut there and does not wrap.
struct Box {
  int32_t x0, y0, x1, y1;
  static Box around(int32_t x, int32_t y, int64_t h) {
    return Box{tmq_util_Clamp32(int64_t{x} - h), tmq_util_Clamp32(int64_t{y} - h), tmq_util_Clamp32(int64_t{x} + h), tmq_util_Clamp32(int64_t{y} + h)};
  }
  bool meets(int32_t a0, int32_t b0, int32_t a1, int32_t b1) const {
    // Inclusive on all sides: rectangles that merely touch along an edge meet.
    return a0 <= x1 && a1 >= x0 && b0 <= y1 && b1 >= y0;
  }
};

// A block of the data-engine heap, given back on every path.
struct HeapBuffer {
  void* p = nullptr;
  // A size of zero or less, or one that does not fit, leaves p null just as a failed allocation
  // does, so callers test p before use.
  explicit HeapBuffer(int64_t bytes) : p(bytes > 0 && bytes < INT32_MAX ? tmq_dal_alloc(static_cast<int32_t>(bytes)) : nullptr) {}
  ~HeapBuffer() {
    if (p != nullptr) tmq_dal_free(p);
  }
  // A copy would free the same block twice.
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
};

// The work buffer of one pass: the cell list and the decoded shape points.
struct Work {
  int32_t cells[kTmqNearRecordCells];
  int32_t points[2 * kTmqNearMaxPoints];
};

// Lists at most `capacity` cells of the level over the box, nearest to (x, y)
// first; their number.
int list_cells_by_distance(int level, const Box& box, int32_t x, int32_t y, const Scale& s, int32_t* ids,
                           int capacity) {
  // In and out: the capacity goes in and the number of cells listed comes back. A failed listing
  // is reported as no cells.
  int count = capacity;
  if (tmq_dal_list_cells(6, level, box.x0, box.y0, box.x1, box.y1, &count, ids, 1) < 0 || count < 0) return 0;
  double dist[kTmqNearExCells];
  int order[kTmqNearExCells];
  // The local arrays below hold kTmqNearExCells entries, so a larger capacity must not carry
  // through.
  count = std::min(count, kTmqNearExCells);
  for (int i = 0; i < count; ++i) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    tmq_dal_cell_rect(ids[i], &x0, &y0, &x1, &y1);
    // The gap to the nearer edge, or 0 when the point lies within the cell's span. With x = 100
    // and a cell from 150 to 250 the gap is 50 units, or 25 metres at 0.5 metres per unit.
    const double dx = x < x0 ? double(x0) - x : (x > x1 ? double(x) - x1 : 0.0);
    const double dy = y < y0 ? double(y0) - y : (y > y1 ? double(y) - y1 : 0.0);
    // Squared metres are enough for ordering, so no root is taken. Each axis is scaled first
    // because a unit of x and a unit of y may differ in length.
    dist[i] = (dx * s.sx) * (dx * s.sx) + (dy * s.sy) * (dy * s.sy);
    order[i] = i;
  }
  // Stable, so cells at equal distance keep the order of the listing and results are repeatable.
  // Nearest first matters to the callers: an early hit narrows their box, and later cells then
  // drop out without being fetched.
  std::stable_sort(order, order + count, [&](int a, int b) { return dist[a] < dist[b]; });
  int32_t sorted[kTmqNearExCells];
  for (int i = 0; i < count; ++i) sorted[i] = ids[order[i]];
  std::memcpy(ids, sorted, sizeof(int32_t) * static_cast<size_t>(count));
  return count;
}

// Fetches a road cell as the first of `kinds` that it has. A level-1 cell
// without road data of its own is served by its level-2 parent when the parent
// carries the detail (no level-1 data inside it); a parent whose detail went
// into its level-1 cells is not searched in their place. The kind fetched, or 0.
int fetch_road_cell(TmqDalHeldCell* f, int32_t id, const int32_t* kinds, int n_kinds) {
  // The order of `kinds` is the order of preference, and the first kind that can be had ends the
  // search.
  for (int i = 0; i < n_kinds; ++i)
    if (f->get(id, kinds[i]) == 0) return kinds[i];
  int32_t x0, y0, x1, y1, parent = -1;
  // Only an id for which this call returns 1 may fall back to a parent; any other id ends here
  // with nothing.
  if (tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) != 1) return 0;
  tmq_dal_cell_id_at(2, x0, y0, &parent);
  int detail = 0;
  // Both -1 and 0 count as no parent. The parent also has to exist and report detail before its
  // data is tried.
  if (parent == -1 || parent == 0 || tmq_dal_cell_has_data(parent, &detail) != 0 || detail == 0) return 0;
  for (int i = 0; i < n_kinds; ++i)
    if (f->get(parent, kinds[i]) == 0) return kinds[i];
  return 0;
}

constexpr int32_t kRoadCellKind[1] = {6};
constexpr int32_t kRoadRecordKind[1] = {5};
// Kind 6 stands first on purpose: the link search passes a count of 1 to restrict itself to road
// cells and 2 to accept kind 5 as well.
constexpr int32_t kLinkKinds[2] = {6, 5};

// Cells already searched in a pass: a finer cell without data of its own is
// served by its parent, which must be searched once only.
struct SeenCells {
  int32_t ids[kTmqNearExCells];
  int n = 0;
  // Takes the id of the cell actually fetched, not the one asked for; otherwise two children
  // served by one parent would have its records searched twice. Returns false for a repeat.
  bool add(int32_t id) {
    for (int i = 0; i < n; ++i)
      if (ids[i] == id) return false;
    // At most one id is added per listed cell, and list_cells_by_distance returns no more than
    // this capacity, so its lists cannot overflow the table.
    if (n < kTmqNearExCells) ids[n++] = id;
    return true;
  }
};

// Calls f(record, index in group) for every whole record of the groups with
// the given code; f returns false to stop.
template <class F>
void for_each_record(TmqDalCell* c, int code, int size, F f) {
  // A block too short for its header has no readable group count.
  if (c->data == nullptr || c->size < cell_block::kHeaderSize) return;
  const int groups = cell_block::group_count(c->data);
  for (int g = 0; g < groups; ++g) {
    // Selecting a group fills c->group, which the lines below read. A group that cannot be
    // selected is passed over, and the walk goes on.
    if (tmq_dal_select_group(g, c) != 0 || c->group.type != code) continue;
    const int64_t first = c->group.first;
    if (first <= 0) continue;
    for (int32_t i = 0; i < c->group.count; ++i) {
      const int64_t at = first + int64_t{i} * size;
      // The first record that does not fit whole ends this group only. With 24-byte records from
      // offset 100 in a 150-byte block, records 0 and 1 end at 124 and 148, and record 2 would end
      // at 172.
      if (at + size > c->size) break;
      // A false from f leaves the whole walk, including the groups still to come.
      if (!f(c->data + at, i)) return;
    }
  }
}

struct RoadRecord {
  const uint8_t* rec;
  int32_t index;
  uint32_t flags;
  int32_t box[4];
};

void record_box(const TmqDalCell* c, const uint8_t* rec, int32_t box[4]) {
  // The stored corners are relative to the cell; decoding them gives map units, comparable with a
  // Box.
  tmq_dal_decode_point(c, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &box[0], &box[1]);
  tmq_dal_decode_point(c, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &box[2], &box[3]);
}

// Decodes at most kTmqNearMaxPoints shape points of a road record into (x, y)
// pairs: their number, 0 when the shape does not lie in the block.
int decode_shape(const TmqDalCell* c, const uint8_t* rec, int32_t* pts) {
  const int32_t total = road_rec::point_count(rec);
  const int32_t first = road_rec::first_point(rec);
  // A shape without points, a negative start or a cell without a point area all count as no shape.
  if (total < 1 || first < 0 || c->points == nullptr) return 0;
  const int n = std::min<int32_t>(total, kTmqNearMaxPoints);
  // The whole run is checked against the block once, so the loop can read without a test per
  // point. `pts` needs room for two values per point.
  const uint8_t* p = tmq_dal_span_in(c->data, c->size, c->points, int64_t{first} * shape_point::kSize,
                                     int64_t{n} * shape_point::kSize);
  if (p == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* point = p + shape_point::kSize * i;
    tmq_dal_decode_point(c, shape_point::x(point), shape_point::y(point), &pts[2 * i], &pts[2 * i + 1]);
  }
  return n;
}

// The last point of the whole shape (beyond the decoded ones for long roads).
bool shape_last(const TmqDalCell* c, const uint8_t* rec, int32_t* x, int32_t* y) {
  const int32_t total = road_rec::point_count(rec), first = road_rec::first_point(rec);
  if (total < 1 || first < 0 || c->points == nullptr) return false;
  // Index of the last point: a shape that starts at point 10 and has 3 points ends at point 12. On
  // failure x and y are left as they were, which fill_near_road relies on.
  const uint8_t* p = tmq_dal_span_in(c->data, c->size, c->points, (int64_t{first} + total - 1) * shape_point::kSize,
                                     shape_point::kSize);
  if (p == nullptr) return false;
  tmq_dal_decode_point(c, shape_point::x(p), shape_point::y(p), x, y);
  return true;
}

// A UTF-16 text of the cell's text area, read up to its terminator within the
// block (at most max - 1 characters), always terminated; its length.
int read_text(const TmqDalCell* c, uint16_t offset, char16_t* out, int max) {
  out[0] = 0;
  if (offset == road_rec::kNoText || c->text == nullptr || max < 1) return 0;
  int n = 0;
  for (; n < max - 1; ++n) {
    // The offset counts bytes, two per character. Checking each pair separately lets a text
    // without a terminator stop at the last whole character inside the block.
    const uint8_t* p = tmq_dal_span_in(c->data, c->size, c->text, int64_t{offset} + 2 * n, 2);
    if (p == nullptr || rd_u16(p) == 0) break;
    out[n] = static_cast<char16_t>(rd_u16(p));
  }
  out[n] = 0;
  return n;
}

bool has_name(const TmqDalCell* c, const uint8_t* rec) {
  // Room for one character and the terminator is enough to tell an empty name from a real one,
  // without reading the rest.
  char16_t first[2];
  return read_text(c, road_rec::name_offset(rec), first, 2) > 0;
}

double polyline_metres(int32_t x, int32_t y, int32_t margin, int32_t limit, const int32_t* pts, int n,
                       const Scale& s) {
  return tmq_dal_distance_to_polyline(x, y, margin, limit, pts, n, s.kx, s.ky);
}

// Fills the fields of a found road.
// `no_pron` is set once the data set is found to have no pronunciation table,
// so that a pass asks for it only once.
void fill_near_road(const TmqDalCell* c, const uint8_t* rec, int32_t index, double t, const int32_t* pts, int n,
                    bool* no_pron, TmqNearRoad* out) {
  // Clears everything first, so whatever the cell does not supply below, such as network data,
  // topology, name or road number, reads as zero or empty.
  std::memset(out, 0, sizeof *out);
  const uint32_t flags = road_rec::flags(rec);
  const int32_t link = road_rec::link(rec);
  out->cell_id = c->cell_id;
  out->link = static_cast<int16_t>(link);
  out->record_index = static_cast<int16_t>(index);
  // The fraction is dropped: 12.7 metres are stored as 12. Later comparisons with list entries
  // work on this whole number.
  out->distance = static_cast<int32_t>(t);
  out->point_count = road_rec::point_count(rec);
  out->flag_byte = static_cast<uint8_t>((flags >> 20) & 3);
  out->level_byte = static_cast<uint8_t>((flags >> 4) & 3);
  if (n > 0) {
    // The decoded end is set first and then replaced by the true last point, since a long road may
    // have more points than were decoded. If that point cannot be read, the decoded one stays.
    out->first_x = pts[0], out->first_y = pts[1];
    out->last_x = pts[2 * n - 2], out->last_y = pts[2 * n - 1];
    shape_last(c, rec, &out->last_x, &out->last_y);
  }
  // Packs flags bits 8-11 into bits 0-3 and flags bits 0-3 into bits 4-7: flags 0x325 give 0x53.
  // Further down, network word 0 adds bits 8-10 and bit 16, and the topology flags add bits 12-15.
  uint32_t attr = ((flags >> 8) & 0xF) | ((flags & 0xF) << 4);
  TmqRoadCell rc;
  // Network entry and topology are looked up independently, so a link may have one without the
  // other.
  if (tmq_dal_road_cell(c, &rc)) {
    if (const uint8_t* net = tmq_dal_link_net(&rc, link)) {
      const uint32_t w0 = net_entry::word0(net), w1 = net_entry::word1(net);
      attr |= (w0 & 7) << 8;
      attr |= ((w0 >> 10) & 1) << 16;
      // Bits 5-23 are the length and the top byte is the speed: 0x32000C80 gives 0xC80 >> 5 = 100
      // and 0x32 = 50.
      out->length = static_cast<int32_t>((w1 & 0xFFFFFF) >> 5);
      out->speed = static_cast<uint16_t>(w1 >> 24);
    }
    TmqLinkTopo topo;
    if (tmq_dal_link_topo(&rc, link, &topo)) {
      attr |= (topo.flags & 0xF) << 12;
      out->road_id = topo.road_id;
      out->start_node = topo.start_node;
      out->end_node = topo.end_node;
      out->start_heading = topo.start_heading;
      out->end_heading = topo.end_heading;
      out->level2_id = topo.level2_id;
      out->level4_id = topo.level4_id;
      out->level5_id = topo.level5_id;
    }
  }
  out->attributes = attr;
  // Name: the pronunciation text of the road id, else the road name.
  char pron[sizeof out->name];
  // Starts as a failure, so a road without an id, or a pass that already knows there is no table,
  // goes straight to the road name.
  int pron_rc = kTmqDalNotFound;
  if (out->road_id != 0 && !*no_pron) {
    pron_rc = tmq_dal_get_pron_text(out->road_id, pron, sizeof pron);
    if (pron_rc == kTmqDalNoData) *no_pron = true;
  }
  // The return code is tested first because `pron` holds nothing meaningful unless the lookup
  // succeeded. An empty text also falls back to the road name.
  if (pron_rc == 0 && pron[0] != 0) {
    std::memcpy(out->name, pron, sizeof pron);
  } else {
    char16_t name[64];
    if (read_text(c, road_rec::name_offset(rec), name, 64) > 0) tmq_dal_wcs_copy(name, out->name, sizeof out->name);
  }
  // Road number: the "RouteNo=" value of the attribute text.
  char16_t attr_text[256];
  if (read_text(c, road_rec::attr_offset(rec), attr_text, 256) > 0) {
    int32_t bytes = 0;
    const char16_t* v = tmq_dal_find_bracket_value(attr_text, "RouteNo=", &bytes);
    if (v != nullptr && bytes > 0) {
      // A value as long as the field or longer is cut two bytes short, so the zeroes set at the
      // start still terminate it. Clearing the low bit keeps whole UTF-16 units: 7 bytes become 6.
      const int32_t take = bytes < static_cast<int32_t>(sizeof out->road_number) ? bytes : static_cast<int32_t>(sizeof out->road_number) - 2;
      std::memcpy(out->road_number, v, static_cast<size_t>(take & ~1));
    }
  }
}

// Binary search for the first entry farther than `distance`; the list must be in ascending order.
// An equal distance goes behind those already there: 9 into 5, 9, 9, 20 gives position 3. A null
// list or a negative count gives 0.
template <class T>
int32_t insert_pos(int32_t distance, const T* list, int32_t count) {
  int32_t lo = 0, hi = count < 0 ? 0 : count;
  if (list == nullptr) return 0;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (list[mid].distance <= distance) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Inserts at `pos` into a list of `count` of `capacity` entries; the last entry
// falls off when it is full. The new count.
template <class T>
int32_t insert_at(T* list, int32_t count, int32_t capacity, int32_t pos, const T& item) {
  // Not an error: the item is farther than everything in a full list, which stays unchanged.
  if (pos >= capacity) return count;
  const int32_t keep = std::min(count, capacity - 1);
  // Runs from the back so that no entry is overwritten before it has moved. In a full list of 3,
  // keep is 2, so the old last entry is the one written over and the count stays 3.
  for (int32_t i = keep; i > pos; --i) list[i] = list[i - 1];
  list[pos] = item;
  return keep + 1;
}

}  // namespace

// ---- small routines ----

int32_t tmq_dal_manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Subtracts as unsigned from the larger value, because the difference of two int32 values can
  // exceed int32. The sum is in map units, without any latitude scale.
  const uint32_t dx = x1 >= x2 ? static_cast<uint32_t>(x1) - static_cast<uint32_t>(x2)
                               : static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1);
  const uint32_t dy = y1 >= y2 ? static_cast<uint32_t>(y1) - static_cast<uint32_t>(y2)
                               : static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1);
  return static_cast<int32_t>(dx + dy);
}

void tmq_dal_offset_toward(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t* x,
                           int32_t* y) {
  // Cast back to unsigned, since a very large sum comes back negative and would compare wrongly.
  const uint32_t da = static_cast<uint32_t>(tmq_dal_manhattan(px, py, ax, ay));
  const uint32_t db = static_cast<uint32_t>(tmq_dal_manhattan(px, py, bx, by));
  // Aims at the farther end because the point may coincide with the nearer one, which then gives
  // no direction. For a point at end a with b 300 units away, the offset goes towards b; a tie
  // also goes to b.
  if (da > db) tmq_dal_offset_point(px, py, ax, ay, kOffsetUnits, 1, x, y);
  else tmq_dal_offset_point(px, py, bx, by, kOffsetUnits, 1, x, y);
}

int32_t tmq_dal_near_insert_pos(int32_t distance, const TmqNearRoad* list, int32_t count) {
  return insert_pos(distance, list, count);
}

int32_t tmq_dal_near_insert_pos(int32_t distance, const TmqNearRecord* list, int32_t count) {
  return insert_pos(distance, list, count);
}

// Gives widening radii in metres, each roughly double the last plus a step. A limit of 1000 has
// step 50 and gives 50, 150, 350, 750, 1000.
int tmq_dal_near_radii(int32_t limit, int32_t* radii, int capacity) {
  if (limit <= 0 || radii == nullptr || capacity < 1) return 0;
  const int32_t step = std::max<int32_t>(limit / 32, 50);
  int64_t d = 0;
  int n = 0;
  while (n < capacity) {
    const int64_t r = d + step;
    radii[n++] = tmq_util_Clamp32(r);
    // The last radius reaches the limit and may pass it by less than one step: a limit of 30 gives
    // the single radius 50, and 120 gives 50 and 150.
    if (r >= limit) break;
    // Once doubling would reach the limit, the start is set one step below it, so the next radius
    // is the limit exactly.
    d = 2 * r >= limit ? int64_t{limit} - step : 2 * r;
    if (d >= limit) break;
  }
  return n;
}

// ---- nearest roads ----

int32_t tmq_dal_find_nearest_road_once(int32_t x, int32_t y, int32_t radius, int named_only, TmqNearRoad* list,
                                       int32_t held, int32_t capacity) {
  // Here `radius` is in map units, and the first `held` entries must already be sorted by
  // distance. The result is how much the list grew, so a road that only displaces another in a
  // full list adds 0.
  if (list == nullptr || capacity < 1 || held < 0 || held > capacity || radius < 0) return 0;
  Scale s;
  if (!scale_at(x, y, &s)) return 0;
  HeapBuffer buffer(sizeof(Work));
  Work* work = static_cast<Work*>(buffer.p);
  if (work == nullptr) return 0;
  const int32_t limit = limit_of(radius, s);
  // The first box reaches twice the radius; acceptance is still decided by the distance in metres
  // against `limit`.
  Box box = Box::around(x, y, 2 * int64_t{radius});
  const int n_cells = list_cells_by_distance(1, box, x, y, s, work->cells, kTmqNearMaxCells);
  int32_t count = held, added = 0;
  bool kept_any = false, no_pron = false;
  SeenCells seen;
  for (int i = 0; i < n_cells; ++i) {
    int32_t cx0, cy0, cx1, cy1;
    // The box may have narrowed since the cells were listed, so each one is tested again before
    // the costly fetch.
    if (tmq_dal_cell_rect(work->cells[i], &cx0, &cy0, &cx1, &cy1) < 0 || !box.meets(cx0, cy0, cx1, cy1)) continue;
    TmqDalHeldCell f;
    if (fetch_road_cell(&f, work->cells[i], kRoadCellKind, 1) == 0 || !seen.add(f.cell.cell_id)) continue;
    TmqDalCell* c = &f.cell;
    for_each_record(c, kRoadGroup, kRoadRecordSize, [&](const uint8_t* rec, int32_t index) {
      int32_t b[4];
      record_box(c, rec, b);
      // The cheap tests come first: most work is saved by refusing a record on its box before its
      // name and shape are read.
      if (!box.meets(b[0], b[1], b[2], b[3])) return true;
      if (named_only && !has_name(c, rec)) return true;
      const int n = decode_shape(c, rec, work->points);
      if (n < 2) return true;
      // Half the current box width, so it shrinks together with the box.
      const int32_t margin = static_cast<int32_t>(std::min<int64_t>((int64_t{box.x1} - box.x0) / 2, INT32_MAX));
      const double t = polyline_metres(x, y, margin, limit, work->points, n, s);
      // Written as a negation so that a NaN distance is refused too.
      if (!(t <= limit)) return true;
      // With room for one road, a new one has to be nearer than the stored whole metres: against a
      // stored 12, 12.3 is refused and 11.9 goes on.
      if (capacity == 1 && count > 0 && !(t < list[count - 1].distance)) return true;
      const int32_t pos = tmq_dal_near_insert_pos(static_cast<int32_t>(t), list, count);
      if (pos >= capacity) return true;
      // Metres back to map units, rounded up by one metre to cover the dropped fraction, and with
      // kmax so that a square box covers both axes. For t = 20.6 and kmax 2048 this is (21 * 2048)
      // >> 10 = 42 units.
      const int64_t q = ((int64_t{static_cast<int32_t>(t)} + 1) * s.kmax) >> 10;
      // The box follows the road just kept, whichever place it takes in the list. The first road
      // kept sets it in any case, later ones only when they lie inside the radius.
      if (q < radius || !kept_any) box = Box::around(x, y, std::max<int64_t>(q, kNearRoadMinBox));
      kept_any = true;
      TmqNearRoad road;
      // Left until the place in the list is certain, because it reads names, topology and the
      // pronunciation table.
      fill_near_road(c, rec, index, t, work->points, n, &no_pron, &road);
      // In a full list the new road pushes the last one out.
      const int32_t before = count;
      count = insert_at(list, count, capacity, pos, road);
      added += count - before;
      return true;
    });
  }
  return added;
}

int tmq_dal_find_nearest_road(int32_t x, int32_t y, int32_t limit, int32_t* count, TmqNearRoad* list) {
  // `count` carries the capacity in and the number found out. The result is a status: 0 when a
  // road was found, 1 for none and for bad arguments alike.
  if (count == nullptr) return 1;
  const int32_t capacity = *count;
  *count = 0;
  if (list == nullptr || capacity < 1) return 1;
  std::memset(list, 0, sizeof(TmqNearRoad) * static_cast<size_t>(capacity));
  Scale s;
  if (limit <= 0 || !scale_at(x, y, &s)) return 1;
  int32_t radii[64];
  const int passes = tmq_dal_near_radii(limit, radii, 64);
  int32_t held = 0;
  for (int i = 0; i < passes; ++i) {
    // The loop ends with the first pass that adds a road, so each pass starts from an empty list
    // and no road can be entered twice by a wider one.
    const int32_t added = tmq_dal_find_nearest_road_once(x, y, units_of(radii[i], s), 0, list, held, capacity);
    held = std::min(held + added, capacity);
    if (added > 0 || held >= capacity) break;
  }
  *count = held;
  return held > 0 ? 0 : 1;
}

// ---- nearest link ----

int tmq_dal_find_link_near_by_rule_once(int level, int32_t x, int32_t y, int32_t radius, const TmqNearLinkRule* rule,
                                        int16_t* link, int32_t* cell, int* kind) {
  // The outputs are reset before any check, so on every failure the caller sees -1, -1 and 0.
  if (link) *link = -1;
  if (cell) *cell = -1;
  if (kind) *kind = 0;
  if (radius < 0) return kTmqDalBadArgument;
  Scale s;
  if (!scale_at(x, y, &s)) return kTmqDalNotFound;
  HeapBuffer buffer(sizeof(Work));
  Work* work = static_cast<Work*>(buffer.p);
  if (work == nullptr) return kTmqDalNoMemory;
  const int32_t limit = limit_of(radius, s);
  Box box = Box::around(x, y, radius);
  const int n_cells = list_cells_by_distance(level, box, x, y, s, work->cells, kTmqNearMaxCells);
  // `best` is the nearest road that may be the answer; `marked` is the nearest one with flags bits
  // 6-7 set, at whatever distance, kept as a fallback.
  struct Hit {
    double t = 0;
    int32_t link = -1, cell = -1;
    bool found = false;
  } best, marked;
  SeenCells seen;
  for (int i = 0; i < n_cells; ++i) {
    int32_t cx0, cy0, cx1, cy1;
    if (tmq_dal_cell_rect(work->cells[i], &cx0, &cy0, &cx1, &cy1) < 0 || !box.meets(cx0, cy0, cx1, cy1)) continue;
    TmqDalHeldCell f;
    // `rule` must not be null; it is read here and for each record.
    const int fetched_kind = fetch_road_cell(&f, work->cells[i], kLinkKinds, rule->road_cells_only ? 1 : 2);
    if (fetched_kind == 0 || !seen.add(f.cell.cell_id)) continue;
    TmqDalCell* c = &f.cell;
    TmqRoadCell rc;
    // `rc` is filled only when this is true. Records from a kind-5 cell therefore have no network
    // entry.
    const bool road_cell = fetched_kind == 6 && tmq_dal_road_cell(c, &rc);
    for_each_record(c, kRoadGroup, kRoadRecordSize, [&](const uint8_t* rec, int32_t) {
      int32_t b[4];
      record_box(c, rec, b);
      if (!box.meets(b[0], b[1], b[2], b[3])) return true;
      const uint32_t flags = road_rec::flags(rec);
      if (((flags >> 4) & 3) == 3) return true;
      const int32_t number = road_rec::link(rec);
      const uint8_t* net = road_cell ? tmq_dal_link_net(&rc, number) : nullptr;
      if (rule->network_value_rule && net != nullptr) {
        // Bits 4-7 of word 2: 0x40 gives 4 and is dropped. A record without a network entry is not
        // touched by this rule.
        const uint32_t value = (net_entry::word2(net) >> 4) & 0xF;
        if (value == 2 || value == 4) return true;
      }
      // With a callback set, a link without a network entry is refused outright, so kind-5 cells
      // yield nothing. A result of 0 from the callback also refuses.
      if (rule->accept != nullptr && (net == nullptr || rule->accept(rule->context, net) == 0)) return true;
      const int n = decode_shape(c, rec, work->points);
      if (n < 2) return true;
      const int32_t margin = static_cast<int32_t>(std::min<int64_t>((int64_t{box.x1} - box.x0) / 2, INT32_MAX));
      const double t = polyline_metres(x, y, margin, limit, work->points, n, s);
      const bool is_marked = ((flags >> 6) & 3) != 0;
      // Noted before the 10 metre test below, otherwise a marked road farther away would be lost
      // as a fallback.
      if (is_marked && (!marked.found || t < marked.t)) marked = Hit{t, number, c->cell_id, true};
      // Marked and special roads become candidates within 10 metres only; an ordinary road may be
      // at any distance.
      if ((is_marked || ((flags >> 8) & 0xF) != 0) && !(t <= kMarkedNear)) return true;
      if (best.found && !(t < best.t)) return true;
      best = Hit{t, number, c->cell_id, true};
      const int64_t q = ((int64_t{static_cast<int32_t>(t)} + 1) * s.kmax) >> 10;
      // Only a candidate for the answer narrows the box. A distant marked road must not, because
      // an ordinary road beyond it would still be preferred.
      if (q < radius) box = Box::around(x, y, q);
      return true;
    });
  }
  int result_kind = 0;
  double t = 0;
  Hit result;
  if (best.found) {
    result = best;
    t = best.t;
  } else if (marked.found) {
    // Used only when no candidate was found. Kind 1 tells the widening search that this is a
    // distant marked road, worth keeping but not final.
    result = marked;
    t = marked.t;
    result_kind = marked.t < kMarkedNear ? 2 : 1;
  } else {
    return kTmqDalNotFound;
  }
  // The limit is applied at the end, because the box lets in roads that lie in its corners or
  // merely cross it.
  const bool within = t <= limit || (best.found && marked.found && marked.t <= limit);
  if (!within) return kTmqDalNotFound;
  if (link) *link = static_cast<int16_t>(result.link);
  if (cell) *cell = result.cell;
  if (kind) *kind = result_kind;
  return 0;
}

int tmq_dal_find_link_near_by_rule(int level, int32_t x, int32_t y, int32_t d, const TmqNearLinkRule* rule,
                                   int16_t* link, int32_t* cell) {
  if (link) *link = -1;
  if (cell) *cell = -1;
  // Map units, doubling up to d: 3200 gives 100, 200, 400, 800, 1600, 3200. Below 32 the first
  // radius is 0, which is still a valid search.
  const int32_t radii[6] = {d / 32, d / 16, d / 8, d / 4, d / 2, d};
  int status = kTmqDalNotFound;
  bool remembered = false;
  int16_t kept_link = -1;
  int32_t kept_cell = -1;
  for (int32_t r : radii) {
    int16_t l = -1;
    int32_t c = -1;
    int kind = 0;
    status = tmq_dal_find_link_near_by_rule_once(level, x, y, r, rule, &l, &c, &kind);
    if (status != 0) continue;
    // A final answer ends the widening. Kind 1 does not, since a wider pass may still find an
    // ordinary road: a marked link seen at 400 gives way to an ordinary one found at 800.
    if (kind == 0 || kind == 2) {
      if (link) *link = l;
      if (cell) *cell = c;
      return 0;
    }
    // Keeps the first fallback, from the smallest radius that gave one.
    if (!remembered) remembered = true, kept_link = l, kept_cell = c;
  }
  // With no hit at all, the status of the last and widest pass is returned.
  if (!remembered) return status;
  if (link) *link = kept_link;
  if (cell) *cell = kept_cell;
  return 0;
}

namespace {
// Both pointers are null, so no callback filters the links.
constexpr TmqNearLinkRule kPlainLinkRule{false, true, nullptr, nullptr};
}  // namespace

int tmq_dal_find_link_near_once(int level, int32_t x, int32_t y, int32_t radius, int16_t* link, int32_t* cell,
                                int* kind) {
  return tmq_dal_find_link_near_by_rule_once(level, x, y, radius, &kPlainLinkRule, link, cell, kind);
}

int tmq_dal_find_link_near(int level, int32_t x, int32_t y, int32_t d, int16_t* link, int32_t* cell) {
  return tmq_dal_find_link_near_by_rule(level, x, y, d, &kPlainLinkRule, link, cell);
}

// ---- points on the nearest roads ----

namespace {

struct Kept {
  bool found = false;
  double t = 0;
  int32_t link = -1;
  int32_t code = 0;  // special roads: flags bits 8-11 (1 reported as 5)
  int n = 0;
  // A copy of the shape, because the shared work buffer is reused for the next record.
  int32_t pts[2 * kTmqNearMaxPoints];
};

// Nearest point of a shape and, for its nearest segment, the point 100 map
// units towards the segment's farther end.
void nearest_on_shape(const Kept& k, int32_t x, int32_t y, int32_t* px, int32_t* py, int32_t* ox, int32_t* oy) {
  // Negative means no segment measured yet. The outputs begin at the first point, so the shape
  // must have at least one.
  double best = -1;
  *px = k.pts[0], *py = k.pts[1];
  *ox = *px, *oy = *py;
  for (int i = 1; i < k.n; ++i) {
    const int32_t ax = k.pts[2 * i - 2], ay = k.pts[2 * i - 1], bx = k.pts[2 * i], by = k.pts[2 * i + 1];
    int32_t nx = ax, ny = ay;
    double d = 0;
    tmq_geo_NearestOnSegment(x, y, ax, ay, bx, by, &nx, &ny, &d);
    // On a tie the earlier segment stays, as at a vertex shared by two segments; the offset then
    // runs along that earlier one.
    if (best < 0 || d < best) {
      best = d;
      *px = nx, *py = ny;
      tmq_dal_offset_toward(nx, ny, ax, ay, bx, by, ox, oy);
    }
  }
}

bool same_point(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1]; }

}  // namespace

int tmq_dal_find_road_points_once(int32_t x, int32_t y, int32_t radius, TmqRoadPointPair* pair, int32_t* marked_link,
                                  int32_t* ordinary_link) {
  if (marked_link) *marked_link = -1;
  if (ordinary_link) *ordinary_link = -1;
  // Starts with both points at the query position, which is what a caller sees when nothing is
  // found.
  if (pair) *pair = TmqRoadPointPair{x, y, x, y, 0};
  if (radius < 0) return kTmqDalBadArgument;
  Scale s;
  if (!scale_at(x, y, &s)) return kTmqDalNotFound;
  struct PointsWork {
    Work work;
    Kept kept[3];  // marked, ordinary, special
  };
  HeapBuffer buffer(sizeof(PointsWork));
  if (buffer.p == nullptr) return kTmqDalNoMemory;
  // Constructing in place sets the defaults, above all found = false; the raw heap block would
  // hold arbitrary values. No destructor call is needed, as the members own nothing.
  PointsWork* pw = new (buffer.p) PointsWork();
  Work* work = &pw->work;
  Kept* kept = pw->kept;
  const int32_t limit = limit_of(radius, s);
  // Stays fixed, unlike in the other road searches: the nearest road of one class says nothing
  // about how far the other two are.
  const Box box = Box::around(x, y, radius);
  const int n_cells = list_cells_by_distance(1, box, x, y, s, work->cells, kTmqNearMaxCells);
  SeenCells seen;
  for (int i = 0; i < n_cells; ++i) {
    int32_t cx0, cy0, cx1, cy1;
    if (tmq_dal_cell_rect(work->cells[i], &cx0, &cy0, &cx1, &cy1) < 0 || !box.meets(cx0, cy0, cx1, cy1)) continue;
    TmqDalHeldCell f;
    if (fetch_road_cell(&f, work->cells[i], kRoadRecordKind, 1) == 0 || !seen.add(f.cell.cell_id)) continue;
    TmqDalCell* c = &f.cell;
    for_each_record(c, kRoadGroup, kRoadRecordSize, [&](const uint8_t* rec, int32_t) {
      int32_t b[4];
      record_box(c, rec, b);
      if (!box.meets(b[0], b[1], b[2], b[3])) return true;
      const uint32_t flags = road_rec::flags(rec);
      if (((flags >> 4) & 3) > 2) return true;
      const int n = decode_shape(c, rec, work->points);
      if (n < 2) return true;
      const double t = polyline_metres(x, y, radius, limit, work->points, n, s);
      const uint32_t mark = (flags >> 6) & 3, special = (flags >> 8) & 0xF;
      // A mark takes precedence over the special code: flags 0x140 have mark 1 and special 1 and
      // go to the marked slot.
      Kept& k = mark != 0 ? kept[0] : (special == 0 ? kept[1] : kept[2]);
      if (k.found && !(t < k.t)) return true;
      k.found = true;
      k.t = t;
      k.link = road_rec::link(rec);
      k.code = special == 1 ? 5 : static_cast<int32_t>(special);
      k.n = n;
      std::memcpy(k.pts, work->points, sizeof(int32_t) * 2 * static_cast<size_t>(n));
      return true;
    });
  }
  for (int i = 0; i < 3; ++i)
    if (kept[i].found && kept[i].t > limit) kept[i].found = false;
  Kept* m = kept[0].found ? &kept[0] : nullptr;
  Kept* o = kept[1].found ? &kept[1] : nullptr;
  Kept* sp = kept[2].found ? &kept[2] : nullptr;
  int32_t kind = 0;
  // Makes a pair out of two classes. A special road fills whichever slot is free, so the marked
  // slot may hold a special road, and `kind` is then its code. With a marked and an ordinary road
  // both present, the special one is ignored.
  if (m != nullptr && o != nullptr) {
    kind = 1;
  } else if (m != nullptr && sp != nullptr) {
    o = sp;
    kind = 1;
  } else if (o != nullptr && sp != nullptr) {
    m = sp;
    kind = sp->code;
  }
  // A special road on its own fills neither slot and counts as nothing found.
  if (m == nullptr && o == nullptr) return kTmqDalNotFound;
  int32_t first[2] = {x, y}, second[2] = {x, y}, offset[2] = {x, y}, unused[2];
  if (m != nullptr) nearest_on_shape(*m, x, y, &first[0], &first[1], &unused[0], &unused[1]);
  if (o != nullptr) nearest_on_shape(*o, x, y, &second[0], &second[1], &offset[0], &offset[1]);
  if (m != nullptr && o != nullptr) {
    const int32_t* mf = &m->pts[0];
    const int32_t* ml = &m->pts[2 * m->n - 2];
    const int32_t* of = &o->pts[0];
    const int32_t* ol = &o->pts[2 * o->n - 2];
    // Two roads that meet at one of the compared ends are not reported as a pair, unless the kind
    // is 1.
    if (kind != 1 && (same_point(mf, of) || same_point(ml, ol) || same_point(mf, ol))) kind = 0;
    const int64_t apart = tmq_dal_approx_distance(first[0], first[1], second[0], second[1]);
    // 400 metres in map units, 800 for kmax 2048. Nearest points farther apart than that do not
    // form a pair.
    if (apart > ((int64_t{400} * s.kmax) >> 10)) kind = 0;
  } else {
    kind = 0;
  }
  // A road farther than the limit and 50 metres is dropped again.
  if (m != nullptr && m->t > limit + 50.0) m = nullptr, kind = 0;
  if (o != nullptr && o->t > limit + 50.0) o = nullptr, kind = 0;
  if (m == nullptr && o == nullptr) return kTmqDalNotFound;
  // A pair should give two distinct points; where they coincide, as at a crossing, the second
  // moves 100 units along its own segment.
  if (kind != 0 && m != nullptr && o != nullptr && tmq_geo_MapDistance(first[0], first[1], second[0], second[1]) < 0.1) {
    second[0] = offset[0], second[1] = offset[1];
  }
  if (marked_link) *marked_link = m != nullptr ? m->link : -1;
  if (ordinary_link) *ordinary_link = o != nullptr ? o->link : -1;
  // A side without a road reports the query position, and its link is -1.
  if (pair) *pair = TmqRoadPointPair{m != nullptr ? first[0] : x, m != nullptr ? first[1] : y,
                                     o != nullptr ? second[0] : x, o != nullptr ? second[1] : y, kind};
  return 0;
}

int tmq_dal_find_nearest_road_point(int32_t x, int32_t y, int32_t limit, int32_t* kind, int32_t* first_x,
                                    int32_t* first_y, int32_t* second_x, int32_t* second_y) {
  // The query position stands for whatever is not found, so the outputs are usable even when the
  // result is 1.
  int32_t fx = x, fy = y, sx = x, sy = y, k = 0;
  bool found = false;
  Scale s;
  if (limit > 0 && scale_at(x, y, &s)) {
    int32_t radii[64];
    const int passes = tmq_dal_near_radii(limit, radii, 64);
    for (int i = 0; i < passes; ++i) {
      TmqRoadPointPair pair;
      int32_t marked = -1, ordinary = -1;
      // Unlike the road list, this goes on after a hit until one pass yields both roads. Wider
      // passes overwrite the kind and the points of narrower ones.
      if (tmq_dal_find_road_points_once(x, y, units_of(radii[i], s), &pair, &marked, &ordinary) != 0) continue;
      found = true;
      k = pair.kind;
      // Without a second road in this pass, the second point of an earlier pass is kept.
      if (ordinary >= 0) sx = pair.second_x, sy = pair.second_y;
      if (marked >= 0) fx = pair.first_x, fy = pair.first_y;
      else fx = pair.second_x, fy = pair.second_y;
      if (marked >= 0 && ordinary >= 0) break;
    }
  }
  if (kind) *kind = k;
  if (first_x) *first_x = fx;
  if (first_y) *first_y = fy;
  if (second_x) *second_x = sx;
  if (second_y) *second_y = sy;
  return found ? 0 : 1;
}

// ---- point records ----

int32_t tmq_dal_find_records_near(int32_t x, int32_t y, int32_t radius, TmqNearRecord* list, int32_t capacity) {
  if (list == nullptr || capacity < 1) return 0;
  std::memset(list, 0, sizeof(TmqNearRecord) * static_cast<size_t>(capacity));
  // Here the radius is in metres, and values outside 1 to 10000 are brought into that range.
  const int32_t r = std::clamp<int32_t>(radius, 1, 10000);
  HeapBuffer buffer(sizeof(int32_t) * kTmqNearRecordCells);
  int32_t* cells = static_cast<int32_t*>(buffer.p);
  // -1 separates a lack of memory from an empty result, which is 0.
  if (cells == nullptr) return -1;
  Scale s;
  if (!scale_at(x, y, &s)) return 0;
  // Each axis uses its own scale: 500 metres with kx 2048 reach (2048 * 500) >> 10 = 1000 units
  // either way.
  const Box box{tmq_util_Clamp32(int64_t{x} - ((int64_t{s.kx} * r) >> 10)), tmq_util_Clamp32(int64_t{y} - ((int64_t{s.ky} * r) >> 10)),
                tmq_util_Clamp32(int64_t{x} + ((int64_t{s.kx} * r) >> 10)), tmq_util_Clamp32(int64_t{y} + ((int64_t{s.ky} * r) >> 10))};
  const int n_cells = list_cells_by_distance(2, box, x, y, s, cells, kTmqNearRecordCells);
  int32_t count = 0, limit = r;
  SeenCells seen;
  for (int i = 0; i < n_cells; ++i) {
    int32_t cx0, cy0, cx1, cy1;
    if (tmq_dal_cell_rect(cells[i], &cx0, &cy0, &cx1, &cy1) < 0) continue;
    if (!tmq_dal_is_near_box(x, y, r, cx0, cy0, cx1, cy1, s.kx, s.ky)) continue;
    TmqDalHeldCell f;
    if (f.get(cells[i], 8) != 0 || !seen.add(f.cell.cell_id)) continue;
    TmqDalCell* c = &f.cell;
    for_each_record(c, kPointGroup, point_rec::kSize, [&](const uint8_t* rec, int32_t) {
      // Point records hold full map coordinates, so they are compared with the box directly,
      // without the cell decoding that road records need.
      const int32_t px = point_rec::x(rec), py = point_rec::y(rec);
      if (px < box.x0 || px > box.x1 || py < box.y0 || py > box.y1) return true;
      const int32_t d = tmq_dal_scaled_distance(x, y, px, py, s.kx, s.ky);
      if (d > limit) return true;
      const int32_t pos = tmq_dal_near_insert_pos(d, list, count);
      if (pos >= capacity) return true;
      TmqNearRecord item{};
      item.value0 = point_rec::value0(rec);
      item.x = px;
      item.y = py;
      item.value12 = point_rec::value12(rec);
      item.value16 = point_rec::value16(rec);
      item.value18 = point_rec::value18(rec);
      item.distance = d;
      const int32_t name_at = point_rec::name(rec);
      char16_t name[64];
      int n = 0;
      // The offset counts from the start of the block, and zero or less means no name. At most 63
      // characters are taken, leaving room for the terminator.
      for (; name_at > 0 && n < 63; ++n) {
        const uint8_t* p = tmq_dal_span_in(c->data, c->size, c->data, int64_t{name_at} + 2 * n, 2);
        if (p == nullptr || rd_u16(p) == 0) break;
        name[n] = static_cast<char16_t>(rd_u16(p));
      }
      name[n] = 0;
      if (n > 0) tmq_dal_wcs_copy(name, item.name, sizeof item.name);
      count = insert_at(list, count, capacity, pos, item);
      // Once the list is full, only something nearer than its last entry can enter. A record at
      // exactly that distance passes the limit test but is placed behind the last entry and so
      // dropped.
      if (count == capacity) limit = list[count - 1].distance;
      return true;
    });
  }
  return count;
}

// ---- links in a square ----

int tmq_dal_find_links_in_box(int32_t x, int32_t y, int32_t h, int32_t capacity, int32_t* count, TmqLinkRef* list) {
  // The count is cleared before the arguments are checked, so a refused call does not leave an old
  // number behind.
  if (count) *count = 0;
  if (count == nullptr || list == nullptr || capacity < 1 || h < 0) return kTmqDalBadArgument;
  std::memset(list, 0, sizeof(TmqLinkRef) * static_cast<size_t>(capacity));
  const Box box = Box::around(x, y, h);
  int32_t cells[kTmqNearBoxCells];
  int n = kTmqNearBoxCells;
  // A failed listing is treated as an empty square, and the call still returns 0. Links come in
  // the order of the cells and records, not by distance.
  if (tmq_dal_list_cells(6, 1, box.x0, box.y0, box.x1, box.y1, &n, cells, 1) < 0) n = 0;
  SeenCells seen;
  for (int i = 0; i < n && *count < capacity; ++i) {
    TmqDalHeldCell f;
    if (fetch_road_cell(&f, cells[i], kRoadCellKind, 1) == 0 || !seen.add(f.cell.cell_id)) continue;
    TmqDalCell* c = &f.cell;
    for_each_record(c, kRoadGroup, kRoadRecordSize, [&](const uint8_t* rec, int32_t) {
      int32_t b[4];
      record_box(c, rec, b);
      if (!box.meets(b[0], b[1], b[2], b[3])) return true;
      const int32_t level = c->level;  // the cell's level, not flags bits 4-5 (the direction of travel)
      // The reference is added to the list and `count` through this call; a zero result ends the
      // walk through the cell.
      return tmq_dal_add_link_ref(capacity, list, count, c->cell_id, road_rec::link(rec), 0, level) != 0;
    });
  }
  return 0;
}

// ---- network data in a rectangle ----

int tmq_dal_list_cells_ex(int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* total_size,
                          int32_t* cell_count) {
  if (total_size) *total_size = 0;
  if (cell_count) *cell_count = 0;
  // The rectangle needs a positive width and height; the equal corners of a single point are
  // refused.
  if ((level != 1 && level != 2 && level != 4 && level != 5) || x1 <= x0 || y1 <= y0) return kTmqDalBadArgument;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  int64_t total = 0;
  int32_t found = 0;
  // Two sources: an installed provider is asked cell by cell over the grid, otherwise the sizes
  // come from the unit index.
  if (w->state.cell_provider != nullptr) {
    int32_t cw, ch;
    tmq_dal_get_level_cell_size(level, &cw, &ch);
    const int64_t sx = std::max<int64_t>(x0, kTmqWorldMinX), sy = std::max<int64_t>(y0, kTmqWorldMinY);
    // Rounds down to the cell that contains the corner: with cells 1000 wide, a start 2500 past
    // the world minimum becomes 2000. Raising the corner to the world minimum first keeps the
    // quotient from being negative, where division would round up.
    const int64_t gx = kTmqWorldMinX + (sx - kTmqWorldMinX) / cw * cw;
    const int64_t gy = kTmqWorldMinY + (sy - kTmqWorldMinY) / ch * ch;
    int32_t walked = 0;
    // 64-bit steps, so the last addition near the edge of the range cannot overflow. For x1 = 1000
    // a cell starting at 998 is past 997 and is left out.
    for (int64_t cx = gx; cx <= int64_t{x1} - kEdgeMargin && cx < kTmqWorldMaxX; cx += cw)
      for (int64_t cy = gy; cy <= int64_t{y1} - kEdgeMargin && cy < kTmqWorldMaxY; cy += ch) {
        const int32_t id = tmq_dal_cell_id_at(level, static_cast<int32_t>(cx), static_cast<int32_t>(cy), nullptr);
        if (id == -1) continue;
        ++walked;
        // Reset for every cell, so a provider that writes nothing is not credited with the
        // previous block.
        const uint8_t* block = nullptr;
        int32_t size = 0;
        w->state.cell_provider(id, 3, &block, &size);
        if (block != nullptr && size > 0) total += size, ++found;
      }
    // No grid cell at all is an error, whereas cells without data are a success with totals of 0.
    if (walked == 0) return kTmqDalBadData;
  } else {
    HeapBuffer buffer(sizeof(int32_t) * kTmqNearExCells);
    int32_t* ids = static_cast<int32_t*>(buffer.p);
    if (ids == nullptr) return kTmqDalNoMemory;
    int n = kTmqNearExCells;
    if (tmq_dal_list_cells(6, level, x0, y0, x1, y1, &n, ids, 1) < 0 || n <= 0) return kTmqDalBadData;
    // The unit lookups below run under this lock. The loop has no early exit, so the unlock is
    // reached; an added return would have to release it first.
    const int rc = tmq_dal_lock(&w->state);
    if (rc != 0) return rc;
    for (int i = 0; i < n; ++i) {
      const int32_t size = tmq_dal_find_cell_unit(w, ids[i], 3);
      if (size > 0) total += size, ++found;
    }
    tmq_dal_unlock(&w->state);
  }
  // Summed in 64 bits and capped, so a very large area reports the int32 maximum and not a
  // negative size.
  if (total_size) *total_size = tmq_util_Clamp32(total);
  if (cell_count) *cell_count = found;
  return 0;
}
