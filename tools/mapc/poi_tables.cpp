/*
 * Builds the two keyed tables for the model's extra POIs and answers which district holds a point.
 * The writer first drops POIs it cannot place or name, then turns each remaining one into a fixed
 * row plus two variable-length columns, asking the district lookup for its code and name. That
 * lookup reads the finished district file in its binary form, so the file has to be complete
 * before the tables are written. Results reach the caller's file map only after both tables have
 * been built, so a failure leaves the map as it was, although the counters may already have moved.
 */
#include "mapc/poi_tables.h"

#include <algorithm>
#include <cstring>

#include "mapc/byte_buf.h"
#include "mapc/district_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"
#include "mapc/table_writer.h"
#include "util/textconv.h"

namespace mapc {
namespace {

namespace df = district_file;

// Even-odd test of a point against one ring of the outline at `at`.
bool in_ring(const ByteView& v, std::size_t at, int count, const MapPoint& p) {
  // Each edge that a ray from the point towards larger x crosses flips the result. For the square
  // (0,0) (10,0) (10,10) (0,10) and the point (5,5), the edge at x = 10 flips it and the edge at x
  // = 0 does not, so the point is inside. A failed read counts as outside.
  bool inside = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    int32_t xi, yi, xj, yj;
    if (!v.i32(at + df::kPointBytes * i, xi) || !v.i32(at + df::kPointBytes * i + 4, yi) ||
        !v.i32(at + df::kPointBytes * j, xj) || !v.i32(at + df::kPointBytes * j + 4, yj))
      return false;
    // One end is strictly above and the other is not, so a vertex shared by two edges is not
    // counted twice, and horizontal edges drop out, which keeps the division below from dividing
    // by zero.
    if ((yi > p.y) != (yj > p.y)) {
      // The operands become doubles before subtracting, since the difference of two int32
      // coordinates can overflow.
      const double x = xi + (static_cast<double>(p.y) - yi) * (static_cast<double>(xj) - xi) / (static_cast<double>(yj) - yi);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// True when the outline at `at` holds the point: inside ring 0, outside its holes.
bool in_outline(const ByteView& v, std::size_t at, const MapPoint& p) {
  int16_t rings;
  if (!v.i16(at + df::kOutlineRings, rings) || rings < 1 || rings > static_cast<int16_t>(df::kMaxOutlineRings))
    return false;
  // The points of the rings lie back to back, so a ring's start is known only by adding up the
  // counts of the rings before it.
  std::size_t pts = at + df::kOutlinePoints;
  bool inside = false;
  for (int r = 0; r < rings; ++r) {
    int16_t n;
    if (!v.i16(at + df::kOutlineRingPoints + 2 * static_cast<std::size_t>(r), n) || n < 0) return false;
    // A ring of fewer than three points encloses nothing, but its points are still skipped below.
    const bool in = n >= 3 && in_ring(v, pts, n, p);
    if (r == 0) inside = in;
    else if (in) return false;
    pts += df::kPointBytes * static_cast<std::size_t>(n);
  }
  return inside;
}

// The result includes the terminating zero. Two bytes per UTF-16 unit plus one is enough room: a
// Chinese character and a Latin letter give 2 + 1 bytes and the terminator, 4 in all.
std::vector<uint8_t> gbk(const std::u16string& s) {
  std::vector<char> out(s.size() * 2 + 1);
  tmq_port_WcsToGbk(s.c_str(), out.data(), static_cast<int32_t>(out.size()));
  return std::vector<uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::strlen(out.data()) + 1));
}

// Lays out a fixed-size entry per field, then the texts in the same order. The whole entry area is
// reserved first, so text offsets are final when written. The field count is stored in one byte.
std::vector<uint8_t> user_attr(const std::vector<std::pair<int8_t, std::u16string>>& fields) {
  ByteBuf b;
  b.zeros(extra_poi::kFields + fields.size() * extra_poi::kFieldBytes);
  b.put_u8(extra_poi::kFieldCount, static_cast<uint8_t>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t d = extra_poi::kFields + i * extra_poi::kFieldBytes;
    b.put_u8(d, static_cast<uint8_t>(fields[i].first));
    // The current size is where the next text will start, counted from the start of the blob: if
    // the first text takes 5 bytes with its terminator, the second offset is 5 higher than the
    // first.
    b.put_u32(d + 4, static_cast<uint32_t>(b.size()));
    b.raw(gbk(fields[i].second));
  }
  return std::move(b.bytes());
}

}  // namespace

// Scans the boxes in file order, and the first whose outline holds the point wins. On false,
// `code` and `name` keep what the caller put in them. True with an empty name is possible, when no
// record carries the code found.
bool district_at(const std::vector<uint8_t>& file, const MapPoint& p, int32_t& code, std::u16string& name) {
  const ByteView v(file);
  uint32_t boxes, boxes_size, records;
  int16_t count, size;
  if (!v.u32(df::kBoxes, boxes) || !v.u32(df::kBoxesSize, boxes_size) || !v.u32(df::kRecords, records) ||
      !v.i16(df::kRecordCount, count) || !v.i16(df::kRecordSize, size) || size < static_cast<int16_t>(df::kRecordBytes))
    return false;
  for (std::size_t e = boxes; e + df::kBoxEntry <= static_cast<std::size_t>(boxes) + boxes_size; e += df::kBoxEntry) {
    int32_t c, x0, y0, x1, y1;
    uint32_t outline;
    if (!v.i32(e + df::kBoxCode, c) || !v.i32(e + df::kBoxMinX, x0) || !v.i32(e + df::kBoxMinY, y0) ||
        !v.i32(e + df::kBoxMaxX, x1) || !v.i32(e + df::kBoxMaxY, y1) || !v.u32(e + df::kBoxOutline, outline))
      return false;
    // The cheap box test, edges included, spares most outline walks. An outline that cannot be
    // read counts as not holding the point, and the scan goes on.
    if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1 || !in_outline(v, outline, p)) continue;
    code = c;
    name.clear();
    for (int16_t i = 0; i < count; ++i) {
      // The stride is the record size the file states, which may exceed the bytes known here;
      // smaller sizes were refused above.
      const std::size_t r = records + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
      int32_t rc;
      if (!v.i32(r + df::kCode, rc) || rc != c) continue;
      for (std::size_t u = 0; u < df::kNameUnits; ++u) {
        uint16_t ch;
        // A name that fills its field has no terminator, so the loop bound ends it instead.
        if (!v.u16(r + df::kName + 2 * u, ch) || ch == 0) break;
        name.push_back(static_cast<char16_t>(ch));
      }
      break;
    }
    return true;
  }
  return false;
}

bool write_extra_poi_tables(const MapModel& model, const std::vector<uint8_t>& district_file,
                            std::map<std::string, std::vector<uint8_t>>& files, ExtraPoiStats& stats,
                            std::string& error) {
  std::vector<const Poi*> named;
  for (const Poi& p : model.extra_pois) {
    // Tested before the name, so a POI that is both outside and unnamed counts only as outside.
    // The upper bounds are exclusive.
    if (p.pos.x < kWorldMinX || p.pos.x >= kWorldMaxX || p.pos.y < kWorldMinY || p.pos.y >= kWorldMaxY) {
      ++stats.outside;
      continue;
    }
    if (p.name.empty()) {
      ++stats.unnamed;
      continue;
    }
    named.push_back(&p);
  }
  cdt::TableSpec main;
  main.name = kExtraPoiTable;
  // The capacity is needed before the first insert, which is why the POIs are filtered into a list
  // beforehand.
  main.capacity = std::max<int32_t>(extra_poi::kMinCapacity, static_cast<int32_t>(named.size()));
  main.row_size = static_cast<int32_t>(extra_poi::kRowBytes);
  main.key_length = static_cast<int32_t>(extra_poi::kKeyBytes);
  main.compare_mode = 1;
  main.descending = true;
  main.columns = {{9, 12, "KEY(12 bytes)"}, {9, 160, "BaseAttr"}, {6, 0, "Coords"}, {6, 0, "UserAttr"}};
  cdt::TableWriter w;
  if (!w.create(main, error)) return false;
  int32_t number = 0;
  for (const Poi* p : named) {
    // Numbering starts at 1 and runs on across districts and classes, so it alone makes each key
    // unique: the third named POI gets 3 wherever it lies.
    ++number;
    int32_t district = kRootDistrictCode;
    std::u16string district_name;
    if (!district_at(district_file, p->pos, district, district_name)) {
      district = kRootDistrictCode;
      ++stats.without_district;
    }
    ByteBuf row;
    row.zeros(extra_poi::kRowBytes);
    row.put_i32(0, district);
    row.put_i32(4, p->poi_class);
    row.put_i32(8, number);
    const std::size_t a = extra_poi::kKeyBytes;
    row.put_i16(a + extra_poi::kTextKind, 1);
    row.put_i32(a + extra_poi::kCategory, p->poi_class);
    row.put_i32(a + extra_poi::kDistrict, district);
    row.put_i32(a + extra_poi::kX, p->pos.x);
    row.put_i32(a + extra_poi::kY, p->pos.y);
    // The fixed row has room for a shortened name only; the full one goes into the UserAttr column
    // below.
    const std::u16string name = cut_utf16(p->name, extra_poi::kNameUnits);
    for (std::size_t i = 0; i < name.size(); ++i) row.put_u16(a + extra_poi::kName + 2 * i, name[i]);
    row.put_i32(a + extra_poi::kValue, number);
    ByteBuf coords;
    coords.i32(p->pos.x);
    coords.i32(p->pos.y);
    std::vector<std::pair<int8_t, std::u16string>> fields = {{extra_poi::kFieldName, p->name}};
    if (!p->name_en.empty()) fields.push_back({extra_poi::kFieldEnglish, p->name_en});
    if (const FeatureClassInfo* info = extra_poi_class_info(p->poi_class))
      fields.push_back({extra_poi::kFieldCategory, utf8_to_utf16(info->label)});
    if (!district_name.empty()) fields.push_back({extra_poi::kFieldDistrict, district_name});
    // Columns count from 0: 2 is Coords and 3 is UserAttr, while the key and BaseAttr travel
    // inside the row bytes.
    if (!w.insert(row.bytes(), {{2, coords.bytes()}, {3, user_attr(fields)}}, error)) return false;
    ++stats.written;
  }
  cdt::TableSpec names;
  names.name = kExtraPoiNameTable;
  names.capacity = extra_poi::kMinCapacity;
  names.row_size = 24;
  names.key_length = 12;
  names.compare_mode = 1;
  names.columns = {{9, 12, "TelNo KEY(12)"}, {9, 12, "Tmq3rdKey"}};
  cdt::TableWriter nw;
  // This table gets its columns but no rows, and its two files are still part of the output, even
  // when no POI was named.
  if (!nw.create(names, error)) return false;
  files[kExtraPoiFileNames[0]] = w.cdx();
  files[kExtraPoiFileNames[1]] = w.cdt();
  files[kExtraPoiFileNames[2]] = nw.cdx();
  files[kExtraPoiFileNames[3]] = nw.cdt();
  return true;
}

}  // namespace mapc
