/*
 * Cuts the map model into a grid of cells, level by level, and lays each cell's content out as
 * binary blocks, one per layer. For a level, build_cells simplifies the geometry, clips it to the
 * cells it crosses and encodes it relative to the cell, gathering the pieces in a CellWork; the
 * layout functions then sort the pieces by class, group them and write header, group table and
 * records. At the finest level, cells with too much road data also pass detail down to level-1
 * cells. Pieces point into the model, so it must stay unchanged until the blocks are written. The
 * band functions turn a class's coarsest level into the scale mask stored with its group.
 */
#include "mapc/cell_builder.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <unordered_map>

#include "mapc/byte_buf.h"
#include "mapc/osm_tags.h"

namespace mapc {

namespace {

// Largest display scale served by the cells of a level.
int64_t level_max_scale(int level) {
  // The mask functions compare this with the lower bound of each scale band: a band is set when it
  // begins below the value. The default makes every band pass.
  switch (level) {
    case 0:
    case 1:
    case 2: return 50000;
    case 3: return 200000;
    case 4: return 1000000;
    case 5: return 4000000;
    case 6: return 15000000;
    default: return INT64_MAX;
  }
}

// Geometry tolerance (map units) of a level; level 2 keeps every point.
double level_tolerance(int level) {
  // The 0 of the default case makes simplify return its input unchanged, so the finer levels keep
  // full geometry.
  switch (level) {
    case 3: return 200;
    case 4: return 800;
    case 5: return 4000;
    case 6: return 16000;
    case 7: return 64000;
    default: return 0;
  }
}

// Ascending band limits, read by road_zoom_mask: band k begins at entry k - 1, and band 0 begins
// at 0.
constexpr int64_t kRoadBands[16] = {1194,    2388,    4777,    9554,    19109,   38218,
                                    76437,   152874,  305748,  611496,  1222992, 2445984,
                                    4891969, 9783939, 19567879, 39135758};

// Limits of the 32 fine bands that feature_band_attrs looks up: bit n begins at entry n - 1 and
// bit 0 at 0, which is why 31 values are enough.
constexpr int64_t kBands32[31] = {200,      500,      1194,     2388,      5000,      10000,
                                  20000,    30000,    40000,    50000,     80000,     100000,
                                  152874,   200000,   305748,   611496,    800000,    1222992,
                                  2445984,  3000000,  5000000,  8000000,   10000000,  20000000,
                                  40000000, 80000000, 100000000, 200000000, 313086067, 626172135,
                                  1000000000};

// Entry k holds the fine bands that bit k of a 16-bit mask stands for. The entries do not overlap
// and together fill all 32 bits. Each has at least one bit set, which the bit search in
// feature_band_attrs needs in order to end.
constexpr uint32_t kWiden[16] = {0x00000007, 0x00000008, 0x00000010, 0x00000020,
                                 0x00000040, 0x00000380, 0x00000C00, 0x00003000,
                                 0x0000C000, 0x00030000, 0x00040000, 0x00180000,
                                 0x00600000, 0x00800000, 0x01000000, 0xFE000000};

struct RunPoint {
  int64_t x, y;
};

// Clips a polyline to a closed rectangle; returns the runs inside it.
std::vector<std::vector<MapPoint>> clip_polyline(const std::vector<MapPoint>& pts,
                                                 const CellRect& r) {
  // Each segment is cut on its own by the Liang-Barsky method, and the visible parts are joined
  // while they touch. A line that leaves the rectangle and comes back gives several runs.
  std::vector<std::vector<MapPoint>> runs;
  std::vector<MapPoint> cur;
  auto flush = [&]() {
    if (cur.size() >= 2) runs.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double px = pts[i].x, py = pts[i].y;
    const double dx = static_cast<double>(pts[i + 1].x) - px;
    const double dy = static_cast<double>(pts[i + 1].y) - py;
    // t0 and t1 bound the visible part of the segment as fractions of its length. For x from -50
    // to 150 in a rectangle from 0 to 100, the left edge raises t0 to 0.25 and the right edge
    // lowers t1 to 0.75, which gives x = 0 and x = 100.
    double t0 = 0.0, t1 = 1.0;
    bool visible = true;
    auto edge = [&](double p, double q) {
      // A segment parallel to the edge has no crossing, so it is either wholly on the inner side
      // (q >= 0) or not visible. Returning here also avoids a division by zero.
      if (p == 0.0) {
        if (q < 0.0) visible = false;
        return;
      }
      double t = q / p;
      // A negative p means the segment enters across this edge and can only raise t0; a positive p
      // means it leaves and can only lower t1. Once the two would pass each other, nothing is
      // visible.
      if (p < 0.0) {
        if (t > t1) visible = false;
        else if (t > t0) t0 = t;
      } else {
        if (t < t0) visible = false;
        else if (t < t1) t1 = t;
      }
    };
    edge(-dx, px - r.x0);
    if (visible) edge(dx, r.x1 - px);
    if (visible) edge(-dy, py - r.y0);
    if (visible) edge(dy, r.y1 - py);
    if (!visible) {
      flush();
      continue;
    }
    auto at = [&](double t, const MapPoint& exact) {
      // Uncut ends are returned as they are, without rounding, so the end of one segment equals
      // the start of the next and the comparison with cur.back() below can join them.
      if (t == 0.0) return pts[i];
      if (t == 1.0) return exact;
      MapPoint m;
      m.x = static_cast<int32_t>(std::llround(px + t * dx));
      m.y = static_cast<int32_t>(std::llround(py + t * dy));
      // The clamp holds the rounded point inside the closed rectangle, whatever the floating-point
      // error.
      m.x = std::clamp(m.x, r.x0, r.x1);
      m.y = std::clamp(m.y, r.y0, r.y1);
      return m;
    };
    MapPoint a = at(t0, pts[i + 1]);
    MapPoint b = at(t1, pts[i + 1]);
    // A repeated point, or a segment that only touches the rectangle, adds nothing. The run is
    // left open, so the segment after a repeated point still joins it.
    if (a == b) {
      continue;
    }
    if (!cur.empty() && cur.back() == a) {
      cur.push_back(b);
    } else {
      flush();
      cur.push_back(a);
      cur.push_back(b);
    }
    // The line left the rectangle within this segment, so the run ends here even if the line comes
    // back at the same point.
    if (t1 < 1.0) flush();
  }
  flush();
  return runs;
}


// Distance to the segment, not to the endless line through it: clamping t makes points beyond an
// end measure to that end. If a equals b, t is 0 and the result is the distance to a.
double seg_dist(const MapPoint& p, const MapPoint& a, const MapPoint& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - static_cast<double>(a.x)) * dx + (p.y - static_cast<double>(a.y)) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// What is needed to turn map points into coordinates relative to one cell. The steps depend on the
// level alone, so callers compute them once per level.
struct CellCtx {
  int level;
  CellRect rect;
  LevelSteps steps;
  EncodedPoint enc(const MapPoint& p) const {
    return {encode_coord(p.x, rect.x0, rect.x1, steps.x_step, steps.shift),
            encode_coord(p.y, rect.y0, rect.y1, steps.y_step, steps.shift)};
  }
};

// Different map points can encode to the same value, and such neighbours are merged. The result
// may therefore be shorter than the input, down to a single point, so callers check its size again
// before making a record.
std::vector<EncodedPoint> encode_run(const CellCtx& c, const std::vector<MapPoint>& pts) {
  std::vector<EncodedPoint> out;
  out.reserve(pts.size());
  for (const auto& p : pts) {
    EncodedPoint e = c.enc(p);
    if (out.empty() || !(out.back() == e)) out.push_back(e);
  }
  return out;
}

// Fills in the order least u, least v, greatest u, greatest v. The box starts inside out so that
// the first point sets all four values.
void box_of(const std::vector<EncodedPoint>& pts, uint16_t box[4]) {
  box[0] = box[1] = 0xFFFF;
  box[2] = box[3] = 0;
  for (const auto& p : pts) {
    box[0] = std::min(box[0], p.u);
    box[1] = std::min(box[1], p.v);
    box[2] = std::max(box[2], p.u);
    box[3] = std::max(box[3], p.v);
  }
}

// Pending content of one cell, gathered before the blocks are laid out.
struct ShapePiece {
  // A height of 0 means that no trailer is written; pieces of lines leave it at 0.
  int cls;
  std::vector<EncodedPoint> pts;
  int16_t height = 0;  // a building area's metres: written behind its points
};
struct PoiPiece {
  // Borrowed from the model; the name and class are read when the block is laid out.
  const Poi* poi;
  EncodedPoint at;
};
struct CellWork {
  std::vector<RoadPiece> roads;
  std::vector<ShapePiece> areas, lines;
  std::vector<PoiPiece> pois;
  std::vector<const Place*> places;
};

// One run of records of the same class in a block. For roads and places, first begins as a record
// index and becomes a byte offset in the block before put_group writes it; for shapes and POIs it
// is set directly to the byte offset.
struct Group {
  int cls;
  int16_t kind;
  uint16_t attrs;
  uint32_t count;
  uint32_t first;
};

// Header and group table of a block; records follow. `ext` bytes are kept
// free for an extended header in front of the group table.
void write_header(ByteBuf& b, const CellKey& key, const CellRect& r, int layer, std::size_t group_count,
                  std::size_t ext = 0, bool extended = false) {
  // Offsets and the item count are written as 0 and patched by the layout functions once known:
  // items at byte 28, points at 32, text at 36, item count at 42. The extended flag is at 45. The
  // fixed fields come to 52 bytes, and put_group counts from kBlockHeaderSize, so a change here
  // must be matched there and in those patches.
  b.u32(static_cast<uint32_t>(cell_id(key.level, key.col, key.row)));
  b.i32(r.x0);
  b.i32(r.y0);
  b.i32(r.x1);
  b.i32(r.y1);
  b.zeros(8);
  b.u32(0);  // items
  b.u32(0);  // points
  b.u32(0);  // text
  b.i16(static_cast<int16_t>(group_count));
  b.i16(0);  // item count
  b.u8(static_cast<uint8_t>(layer));
  b.u8(extended ? 1 : 0);
  b.i16(static_cast<int16_t>(kBlockHeaderSize + ext));
  b.zeros(4);
  b.zeros(ext);
  b.zeros(group_count * kGroupEntrySize);
}

void put_group(ByteBuf& b, std::size_t index, const Group& g, std::size_t ext = 0) {
  // Overwrites an entry that write_header reserved as zeros, so ext must be the value given to
  // write_header, or the entry lands in the wrong place. The class is stored twice, at 0 and 12.
  const std::size_t at = kBlockHeaderSize + ext + index * kGroupEntrySize;
  b.put_i32(at, g.cls);
  b.put_i16(at + 4, g.kind);
  b.put_u16(at + 6, g.attrs);
  b.put_u32(at + 8, g.count);
  b.put_i32(at + 12, g.cls);
  b.put_u32(at + 16, g.first);
}

int max_level_of_area(int cls) {
  const FeatureClassInfo* i = area_class_info(cls);
  // A class without an entry counts as reaching the finest level only, so build_cells leaves it
  // out of the coarser ones. Lines and places follow the same rule.
  return i ? i->max_level : kFinestLevel;
}
int max_level_of_line(int cls) {
  const FeatureClassInfo* i = line_class_info(cls);
  return i ? i->max_level : kFinestLevel;
}
int max_level_of_place(int cls) {
  const FeatureClassInfo* i = place_class_info(cls);
  return i ? i->max_level : kFinestLevel;
}

// Text pool of one block with de-duplicated UTF-16 texts; offsets in bytes.
class TextPool {
 public:
  // Byte offset of the text, or -1 when the pool has no room left below 0xFFFF.
  int32_t add(const std::u16string& s) {
    // The lookup comes before the room check, so a text already stored is found even when the pool
    // is full.
    auto it = index_.find(s);
    if (it != index_.end()) return it->second;
    const std::size_t need = (s.size() + 1) * 2;
    // Keeps every offset below 0xFFFF, which road records use for "no text". A failed add changes
    // nothing, so a shorter text may still fit later. Five units need 12 bytes, terminator
    // included.
    if (buf_.size() + need >= 0xFFFF) return -1;
    const int32_t at = static_cast<int32_t>(buf_.size());
    buf_.utf16z(s);
    index_.emplace(s, at);
    return at;
  }
  const std::vector<uint8_t>& bytes() const { return buf_.bytes(); }

 private:
  ByteBuf buf_;
  std::unordered_map<std::u16string, int32_t> index_;
};

std::u16string cap_text(const std::u16string& s, std::size_t max_units) { return cut_utf16(s, max_units); }

}  // namespace

std::vector<MapPoint> clip_ring(const std::vector<MapPoint>& ring, const CellRect& r) {
  // A ring wholly inside (most areas lie in one cell) passes every edge as
  // it is.
  if (std::all_of(ring.begin(), ring.end(),
                  [&](const MapPoint& p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }))
    return ring;
  // Sutherland-Hodgman clipping: the ring is cut by one edge after another, each pass working on
  // the result of the one before. The result is a single ring even where the area falls into
  // several parts, which are then joined along the cell's edge. It is empty when nothing lies
  // inside.
  std::vector<MapPoint> poly = ring;
  for (int e = 0; e < 4 && !poly.empty(); ++e) {
    auto inside = [&](const MapPoint& p) {
      switch (e) {
        case 0: return p.x >= r.x0;
        case 1: return p.x <= r.x1;
        case 2: return p.y >= r.y0;
        default: return p.y <= r.y1;
      }
    };
    auto cross = [&](const MapPoint& a, const MapPoint& b) {
      MapPoint m;
      double t;
      // Called only for two points on opposite sides of the edge, so the divisor is not zero. The
      // coordinate on the edge is set exactly rather than computed. Between (50, 0) and (150, 40)
      // with the edge at x = 100, t is 0.5 and the result (100, 20).
      if (e < 2) {
        const double xe = e == 0 ? r.x0 : r.x1;
        t = (xe - a.x) / (static_cast<double>(b.x) - a.x);
        m.x = static_cast<int32_t>(xe);
        m.y = static_cast<int32_t>(round_half_away(a.y + t * (static_cast<double>(b.y) - a.y)));
      } else {
        const double ye = e == 2 ? r.y0 : r.y1;
        t = (ye - a.y) / (static_cast<double>(b.y) - a.y);
        m.y = static_cast<int32_t>(ye);
        m.x = static_cast<int32_t>(round_half_away(a.x + t * (static_cast<double>(b.x) - a.x)));
      }
      return m;
    };
    std::vector<MapPoint> out;
    out.reserve(poly.size() + 4);
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const MapPoint& cur = poly[i];
      // The modulo makes the last point the predecessor of the first, so the ring is treated as
      // closed whether or not it repeats its first point.
      const MapPoint& prev = poly[(i + poly.size() - 1) % poly.size()];
      bool ci = inside(cur), pi = inside(prev);
      if (ci) {
        if (!pi) out.push_back(cross(prev, cur));
        out.push_back(cur);
      } else if (pi) {
        out.push_back(cross(prev, cur));
      }
    }
    poly.swap(out);
  }
  return poly;
}

bool layout_roads(const CellKey& key, const CellRect& r, std::vector<RoadPiece>& roads,
                  std::vector<uint8_t>& out, BuildStats& st, std::string& err) {
  // Grouping below needs equal classes side by side; the stable sort keeps the model's order
  // within a class, so the output does not vary between runs.
  std::stable_sort(roads.begin(), roads.end(), [](const RoadPiece& a, const RoadPiece& b) {
    return a.road->display_class < b.road->display_class;
  });
  // Record numbers and the item count are 16-bit signed fields, and the numbers start at 1, so
  // 32767 is the last that fits. On failure `out` is left untouched.
  if (roads.size() > 32767) {
    err = "cell " + std::to_string(cell_id(key.level, key.col, key.row)) + " holds " +
          std::to_string(roads.size()) + " road records (at most 32767)";
    return false;
  }
  std::vector<Group> groups;
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const int cls = roads[i].road->display_class;
    if (groups.empty() || groups.back().cls != cls) {
      // The record index is kept for now, because the byte position of the records depends on the
      // final number of groups.
      groups.push_back({cls, kGroupRoad, road_zoom_mask(road_display_max_level(cls)), 0,
                        static_cast<uint32_t>(i)});
    }
    groups.back().count++;
  }
  ByteBuf b;
  write_header(b, key, r, kLayerRoads, groups.size());
  const std::size_t items = b.size();
  // Records have a fixed size and are reserved here, then filled in place, while points and texts
  // collect in buffers of their own and are appended behind them.
  b.zeros(roads.size() * kRoadRecordSize);
  ByteBuf points;
  TextPool text;
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const RoadPiece& p = roads[i];
    const std::size_t at = items + i * kRoadRecordSize;
    uint16_t box[4];
    box_of(p.pts, box);
    const std::u16string name = cap_text(p.road->name, 127);
    uint16_t name_off = 0xFFFF, attr_off = 0xFFFF;
    uint32_t name_len = 0;
    if (!name.empty()) {
      int32_t o = text.add(name);
      if (o < 0) {
        st.names_dropped++;
      } else {
        name_off = static_cast<uint16_t>(o);
        // The length is in bytes and shares a 32-bit word with the flags, taking the top 8 bits.
        // The cap of 127 units gives at most 254, which fits.
        name_len = static_cast<uint32_t>(std::min<std::size_t>(name.size() * 2, 254));
      }
    }
    if (const std::u16string attr = road_attr_text(*p.road); !attr.empty()) {
      int32_t o = text.add(attr);
      if (o >= 0) attr_off = static_cast<uint16_t>(o);
    }
    b.put_i16(at, static_cast<int16_t>(i + 1));
    b.put_i16(at + 2, static_cast<int16_t>(p.pts.size()));
    for (int k = 0; k < 4; ++k) b.put_u16(at + 4 + 2 * k, box[k]);
    b.put_u32(at + 12, (p.flags & 0xFFFFFF) | (name_len << 24));
    // Index of the record's first point in the block's point list, not a byte offset: a point
    // takes 4 bytes, so 40 bytes written so far give index 10.
    b.put_i32(at + 16, static_cast<int32_t>(points.size() / 4));
    b.put_u16(at + 20, name_off);
    b.put_u16(at + 22, attr_off);
    for (const auto& e : p.pts) {
      points.u16(e.u);
      points.u16(e.v);
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // From record index to byte offset from the start of the block; this must happen once, before
    // the group is written.
    groups[g].first = static_cast<uint32_t>(items + groups[g].first * kRoadRecordSize);
    put_group(b, g, groups[g]);
  }
  const std::size_t pts_at = b.size();
  b.raw(points.bytes());
  b.align(4);
  const std::size_t text_at = b.size();
  b.raw(text.bytes());
  b.align(4);
  b.put_u32(28, static_cast<uint32_t>(items));
  b.put_u32(32, static_cast<uint32_t>(pts_at));
  // An offset of 0 means that the block has no texts. It cannot be mistaken for a position, since
  // the header is there.
  b.put_u32(36, text.bytes().empty() ? 0u : static_cast<uint32_t>(text_at));
  b.put_i16(42, static_cast<int16_t>(roads.size()));
  st.road_records += roads.size();
  out = std::move(b.bytes());
  return true;
}

namespace {

void layout_shapes(const CellKey& key, const CellRect& r, std::vector<ShapePiece>& areas,
                   std::vector<ShapePiece>& lines, std::vector<uint8_t>& out, BuildStats& st) {
  auto by_class = [](const ShapePiece& a, const ShapePiece& b) { return a.cls < b.cls; };
  std::stable_sort(areas.begin(), areas.end(), by_class);
  std::stable_sort(lines.begin(), lines.end(), by_class);
  std::vector<Group> groups;
  auto collect = [&](std::vector<ShapePiece>& v, int16_t kind, bool is_area) {
    for (const auto& s : v) {
      // The kind is compared as well as the class, so that an area class and a line class with the
      // same number do not merge where the two lists meet.
      if (groups.empty() || groups.back().cls != s.cls || groups.back().kind != kind) {
        int ml = is_area ? max_level_of_area(s.cls) : max_level_of_line(s.cls);
        groups.push_back({s.cls, kind, feature_band_attrs(ml), 0, 0});
      }
      groups.back().count++;
    }
  };
  collect(areas, kGroupArea, true);
  collect(lines, kGroupLine, false);
  ByteBuf b;
  write_header(b, key, r, kLayerAreas, groups.size());
  const std::size_t items = b.size();
  // Records vary in size, so a group's offset is known only when its first record is written. The
  // counters step through the groups in step with the records, which works because areas and lines
  // are emitted in the order in which they were collected.
  std::size_t gi = 0, in_group = 0;
  auto emit = [&](const std::vector<ShapePiece>& v) {
    for (const auto& s : v) {
      if (in_group == 0) groups[gi].first = static_cast<uint32_t>(b.size());
      uint16_t box[4];
      box_of(s.pts, box);
      // The flag shares the word with the point count and tells a reader that 8 more bytes follow
      // the points. Five points take 4 + 8 + 20 = 32 bytes, or 40 with a height.
      b.u32(static_cast<uint32_t>(s.pts.size()) | (s.height > 0 ? kAreaTrailerFlag : 0u));
      for (uint16_t x : box) b.u16(x);
      for (const auto& e : s.pts) {
        b.u16(e.u);
        b.u16(e.v);
      }
      if (s.height > 0) {
        b.u16(static_cast<uint16_t>(s.height));
        b.u16(0);
        b.u32(0);
      }
      if (++in_group == groups[gi].count) {
        in_group = 0;
        ++gi;
      }
    }
  };
  emit(areas);
  emit(lines);
  for (std::size_t g = 0; g < groups.size(); ++g) put_group(b, g, groups[g]);
  b.put_u32(28, static_cast<uint32_t>(items));
  const std::size_t n = areas.size() + lines.size();
  // The header field is capped at what 16 signed bits hold; the 32-bit counts in the group table
  // stay exact.
  b.put_i16(42, static_cast<int16_t>(std::min<std::size_t>(n, 32767)));
  st.area_records += areas.size();
  st.line_records += lines.size();
  out = std::move(b.bytes());
}

void layout_pois(const CellKey& key, const CellRect& r, std::vector<PoiPiece>& pois,
                 std::vector<uint8_t>& out, BuildStats& st) {
  std::stable_sort(pois.begin(), pois.end(), [](const PoiPiece& a, const PoiPiece& b) {
    return a.poi->poi_class < b.poi->poi_class;
  });
  std::vector<Group> groups;
  for (const auto& p : pois) {
    if (groups.empty() || groups.back().cls != p.poi->poi_class)
      groups.push_back({p.poi->poi_class, kGroupPoi, feature_band_attrs(kFinestLevel), 0, 0});
    groups.back().count++;
  }
  ByteBuf b;
  write_header(b, key, r, kLayerPois, groups.size());
  const std::size_t items = b.size();
  std::size_t gi = 0, in_group = 0;
  for (const auto& p : pois) {
    if (in_group == 0) groups[gi].first = static_cast<uint32_t>(b.size());
    const std::u16string name = cap_text(p.poi->name, 126);
    // Bytes of the name with its terminator, rounded up to a multiple of 4 so that the next record
    // stays aligned: 4 units need 10 bytes and take 12. The fixed part before it is 12 bytes.
    const std::size_t name_bytes = ((name.size() + 1) * 2 + 3) & ~static_cast<std::size_t>(3);
    b.i32(p.poi->poi_class);
    b.u16(p.at.u);
    b.u16(p.at.v);
    b.i16(static_cast<int16_t>(name_bytes));
    b.u8(0);  // the name is stored in the record
    b.u8(0);
    const std::size_t start = b.size();
    b.utf16z(name);
    b.zeros(name_bytes - (b.size() - start));
    if (++in_group == groups[gi].count) {
      in_group = 0;
      ++gi;
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) put_group(b, g, groups[g]);
  b.put_u32(28, static_cast<uint32_t>(items));
  b.put_i16(42, static_cast<int16_t>(std::min<std::size_t>(pois.size(), 32767)));
  st.poi_records += pois.size();
  out = std::move(b.bytes());
}

void layout_places(const CellKey& key, const CellRect& r, std::vector<const Place*>& places,
                   std::vector<uint8_t>& out, BuildStats& st) {
  std::stable_sort(places.begin(), places.end(), [](const Place* a, const Place* b) {
    return a->place_class < b->place_class;
  });
  std::vector<Group> groups;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const int cls = places[i]->place_class;
    if (groups.empty() || groups.back().cls != cls)
      groups.push_back({cls, kGroupPlace, feature_band_attrs(max_level_of_place(cls)), 0,
                        static_cast<uint32_t>(i)});
    groups.back().count++;
  }
  // At the road-network levels (the road cells and the coarse levels 4 and
  // 5) the block is also the network block: its extended header stays free
  // for the network tables.
  const bool network_level = key.level <= kFinestLevel || key.level == 4 || key.level == 5;
  // Every later position in the block shifts by this amount, so put_group below gets the same
  // value.
  const std::size_t ext = network_level ? kExtendedHeaderSize : 0;
  ByteBuf b;
  write_header(b, key, r, kLayerPlaces, groups.size(), ext);
  if (ext) b.put_u8(45, 1);  // an empty extended header: no network tables (yet)
  const std::size_t items = b.size();
  b.zeros(places.size() * kPlaceRecordSize);
  TextPool text;
  text.add(u"");  // offset 0: the empty name of a place whose name did not fit
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::size_t at = items + i * kPlaceRecordSize;
    b.put_i32(at, places[i]->place_class);
    // Places keep their full map coordinates, unlike the other layers, whose points are encoded
    // relative to the cell.
    b.put_i32(at + 4, places[i]->pos.x);
    b.put_i32(at + 8, places[i]->pos.y);
    // An unnamed place takes the same path as one whose name did not fit, ending at the empty text
    // at offset 0, but is not counted as dropped.
    int32_t o = places[i]->name.empty() ? -1 : text.add(cap_text(places[i]->name, 127));
    if (o < 0 && !places[i]->name.empty()) st.names_dropped++;
    b.put_i32(at + 16, o < 0 ? 0 : o);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groups[g].first = static_cast<uint32_t>(items + groups[g].first * kPlaceRecordSize);
    put_group(b, g, groups[g], ext);
  }
  const std::size_t text_at = b.size();
  b.raw(text.bytes());
  b.align(4);
  b.put_u32(28, static_cast<uint32_t>(items));
  b.put_u32(36, static_cast<uint32_t>(text_at));
  b.put_i16(42, static_cast<int16_t>(std::min<std::size_t>(places.size(), 32767)));
  st.place_records += places.size();
  out = std::move(b.bytes());
}

void cell_range(int level, const std::vector<MapPoint>& pts, int64_t& c0, int64_t& c1,
                int64_t& r0, int64_t& r1) {
  // Needs at least one point; with none, the starting extremes would go into the cell functions.
  // The range covers the bounding box, so it can include cells the shape does not touch, which
  // clipping then leaves empty.
  int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
  for (const auto& p : pts) {
    minx = std::min<int64_t>(minx, p.x);
    maxx = std::max<int64_t>(maxx, p.x);
    miny = std::min<int64_t>(miny, p.y);
    maxy = std::max<int64_t>(maxy, p.y);
  }
  c0 = cell_column(level, minx);
  c1 = cell_column(level, maxx);
  r0 = cell_row(level, miny);
  r1 = cell_row(level, maxy);
}

bool in_world(const MapPoint& p) {
  return p.x >= kWorldMinX && p.x <= kWorldMaxX && p.y >= kWorldMinY && p.y <= kWorldMaxY;
}

// Features with any point outside the coordinate range are left out whole.
bool all_in_world(const std::vector<MapPoint>& points) {
  for (const auto& p : points)
    if (!in_world(p)) return false;
  return true;
}

}  // namespace

uint16_t road_zoom_mask(int max_level) {
  // For level 2 the largest scale is 50000. Band 6 begins at 38218 and is set, band 7 begins at
  // 76437 and is not, so the mask is 0x7F.
  const int64_t max_scale = level_max_scale(max_level);
  uint16_t m = 0;
  for (int k = 0; k < 16; ++k) {
    const int64_t lower = k == 0 ? 0 : kRoadBands[k - 1];
    if (lower < max_scale) m |= static_cast<uint16_t>(1u << k);
  }
  return m;
}

uint32_t widen_attrs(uint16_t a) {
  uint32_t w = 0;
  // For example, 0x21 has bits 0 and 5 and widens to 0x7 | 0x380 = 0x387.
  for (int k = 0; k < 16; ++k)
    if (a & (1u << k)) w |= kWiden[k];
  return w;
}

uint16_t feature_band_attrs(int max_level) {
  const int64_t max_scale = level_max_scale(max_level);
  uint16_t m = 0;
  for (int k = 0; k < 16; ++k) {
    // The lowest fine band in the entry gives the lower bound of coarse bit k. For level 2, bit 5
    // starts at fine band 7, above 20000, and is set; bit 6 starts at fine band 10, at 50000,
    // which is not below the level's 50000. The mask is 0x3F.
    int first = 0;
    while (!(kWiden[k] & (1u << first))) ++first;
    const int64_t lower = first == 0 ? 0 : kBands32[first - 1];
    if (lower < max_scale) m |= static_cast<uint16_t>(1u << k);
  }
  return m;
}

uint32_t road_flags(const Road& r) {
  // Form in bits 0-3, one-way rule in 4-5, attribute in 8-11, road class in 12-15. A nonzero
  // attribute takes precedence over the tunnel mark. Form 3, one-way 1, attribute 2 and class 5
  // give 0x5213. The value must stay within 24 bits, since layout_roads puts the name length above
  // them.
  return (static_cast<uint32_t>(r.form) & 0xF) | ((static_cast<uint32_t>(r.oneway) & 0x3) << 4) |
         ((r.attribute != 0 ? static_cast<uint32_t>(r.attribute) & 0xF : r.tunnel ? kRoadAttrTunnel : 0u) << 8) |
         ((static_cast<uint32_t>(r.road_class) & 0xF) << 12);
}

std::vector<MapPoint> simplify(const std::vector<MapPoint>& pts, double tol, bool closed) {
  // Douglas-Peucker thinning, with an explicit stack in place of recursion. The first and last
  // points are kept, and the output holds original points in their order. Closed shapes of up to
  // four points are returned whole, so that small ones do not collapse.
  if (tol <= 0 || pts.size() <= 2) return pts;
  if (closed && pts.size() <= 4) return pts;
  std::vector<char> keep(pts.size(), 0);
  keep.front() = keep.back() = 1;
  std::size_t split = pts.size() - 1;
  if (closed) {
    // Keep the point farthest from the first one so the ring keeps its body.
    double best = -1;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      double d = std::hypot(static_cast<double>(pts[i].x) - pts[0].x,
                            static_cast<double>(pts[i].y) - pts[0].y);
      if (d > best) {
        best = d;
        split = i;
      }
    }
    keep[split] = 1;
  }
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  // The ring is thinned as two open lines, from the first point to the farthest and on to the
  // last. If the farthest point is itself the last, one span covers everything.
  if (closed && split != pts.size() - 1) {
    stack.push_back({0, split});
    stack.push_back({split, pts.size() - 1});
  } else {
    stack.push_back({0, pts.size() - 1});
  }
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    double best = -1;
    std::size_t idx = 0;
    for (std::size_t i = a + 1; i < b; ++i) {
      double d = seg_dist(pts[i], pts[a], pts[b]);
      if (d > best) {
        best = d;
        idx = i;
      }
    }
    // The farthest point stays only if it is off by more than the tolerance, and the two halves
    // are then checked in turn. At tolerance 200, the middle of (0, 0), (500, 150), (1000, 0) is
    // dropped; at a height of 250 it would stay. Neighbouring points leave best at -1 and end the
    // span.
    if (best > tol) {
      keep[idx] = 1;
      stack.push_back({a, idx});
      stack.push_back({idx, b});
    }
  }
  std::vector<MapPoint> out;
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (keep[i]) out.push_back(pts[i]);
  return out;
}

namespace {

// Bytes the texts of a cell's road pieces need (names and attribute texts,
// each once).
std::size_t road_text_bytes(const std::vector<RoadPiece>& roads) {
  // Counts as TextPool does, with repeated texts once, a terminator for each and the same cap on
  // names. Keep it in line with layout_roads, because build_cells decides from this total whether
  // a cell's texts are too much for one block.
  std::set<std::u16string> texts;
  std::size_t bytes = 0;
  for (const auto& p : roads) {
    if (!p.road->name.empty() && texts.insert(cap_text(p.road->name, 127)).second)
      bytes += (std::min<std::size_t>(p.road->name.size(), 127) + 1) * 2;
    if (const std::u16string a = road_attr_text(*p.road); !a.empty())
      if (texts.insert(a).second) bytes += (a.size() + 1) * 2;
  }
  return bytes;
}

// Clips a road into the cells of a level inside a rectangle of cells.
void add_road(const Road& road, const std::vector<MapPoint>& pts, int level, int64_t c0, int64_t c1,
              int64_t r0, int64_t r1, std::map<CellKey, CellWork>& work) {
  const LevelSteps steps = level_steps(level);
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c) {
      const CellCtx cx{level, cell_rect(level, c, r), steps};
      for (auto& run : clip_polyline(pts, cx.rect)) {
        std::vector<EncodedPoint> e = encode_run(cx, run);
        // A run that shrank to one point is skipped before work is indexed, so no empty cell is
        // created for it.
        if (e.size() < 2) continue;
        auto& cell = work[{level, c, r}];
        // A long run is split into records that share their joining point, so the drawn line has
        // no gap. With a limit of 100, 250 points would give points 0-99, 99-198 and 198-249. The
        // condition s + 1 < size prevents a last record of a single point.
        for (std::size_t s = 0; s + 1 < e.size(); s += kMaxRecordPoints - 1) {
          std::size_t end = std::min(e.size(), s + kMaxRecordPoints);
          cell.roads.push_back({&road, std::vector<EncodedPoint>(e.begin() + s, e.begin() + end), road_flags(road)});
        }
      }
    }
}

}  // namespace

bool build_cells(const MapModel& model, std::map<CellKey, CellBlocks>& out, BuildStats& st,
                 std::string& error, const Progress& progress, const BuildLimits& limits) {
  for (int level = kFinestLevel; level <= kCoarsestLevel; ++level) {
    const double tol = level_tolerance(level);
    const LevelSteps steps = level_steps(level);
    // Holds one level's pieces only and is dropped with the level, which limits how much is in
    // memory at once.
    std::map<CellKey, CellWork> work;
    auto ctx_of = [&](int64_t c, int64_t r) { return CellCtx{level, cell_rect(level, c, r), steps}; };

    for (const Road& road : model.roads) {
      if (road.points.size() < 2 || road_display_max_level(road.display_class) < level) continue;
      if (!all_in_world(road.points)) continue;
      const std::vector<MapPoint> pts = simplify(road.points, tol, false);
      int64_t c0, c1, r0, r1;
      cell_range(level, pts, c0, c1, r0, r1);
      add_road(road, pts, level, c0, c1, r0, r1, work);
    }

    for (const Area& area : model.areas) {
      if (area.ring.size() < 3 || max_level_of_area(area.display_class) < level) continue;
      if (!all_in_world(area.ring)) continue;
      const std::vector<MapPoint> ring = simplify(area.ring, tol, true);
      int64_t c0, c1, r0, r1;
      cell_range(level, ring, c0, c1, r0, r1);
      for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c) {
          const CellCtx cx = ctx_of(c, r);
          std::vector<MapPoint> clipped = clip_ring(ring, cx.rect);
          // The encoded ring is closed implicitly, so end points equal to the first are removed
          // below, both here and after each retry.
          std::vector<EncodedPoint> e = encode_run(cx, clipped);
          while (e.size() > 1 && e.front() == e.back()) e.pop_back();
          // A ring has to fit in one record, as it cannot be split like a line. The tolerance
          // doubles until it fits: from 8 the tries are 16, 32 and so on. Each try starts again
          // from the clipped ring, so errors do not add up.
          double t = std::max(tol, 8.0);
          while (e.size() > static_cast<std::size_t>(kMaxRecordPoints)) {
            t *= 2;
            e = encode_run(cx, simplify(clipped, t, true));
            while (e.size() > 1 && e.front() == e.back()) e.pop_back();
          }
          // Fewer than three distinct points have no surface; small areas disappear from the
          // coarser levels this way.
          if (e.size() < 3) continue;
          work[{level, c, r}].areas.push_back({area.display_class, std::move(e), area.height});
        }
    }

    for (const Line& line : model.lines) {
      if (line.points.size() < 2 || max_level_of_line(line.display_class) < level) continue;
      if (!all_in_world(line.points)) continue;
      const std::vector<MapPoint> pts = simplify(line.points, tol, false);
      int64_t c0, c1, r0, r1;
      cell_range(level, pts, c0, c1, r0, r1);
      for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c) {
          const CellCtx cx = ctx_of(c, r);
          for (auto& run : clip_polyline(pts, cx.rect)) {
            std::vector<EncodedPoint> e = encode_run(cx, run);
            if (e.size() < 2) continue;
            auto& cell = work[{level, c, r}];
            // Same split as in add_road: neighbouring records share a point.
            for (std::size_t s = 0; s + 1 < e.size(); s += kMaxRecordPoints - 1) {
              std::size_t end = std::min(e.size(), s + kMaxRecordPoints);
              cell.lines.push_back({line.display_class,
                                    std::vector<EncodedPoint>(e.begin() + s, e.begin() + end)});
            }
          }
        }
    }

    if (level == kFinestLevel) {
      for (const Poi& poi : model.pois) {
        if (!in_world(poi.pos)) continue;
        // A point on a border goes to one cell, chosen by the column and row functions, whereas
        // lines are clipped to closed rectangles and may touch both neighbours.
        const int64_t c = cell_column(level, poi.pos.x), r = cell_row(level, poi.pos.y);
        work[{level, c, r}].pois.push_back({&poi, ctx_of(c, r).enc(poi.pos)});
      }
    }
    for (const Place& place : model.places) {
      if (!in_world(place.pos) || max_level_of_place(place.place_class) < level) continue;
      const int64_t c = cell_column(level, place.pos.x), r = cell_row(level, place.pos.y);
      work[{level, c, r}].places.push_back(&place);
    }

    if (level == kFinestLevel) {
      // Dense cells: the detail goes to the level-1 cells inside them.
      std::map<CellKey, CellWork> fine;
      for (auto& [key, w] : work) {
        // A cell is dense if the caller lists it, or if its road records or its text bytes exceed
        // the limits. Other cells are left as they are.
        if (!limits.dense_cells.count({key.col, key.row}) && w.roads.size() <= limits.max_road_records &&
            road_text_bytes(w.roads) <= limits.max_text_bytes)
          continue;
        ++st.dense_cells;
        const CellRect pr = cell_rect(level, key.col, key.row);
        // The first level-1 cell at the corner (x0, y0); add_road below covers four columns and
        // four rows from there, 16 cells in all.
        const int64_t fc0 = cell_column(1, pr.x0), fr0 = cell_row(1, pr.y0);
        // Goes back to the model's roads, because the pieces in w are already cut and encoded for
        // the larger cell and cannot be reused in smaller ones.
        for (const Road& road : model.roads) {
          if (road.points.size() < 2) continue;
          int64_t c0, c1, r0, r1;
          cell_range(level, road.points, c0, c1, r0, r1);
          if (key.col < c0 || key.col > c1 || key.row < r0 || key.row > r1) continue;
          add_road(road, road.points, 1, fc0, fc0 + 3, fr0, fr0 + 3, fine);
        }
        // Places are added to the level-1 cells and also stay in the dense cell.
        for (const Place* place : w.places) {
          const int64_t c = cell_column(1, place->pos.x), r = cell_row(1, place->pos.y);
          fine[{1, c, r}].places.push_back(place);
        }
        // The dense cell keeps the roads that coarser levels show too; the rest now exist only in
        // its level-1 cells. Its areas, lines and POIs are not moved.
        std::vector<RoadPiece> kept;
        for (auto& p : w.roads)
          if (road_display_max_level(p.road->display_class) > kFinestLevel) kept.push_back(std::move(p));
        w.roads.swap(kept);
      }
      // Level-1 cells receive roads and places only. Their keys carry level 1, so they do not
      // collide with those of the level being built.
      for (auto& [key, w] : fine) {
        const CellRect rect = cell_rect(key.level, key.col, key.row);
        CellBlocks& blocks = out[key];
        if (!w.roads.empty() && !layout_roads(key, rect, w.roads, blocks.layers[kLayerRoads], st, error))
          return false;
        if (!w.places.empty()) layout_places(key, rect, w.places, blocks.layers[kLayerPlaces], st);
        // Frees the pieces at once, so that they and the finished blocks are not all held
        // together.
        w = CellWork{};
      }
      st.cells += fine.size();
    }
    for (auto& [key, w] : work) {
      const CellRect rect = cell_rect(key.level, key.col, key.row);
      CellBlocks& blocks = out[key];
      // A failure ends the whole build with `error` set, and `out` then holds the blocks finished
      // so far. Layers without content stay empty.
      if (!w.roads.empty() && !layout_roads(key, rect, w.roads, blocks.layers[kLayerRoads], st, error))
        return false;
      if (!w.areas.empty() || !w.lines.empty())
        layout_shapes(key, rect, w.areas, w.lines, blocks.layers[kLayerAreas], st);
      if (!w.pois.empty()) layout_pois(key, rect, w.pois, blocks.layers[kLayerPois], st);
      if (!w.places.empty()) layout_places(key, rect, w.places, blocks.layers[kLayerPlaces], st);
      w = CellWork{};  // the cell's pieces are in its blocks now
    }
    st.cells += work.size();
    if (progress)
      progress("level " + std::to_string(level) + ": " + std::to_string(work.size()) + " cells");
  }
  return true;
}

void write_block_header(ByteBuf& b, const CellKey& key, int layer, std::size_t group_count, std::size_t ext,
                        bool extended) {
  // Makes the internal header writer available outside this file, taking the rectangle from the
  // key. The caller still has to fill in the offsets, the item count and the group entries.
  write_header(b, key, cell_rect(key.level, key.col, key.row), layer, group_count, ext, extended);
}

}  // namespace mapc
