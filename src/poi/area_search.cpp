/*
 * Finds POIs, or the class codes that occur, inside a polygon or around a point by reading the POI
 * groups of the map layer's cells. A public search turns its shape into an Area, CellList collects
 * the cells for the area's box, and walk loads them one at a time and hands their readable records
 * to a visitor. list_classes and find_pois supply the visitors, which filter by class, name and
 * place and write straight into the caller's arrays. The caller's count is the room on entry and
 * the number written on return, so it is read before it is set to 0. A result keeps its cell id
 * and record offset, from which tmq_poi_CellRecordTexts finds the stored name again.
 */
#include "poi/area_search.h"

#include <algorithm>
#include <cstring>

#include "dal/base.h"
#include "dal/data_path.h"
#include "poi/search_engine.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/pinyin.h"
#include "util/polyline.h"
#include "util/strings.h"
#include "util/text_fold.h"

namespace {

constexpr int32_t kFinestLevel = 1;

// One record read from a cell, at its place in the cell's data.
struct MapPoi {
  TmqPoiMapRecord rec;
  int32_t x = 0, y = 0;
  int32_t offset = 0;
  const char16_t* name() const { return rec.name; }
};

// The offset is counted from the start of the cell's data, so record must point into cell.data. A
// negative cell size becomes an empty block, in which the read fails. u and v are in the cell's
// own units until tmq_dal_decode_point turns them into map coordinates.
bool read_record(const TmqDalCell& cell, const uint8_t* record, MapPoi* out) {
  const ByteSpan block(cell.data, cell.size > 0 ? static_cast<size_t>(cell.size) : 0);
  const int64_t at = record - cell.data;
  if (!tmq_poi_ReadMapRecord(block, at, &out->rec)) return false;
  tmq_dal_decode_point(&cell, out->rec.u, out->rec.v, &out->x, &out->y);
  out->offset = static_cast<int32_t>(at);
  return true;
}

void to_result(const TmqDalCell& cell, const MapPoi& p, TmqPoiResult* out) {
  *out = TmqPoiResult{};
  out->class_code = p.rec.class_code;
  out->x = out->x2 = p.x;
  out->y = out->y2 = p.y;
  // The length comes from the result's field, so that field must not be larger than the record's
  // 32 units. The record's last unit is always 0, which ends the longest name.
  std::memcpy(out->name, p.rec.name, sizeof out->name);
  out->handle = cell.cell_id;
  // Offset 100 becomes 1600: the low four bits stay 0 for the source kind, and kind >> 4 gives 100
  // back. An offset must stay below 2^28 to survive the round trip.
  out->kind = static_cast<uint32_t>(p.offset) * 16;  // source kind 0
}

// A null or empty text lets every name pass. Any kind other than kTmqPoiTextInitials takes the
// folded text search.
bool name_passes(const char16_t* text, int kind, const char16_t* name) {
  if (text == nullptr || text[0] == 0) return true;
  if (kind == kTmqPoiTextInitials) return tmq_util_WcsFindPinyin(name, text) != nullptr;
  return tmq_util_FoldFind(name, text) != nullptr;
}

// No list, or a count of 0 or less, means every class; the "All" searches rely on this.
bool class_wanted(uint32_t code, int32_t count, const int32_t* classes) {
  if (classes == nullptr || count <= 0) return true;
  for (int32_t i = 0; i < count; ++i)
    if (static_cast<uint32_t>(classes[i]) == code) return true;
  return false;
}

// The area of one search: a polygon with its box, or a point's rectangle with
// its scale factors (map units per metre times 1024).
struct Area {
  // Null for a point search, which is how the other functions tell the two shapes apart. The
  // caller's array is not copied, so it must outlive the search.
  const TmqMapPoint* points = nullptr;
  int32_t point_count = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t cx = 0, cy = 0, radius = 0, sx = 0, sy = 0;
  // The box, edges included, is tested first because it is cheap and rejects most far points
  // before the polygon test. For a point search the box is the whole test here; the distance is
  // compared by the visitors.
  bool contains(int32_t x, int32_t y) const {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    return points == nullptr || tmq_geo_PointInPolygon(x, y, point_count, points) != 0;
  }
};

// The size of a POI record of the map layer, for the data engine's walk of a
// group's records: the head and the name.
int32_t record_size(int32_t layer, int32_t kind, const uint8_t* record) {
  // Example: a name of 10 bytes gives a record of 12 + 10 = 22 bytes. Other layers, other group
  // types and a negative name length answer 0.
  if (record == nullptr || layer != kTmqPoiMapLayer || kind != kTmqPoiMapGroupType) return 0;
  const int16_t bytes = rd_i16(record + kTmqPoiMapRecNameBytes);
  return bytes < 0 ? 0 : bytes + kTmqPoiMapRecName;
}

// The level-1 cells of the area, nearest first for a point: 0, 1, 205, 208.
class CellList {
 public:
  // The list owns ids_ and frees it here, also when list failed half way. Hand it on by reference,
  // as walk takes it, because a copy would free the same array again.
  ~CellList() { tmq_poi_Free(ids_); }
  int list(const Area& a, bool by_distance) {
    TmqDalWork* w = tmq_dal_current();
    if (w == nullptr) return kTmqPoiNoData;
    // The renderer's hook sits in the first place and knows this layer as
    // well; without a renderer the walk needs this one.
    w->record_size[2] = record_size;
    ids_ = static_cast<int32_t*>(tmq_poi_Alloc(int64_t{kTmqPoiAreaMaxCells} * 4));
    if (ids_ == nullptr) return kTmqPoiNoMemory;
    // n goes in as the room and comes back as the number of cells. An area with too many cells is
    // refused as a whole, with the same status as one with none, rather than searched in part.
    int n = kTmqPoiAreaMaxCells;
    tmq_dal_list_cells_in_rect(kTmqPoiMapLayer, kFinestLevel, a.x0, a.y0, a.x1, a.y1, &n, ids_);
    if (n <= 0 || n > kTmqPoiAreaMaxCells) return kTmqPoiAreaNoCells;
    count_ = n;

    // The order matters to nearest-first searches: near cells fill the results early, so the
    // shrinking radius can rule out the later cells.
    if (by_distance) tmq_dal_sort_cells_by_distance(a.cx, a.cy, ids_, count_);
    return 0;
  }
  int32_t count() const { return count_; }
  int32_t id(int32_t i) const { return ids_[i]; }

 private:
  int32_t* ids_ = nullptr;
  int32_t count_ = 0;
};

// Walks the POI groups of every cell; visit(cell, group key, record) answers
// 0 go on, 1 leave the group, 2 stop with the status in *status.
template <typename Visit>
int walk(const CellList& cells, Visit visit, bool (*skip_cell)(const TmqDalCell&, void*) = nullptr,
         void* context = nullptr) {
  // A cell that does not load is passed over and the search goes on with the others, so a status
  // of 0 does not prove that each cell was read.
  for (int32_t c = 0; c < cells.count(); ++c) {
    TmqDalCell cell{};
    if (tmq_dal_get_cell(cells.id(c), kTmqPoiMapLayer, &cell) != 0 || cell.data == nullptr) continue;
    // The test needs the cell's box and so comes after loading; it still saves reading the
    // records. The cell has to be released on this path too.
    if (skip_cell != nullptr && skip_cell(cell, context)) {
      tmq_dal_release_cell(&cell);
      continue;
    }
    int groups = 0;
    tmq_dal_get_group_count(cell.data, &groups);

    // -1 means "go on". A visitor that answers 2 must also set a status of 0 or more, since it is
    // the status that ends the group and cell loops; the answer alone only leaves the current
    // group.
    int status = -1;
    for (int g = 0; g < groups && status < 0; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != kTmqPoiMapGroupType) continue;
      for (const uint8_t* r = tmq_dal_next_record(&cell); r != nullptr; r = tmq_dal_next_record(&cell)) {
        MapPoi p;
        if (!read_record(cell, r, &p)) continue;
        const int step = visit(cell, p, &status);
        if (step == 1) break;
        if (step == 2) break;
      }
    }
    // Released before the status is looked at, so that an early stop does not keep the cell. The
    // visitors must therefore copy what they need from the record.
    tmq_dal_release_cell(&cell);
    if (status >= 0) return status;
  }
  return 0;
}

bool point_area(int32_t x, int32_t y, int32_t radius, Area* a) {
  double mx = 0, my = 0;
  // Written as !(mx > 0) so that a NaN is refused as well as zero and negative values; both are
  // divisors below.
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || !(mx > 0) || !(my > 0)) return false;
  a->cx = x;
  a->cy = y;
  a->radius = radius;
  a->sx = static_cast<int32_t>(1024.0 / mx);
  a->sy = static_cast<int32_t>(1024.0 / my);
  // With mx = 0.5, sx is 2048, and a radius of 1000 gives (1000 * 2048) >> 10 = 2000 map units to
  // each side. The product is formed in 64 bits because 29000 times a scale above about 74000
  // exceeds 32 bits.
  const int64_t hx = (int64_t{radius} * a->sx) >> 10, hy = (int64_t{radius} * a->sy) >> 10;
  a->x0 = static_cast<int32_t>(x - hx);
  a->x1 = static_cast<int32_t>(x + hx);
  a->y0 = static_cast<int32_t>(y - hy);
  a->y1 = static_cast<int32_t>(y + hy);
  return true;
}

// The circle's area for a search, or the error the search answers (with no
// results counted): a radius out of range, or a point with no cells.
int point_search_area(int32_t x, int32_t y, int32_t radius, int32_t* count, Area* a) {
  // A radius of 0 is accepted and makes a box of a single point.
  if (radius > kTmqPoiAreaMaxRadius || radius < 0) {
    *count = 0;
    return kTmqPoiBadArgument;
  }
  if (!point_area(x, y, radius, a)) {
    *count = 0;
    return kTmqPoiAreaNoCells;
  }
  return 0;
}

// Fewer than three points enclose nothing and are refused. The box starts at the first point and
// grows over the rest; it selects the cells and serves as the quick test in contains.
bool polygon_area(int32_t count, const TmqMapPoint* points, Area* a) {
  if (count < 3 || points == nullptr) return false;
  a->points = points;
  a->point_count = count;
  a->x0 = a->x1 = points[0].x;
  a->y0 = a->y1 = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    a->x0 = std::min(a->x0, points[i].x);
    a->x1 = std::max(a->x1, points[i].x);
    a->y0 = std::min(a->y0, points[i].y);
    a->y1 = std::max(a->y1, points[i].y);
  }
  // Each edge is halved before adding so that the sum cannot overflow; the centre may be a unit
  // off the exact middle.
  a->cx = a->x0 / 2 + a->x1 / 2;
  a->cy = a->y0 / 2 + a->y1 / 2;
  return true;
}

// Keeps codes sorted while it collects them, so a binary search finds both a duplicate and the
// place of a new code. Codes are compared as signed numbers.
int list_classes(const Area& a, bool by_distance, int32_t* count, int32_t* codes) {
  const int32_t room = *count;
  *count = 0;
  CellList cells;
  if (int rc = cells.list(a, by_distance)) return rc;
  int32_t n = 0;
  const bool near = a.points == nullptr;
  return walk(cells, [&](const TmqDalCell&, const MapPoi& p, int* status) {
    const int32_t code = static_cast<int32_t>(p.rec.class_code);
    const int32_t* at = std::lower_bound(codes, codes + n, code);
    // A group holds one class, so once its code is listed the rest of the group can add nothing
    // and is left.
    if (at != codes + n && *at == code) return 1;
    // Only the classes a search would list: their named POIs.
    if (p.rec.name[0] == 0 || !a.contains(p.x, p.y)) return 0;
    if (near && tmq_dal_scaled_distance(a.cx, a.cy, p.x, p.y, a.sx, a.sy) > a.radius) return 0;
    // Checked only for a code that is really new, so an array that is exactly full still succeeds
    // if no further class turns up. When it fails, the codes found so far stay valid and counted.
    if (n >= room) {
      *status = kTmqPoiNoMemory;
      return 2;
    }
    const int32_t place = static_cast<int32_t>(at - codes);
    // With codes {10, 30} and a new 20, place is 1: one code moves up and the list becomes {10,
    // 20, 30}.
    std::memmove(codes + place + 1, codes + place, static_cast<size_t>(n - place) * 4);
    codes[place] = code;
    *count = ++n;
    return 1;
  });
}

struct NearCell {
  const Area* area;
};
// Measures to the cell's box, so a cell is skipped only if its nearest edge lies beyond the
// radius. The area is reached through a pointer because find_pois lowers the radius during the
// walk.
bool far_cell(const TmqDalCell& cell, void* context) {
  const Area* a = static_cast<NearCell*>(context)->area;
  return tmq_dal_box_distance(a->cx, a->cy, cell.x0, cell.y0, cell.x1, cell.y1, a->sx, a->sy) > a->radius;
}

// The area is taken by value since the nearest-first search changes its radius. The visitor and
// far_cell both look at this one copy, so a lower radius takes effect at once for records and
// cells alike.
int find_pois(Area a, bool nearest_first, int32_t class_count, const int32_t* classes, const char16_t* text,
              int text_kind, int32_t* count, TmqPoiResult* out) {
  const int32_t room = *count;
  *count = 0;
  CellList cells;
  if (int rc = cells.list(a, a.points == nullptr)) return rc;
  int32_t n = 0;
  NearCell near{&a};
  auto visit = [&](const TmqDalCell& cell, const MapPoi& p, int* status) {
    // The first record of an unwanted class ends its group, as the others in it have the same
    // class.
    if (!class_wanted(p.rec.class_code, class_count, classes)) return 1;
    // A POI the map shows without a name is no result: its row would name nothing.
    if (p.rec.name[0] == 0) return 0;
    if (!a.contains(p.x, p.y) || !name_passes(text, text_kind, p.rec.name)) return 0;
    if (!nearest_first) {
      // In cell order a full array ends the search with kTmqPoiNoMemory, and the results already
      // written stay counted. A room of 0 fails at the first match, whereas nearest first it ends
      // with 0 and no results.
      if (n >= room) {
        *status = kTmqPoiNoMemory;
        return 2;
      }
      to_result(cell, p, &out[n]);
      *count = ++n;
      return 0;
    }
    const int32_t d = tmq_dal_scaled_distance(a.cx, a.cy, p.x, p.y, a.sx, a.sy);
    if (d > a.radius || room <= 0) return 0;
    int32_t place = tmq_poi_FindResultPlace(d, out, n);
    if (n < room) {
      std::memmove(out + place + 1, out + place, sizeof(TmqPoiResult) * static_cast<size_t>(n - place));
      ++n;
    } else {
      // Not nearer than any kept result, so there is nothing to replace.
      if (place >= room) return 0;
      // Full: the farthest kept one drops out and the radius shrinks to it.
      a.radius = out[room - 1].score;
      // Moves one entry fewer than are kept, so the last is overwritten. With a room of 3 and
      // place 1, only entry 1 moves, to place 2.
      std::memmove(out + place + 1, out + place, sizeof(TmqPoiResult) * static_cast<size_t>(room - 1 - place));
    }
    to_result(cell, p, &out[place]);
    // Must follow to_result, which clears the whole entry. The score is what
    // tmq_poi_FindResultPlace searches, so each kept entry needs it before the next insertion.
    out[place].score = d;
    *count = n;
    return 0;
  };
  return walk(cells, visit, nearest_first ? far_cell : nullptr, &near);
}

}  // namespace

// Checks the 12-byte head before reading the name length from it, and the name's bytes before
// reading the name. On failure out is left cleared.
bool tmq_poi_ReadMapRecord(ByteSpan block, int64_t at, TmqPoiMapRecord* out) {
  *out = TmqPoiMapRecord{};
  if (at < 0 || !block.has(at, kTmqPoiMapRecName)) return false;
  const int16_t bytes = block.i16(at + kTmqPoiMapRecNameBytes);
  if (bytes < 0 || !block.has(at + kTmqPoiMapRecName, bytes)) return false;
  out->class_code = block.u32(at + kTmqPoiMapRecClass);
  out->u = block.u16(at + kTmqPoiMapRecU);
  out->v = block.u16(at + kTmqPoiMapRecV);
  // 80 name bytes are 40 units, of which 31 are kept; the last unit stays 0 from the clearing
  // above. An odd last byte is dropped.
  const int32_t chars = std::min<int32_t>(bytes / 2, kTmqPoiMapNameChars - 1);
  for (int32_t n = 0; n < chars; ++n) {
    const char16_t c = static_cast<char16_t>(block.u16(at + kTmqPoiMapRecName + 2 * n));
    if (c == 0) break;
    out->name[n] = c;
  }
  return true;
}

// With out null only the byte length is answered and room is ignored, so a caller can ask for the
// size first. A record without name bytes answers -1.
int tmq_poi_CellRecordTexts(const TmqPoiResult* result, uint8_t* out, int32_t room, int32_t* size) {
  *size = 0;
  if (result == nullptr || (result->kind & 0xF) != 0) return -1;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqPoiNoData;
  w->record_size[2] = record_size;
  TmqDalCell cell{};
  const int status = tmq_dal_get_cell(result->handle, kTmqPoiMapLayer, &cell);
  if (status != 0) return status;
  if (cell.data == nullptr) return -1;
  // Undoes the * 16 of to_result. The value comes from the caller, so it is compared with the
  // offsets met while walking the groups before anything is read there.
  const int64_t offset = result->kind >> 4;
  // The offset must be a record of one of the cell's POI groups.
  const uint8_t* record = nullptr;
  int groups = 0;
  tmq_dal_get_group_count(cell.data, &groups);
  for (int g = 0; g < groups && record == nullptr; ++g) {
    if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != kTmqPoiMapGroupType) continue;
    for (const uint8_t* r = tmq_dal_next_record(&cell); r != nullptr; r = tmq_dal_next_record(&cell))
      if (r - cell.data == offset) {
        record = r;
        break;
      }
  }
  int rc = -1;
  const ByteSpan block(cell.data, cell.size > 0 ? static_cast<size_t>(cell.size) : 0);
  if (record != nullptr && block.has(offset, kTmqPoiMapRecName)) {
    const int16_t bytes = block.i16(offset + kTmqPoiMapRecNameBytes);
    if (bytes > 0 && block.has(offset + kTmqPoiMapRecName, bytes) && (out == nullptr || bytes <= room)) {
      if (out != nullptr) std::memcpy(out, block.data + offset + kTmqPoiMapRecName, static_cast<size_t>(bytes));
      *size = bytes;
      rc = 0;
    }
  }
  // Only after the copy, because block points into the cell's data.
  tmq_dal_release_cell(&cell);
  return rc;
}

// Needs results sorted by rising score. In {5, 9, 9, 12} a 9 gives place 2, the first middle
// looked at, and a 10 gives place 3. An empty list gives 0.
int32_t tmq_poi_FindResultPlace(int32_t value, const TmqPoiResult* results, int32_t count) {
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (results[mid].score == value) return mid;
    if (results[mid].score < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  // After every score not greater.
  while (lo < count && results[lo].score <= value) ++lo;
  return lo;
}

int tmq_poi_ListClassesInPolygon(int32_t point_count, const TmqMapPoint* points, int32_t* count, int32_t* codes) {
  if (count == nullptr || codes == nullptr) return kTmqPoiBadArgument;
  Area a;
  if (!polygon_area(point_count, points, &a)) {
    *count = 0;
    return kTmqPoiAreaNoCells;
  }
  return list_classes(a, false, count, codes);
}

int tmq_poi_ListClassesNearPoint(int32_t x, int32_t y, int32_t radius, int32_t* count, int32_t* codes) {
  if (count == nullptr || codes == nullptr) return kTmqPoiBadArgument;
  Area a;
  // The helper has already set *count to 0 when it returns an error.
  if (const int rc = point_search_area(x, y, radius, count, &a); rc != 0) return rc;
  return list_classes(a, true, count, codes);
}

int tmq_poi_FindInPolygon(int32_t point_count, const TmqMapPoint* points, int32_t class_count, const int32_t* classes,
                          const char16_t* text, int text_kind, int32_t* count, TmqPoiResult* out) {
  if (count == nullptr || out == nullptr) return kTmqPoiBadArgument;
  Area a;
  if (!polygon_area(point_count, points, &a)) {
    *count = 0;
    return kTmqPoiAreaNoCells;
  }
  return find_pois(a, false, class_count, classes, text, text_kind, count, out);
}

int tmq_poi_FindInPolygonAll(int32_t point_count, const TmqMapPoint* points, const char16_t* text, int text_kind,
                             int32_t* count, TmqPoiResult* out) {
  // The count of 0 and the null list switch the class filter off.
  return tmq_poi_FindInPolygon(point_count, points, 0, nullptr, text, text_kind, count, out);
}

int tmq_poi_FindNearPoint(int32_t x, int32_t y, int32_t radius, int32_t class_count, const int32_t* classes,
                          const char16_t* text, int text_kind, int nearest_first, int32_t* count, TmqPoiResult* out) {
  if (count == nullptr || out == nullptr) return kTmqPoiBadArgument;
  Area a;
  if (const int rc = point_search_area(x, y, radius, count, &a); rc != 0) return rc;
  return find_pois(a, nearest_first != 0, class_count, classes, text, text_kind, count, out);
}

int tmq_poi_FindNearPointAll(int32_t x, int32_t y, int32_t radius, const char16_t* text, int text_kind,
                             int nearest_first, int32_t* count, TmqPoiResult* out) {
  return tmq_poi_FindNearPoint(x, y, radius, 0, nullptr, text, text_kind, nearest_first, count, out);
}
