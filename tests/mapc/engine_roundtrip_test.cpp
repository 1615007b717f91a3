// The compiler and the data engine agree on real data: the synthetic town and
// the Monaco and Sha Tin extracts are compiled with the compiler's library, the
// folder is opened by the data engine, and every display cell is walked
// through the engine's own listing, fetch, group selection and record
// iteration. Every road of the model comes back under its name (and road
// number) with every shape point within the cell's map-unit rounding; every
// area, line and POI of the model comes back in its class; nothing comes back
// that the model does not hold; and every fetched cell is given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/map_grid.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

// Record sizes the drawing readers report to the engine for the display
// layers: areas and lines carry a count word, a box and their points (8 more
// bytes when the count word has band bits), POIs a 12-byte head and their name
// bytes, roads 24 bytes.
int32_t display_record_size(int32_t layer, int32_t group_kind, const uint8_t* record) {
  if (record == nullptr) return 0;
  if (layer == 0 && (group_kind == 1 || group_kind == 2)) {
    const uint32_t w0 = rd_u32(record);
    return static_cast<int32_t>(((w0 & 0xFFFF) + 3) * 4 + ((w0 & 0x3F0000) ? 8 : 0));
  }
  if (layer == 1 && group_kind == 3) return 8;
  if (layer == 1 && group_kind == 4) return rd_i16(record + 8) + 12;
  if (layer == 2 && group_kind == 5) return 24;
  if (layer == 3 && group_kind == 11) return 40;
  return 0;
}

struct Pt {
  int32_t x, y;
  int32_t tol;  // rounding of the cell the point was decoded in
};

// Half the widest gap between two neighbouring decodable values of a cell,
// plus one: the steps are truncated, so the last one before the far edge is
// the widest.
int32_t rounding_of(const TmqDalCell& c) {
  int32_t x, y;
  tmq_dal_decode_point(&c, 0xFFFE, 0xFFFE, &x, &y);
  const int64_t gap = std::max<int64_t>({(c.x_step >> c.shift) + 1, (c.y_step >> c.shift) + 1,
                                         static_cast<int64_t>(c.x1) - x, static_cast<int64_t>(c.y1) - y});
  return static_cast<int32_t>(gap / 2 + 1);
}

// A NUL-terminated UTF-16 text inside [p, end); false when it runs off the end.
bool text_in(const uint8_t* p, const uint8_t* end, std::u16string& out) {
  out.clear();
  for (; p + 2 <= end; p += 2) {
    const char16_t c = static_cast<char16_t>(rd_u16(p));
    if (c == 0) return true;
    out.push_back(c);
  }
  return false;
}

struct RoadBack {
  int cls;
  int level;
  uint32_t flags;
  std::u16string name, attr;
  std::vector<Pt> pts;
};
struct ShapeBack {
  int cls;
  int kind;
  std::vector<Pt> pts;
};
struct PoiBack {
  int group_cls, cls;
  Pt pos;
  std::u16string name;
};

struct Walk {
  std::vector<RoadBack> roads;
  std::vector<ShapeBack> shapes;
  std::vector<PoiBack> pois;
  int fetched = 0, released = 0, empty = 0;
  std::set<int> road_levels;
};

// Points of one key (a name or a class) in 64-unit buckets, so a model point
// finds its decoded neighbours without scanning the whole layer.
class PointIndex {
 public:
  void add(int key, const Pt& p) { buckets_[pack(key, p.x >> 6, p.y >> 6)].push_back(p); }
  bool near(int key, int32_t x, int32_t y) const {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        auto it = buckets_.find(pack(key, (x >> 6) + dx, (y >> 6) + dy));
        if (it == buckets_.end()) continue;
        for (const Pt& q : it->second)
          if (std::llabs(static_cast<int64_t>(q.x) - x) <= q.tol && std::llabs(static_cast<int64_t>(q.y) - y) <= q.tol)
            return true;
      }
    return false;
  }

 private:
  static uint64_t pack(int key, int64_t bx, int64_t by) {
    return (static_cast<uint64_t>(key) << 47) ^ ((static_cast<uint64_t>(bx) & 0xFFFFFF) << 23) ^
           (static_cast<uint64_t>(by) & 0x7FFFFF);
  }
  std::unordered_map<uint64_t, std::vector<Pt>> buckets_;
};

// A work area over its own block, opened on a data folder.
struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  TmqDalWork* work = nullptr;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 +
                         (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
    work = tmq_dal_current();
    if (work != nullptr) work->record_size[0] = display_record_size;
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

struct Box {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  void add(const mapc::MapPoint& p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
};

Box model_box(const mapc::MapModel& m) {
  Box b;
  for (const auto& r : m.roads)
    for (const auto& p : r.points) b.add(p);
  for (const auto& a : m.areas)
    for (const auto& p : a.ring) b.add(p);
  for (const auto& l : m.lines)
    for (const auto& p : l.points) b.add(p);
  for (const auto& p : m.pois) b.add(p.pos);
  return b;
}

// Decodes the records of one fetched cell into the walk.
void read_cell(TmqDalCell& c, int kind, Walk& w) {
  const int32_t tol = rounding_of(c);
  const uint8_t* end = c.data + c.size;
  auto point = [&](const uint8_t* p) {
    Pt q{0, 0, tol};
    tmq_dal_decode_point(&c, rd_u16(p), rd_u16(p + 2), &q.x, &q.y);
    return q;
  };
  for (int g = 0; g < c.group_count; ++g) {
    ASSERT_EQ(tmq_dal_select_group(g, &c), 0);
    int n = 0;
    for (const uint8_t* r = tmq_dal_next_record(&c); r != nullptr; r = tmq_dal_next_record(&c), ++n) {
      if (kind == 2) {
        ASSERT_EQ(c.group.type, 5);
        ASSERT_LE(r + 24, end);
        RoadBack rb{c.group.word, c.level, rd_u32(r + 12), {}, {}, {}};
        const int count = rd_i16(r + 2);
        const int32_t first = rd_i32(r + 16);
        ASSERT_GE(count, 2);
        ASSERT_GE(first, 0);
        ASSERT_NE(c.points, nullptr);
        ASSERT_LE(c.points + 4 * (static_cast<int64_t>(first) + count), end);
        for (int k = 0; k < count; ++k) rb.pts.push_back(point(c.points + 4 * (static_cast<int64_t>(first) + k)));
        const uint16_t name_at = rd_u16(r + 20), attr_at = rd_u16(r + 22);
        if (name_at != 0xFFFF) {
          ASSERT_NE(c.text, nullptr);
          ASSERT_TRUE(text_in(c.text + name_at, end, rb.name));
        }
        if (attr_at != 0xFFFF) {
          ASSERT_NE(c.text, nullptr);
          ASSERT_TRUE(text_in(c.text + attr_at, end, rb.attr));
        }
        // The name length byte carries the name's bytes.
        EXPECT_EQ(rb.flags >> 24, std::min<size_t>(rb.name.size() * 2, 254));
        w.roads.push_back(std::move(rb));
      } else if (kind == 0) {
        ASSERT_TRUE(c.group.type == 1 || c.group.type == 2) << c.group.type;
        ASSERT_LE(r + 12, end);
        const uint32_t count = rd_u32(r) & 0xFFFF;
        ASSERT_LE(r + 12 + 4 * static_cast<int64_t>(count), end);
        ShapeBack s{c.group.word, c.group.type, {}};
        for (uint32_t k = 0; k < count; ++k) s.pts.push_back(point(r + 12 + 4 * k));
        w.shapes.push_back(std::move(s));
      } else {
        ASSERT_EQ(c.group.type, 4);
        ASSERT_LE(r + 12, end);
        const int nb = rd_i16(r + 8);
        ASSERT_EQ(r[10], 0);  // the name is stored in the record
        ASSERT_LE(r + 12 + nb, end);
        PoiBack p{c.group.word, rd_i32(r), point(r + 4), {}};
        ASSERT_TRUE(text_in(r + 12, r + 12 + nb, p.name));
        w.pois.push_back(std::move(p));
      }
    }
    EXPECT_EQ(n, c.group.count) << "cell " << c.cell_id << " group " << g;
  }
}

// The level-2 grid cells over the box.
std::vector<int32_t> level2_cells(const Box& box) {
  std::vector<int32_t> ids(1 << 14);
  int count = static_cast<int>(ids.size());
  EXPECT_GT(tmq_dal_list_cells(0, 2, box.x0, box.y0, box.x1, box.y1, &count, ids.data(), 1), 0);
  EXPECT_LT(count, static_cast<int>(ids.size()));
  ids.resize(static_cast<size_t>(std::max(count, 0)));
  return ids;
}

// The cells that carry the road detail over the box, as the engine's cell-data
// test tells: a level-2 cell, or those of the level-1 cells inside it that
// reach into the box (a cell right or above the box by less than the
// listing's 3-unit margin does not count).
std::vector<int32_t> road_detail_cells(const Box& box) {
  std::vector<int32_t> out;
  for (int32_t id : level2_cells(box)) {
    int flag = -1;
    EXPECT_EQ(tmq_dal_cell_has_data(id, &flag), 0) << id;
    if (flag == 1) {
      out.push_back(id);
      continue;
    }
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1);
    const int32_t w = (x1 - x0) / 4, h = (y1 - y0) / 4;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const int64_t cx0 = x0 + static_cast<int64_t>(c) * w, cy0 = y0 + static_cast<int64_t>(r) * h;
        if (cx0 + w <= box.x0 || cy0 + h <= box.y0 || cx0 > static_cast<int64_t>(box.x1) - 3 ||
            cy0 > static_cast<int64_t>(box.y1) - 3)
          continue;
        out.push_back(tmq_dal_cell_id_at(1, static_cast<int32_t>(cx0 + w / 2), static_cast<int32_t>(cy0 + h / 2), nullptr));
      }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The cells the engine's listing names for a kind over the box at level 2.
std::vector<int32_t> listed_cells(const Box& box, int kind) {
  std::vector<int32_t> ids(1 << 16);
  int count = static_cast<int>(ids.size());
  EXPECT_GE(tmq_dal_list_cells(kind, 2, box.x0, box.y0, box.x1, box.y1, &count, ids.data(), 1), 0);
  EXPECT_LT(count, static_cast<int>(ids.size()));
  ids.resize(static_cast<size_t>(std::max(count, 0)));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Fetches and reads every one of the cells.
void walk_cells(const std::vector<int32_t>& ids, int kind, Walk& w) {
  ASSERT_FALSE(ids.empty());
  for (int32_t id : ids) {
    TmqDalCell c;
    const int rc = tmq_dal_get_cell(id, kind, &c);
    if (rc == kTmqDalNoData || rc == kTmqDalNotFound) {
      ++w.empty;
      continue;
    }
    ASSERT_EQ(rc, 0) << "cell " << id << " kind " << kind;
    ++w.fetched;
    // The block is the asked cell's own, not a parent's standing in for it.
    EXPECT_EQ(c.cell_id, id);
    if (kind == 2) w.road_levels.insert(c.level);
    read_cell(c, kind, w);
    if (tmq_dal_release_cell(&c) == 0) ++w.released;
    if (::testing::Test::HasFatalFailure()) return;
  }
}

std::u16string capped(const std::u16string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Compiles the model, opens the folder with the engine and checks that the
// model comes back whole.
void round_trip(const mapc::MapModel& model, const std::string& tag, size_t max_road_records = 0, bool network = false,
                const std::set<std::pair<int64_t, int64_t>>& dense_cells = {}) {
  const std::string dir = (fs::temp_directory_path() / ("mapc_roundtrip_" + tag + "_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.version = model.version;
  if (max_road_records > 0) opt.limits.max_road_records = max_road_records;
  opt.limits.dense_cells = dense_cells;
  opt.road_network = network;
  mapc::CompileStats stats;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.build.names_dropped, 0u);

  Walk w;
  {
    Engine e(dir);
    ASSERT_NE(e.work, nullptr);
    const Box box = model_box(model);
    const std::vector<int32_t> road_cells = road_detail_cells(box);
    walk_cells(road_cells, 2, w);
    if (::testing::Test::HasFatalFailure()) return;
    // The listing of display roads names the same cells, dense or not.
    EXPECT_EQ(listed_cells(box, 2), road_cells);
    for (int kind : {0, 1}) {
      walk_cells(listed_cells(box, kind), kind, w);
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Every fetched cell was given back: no block is still held.
    EXPECT_EQ(w.released, w.fetched);
    // Dense cells are read from their finer cells.
    if (stats.build.dense_cells > 0) {
      EXPECT_TRUE(w.road_levels.count(1));
    }
    for (int i = 0; i < e.work->cache.count; ++i) EXPECT_LE(e.work->cache.entries[i].ref_count, 0) << i;
  }
  fs::remove_all(dir);

  // ---- roads (layer 2) ----
  // Names are interned; the index keys decoded points by name.
  std::unordered_map<std::u16string, int> names;
  auto name_id = [&](const std::u16string& s) { return names.emplace(s, static_cast<int>(names.size())).first->second; };
  PointIndex road_points;
  for (const RoadBack& r : w.roads)
    for (const Pt& p : r.pts) road_points.add(name_id(r.name), p);
  size_t roads_back = 0;
  for (const mapc::Road& road : model.roads) {
    const int id = name_id(capped(road.name, 127));
    size_t missing = 0;
    for (const auto& p : road.points) missing += road_points.near(id, p.x, p.y) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "road " << road.source_id << " \"" << mapc::utf16_to_utf8(road.name) << "\": " << missing
                           << " of " << road.points.size() << " points not found";
    roads_back += missing == 0 ? 1 : 0;
  }
  EXPECT_EQ(roads_back, model.roads.size());
  // The records carry the model's roads and nothing else: the same named roads
  // with the same class, form, one-way code and road number, with the road
  // network (where the records are its links) and without.
  const uint32_t mask = 0xFFFFFF;
  using RoadKey = std::tuple<std::u16string, int, uint32_t, std::u16string>;
  std::map<RoadKey, size_t> model_keys, back_keys;
  for (const mapc::Road& r : model.roads)
    model_keys[{capped(r.name, 127), r.display_class, mapc::road_flags(r) & mask,
                mapc::road_attr_text(r)}]++;
  for (const RoadBack& r : w.roads) back_keys[{r.name, r.cls, r.flags & mask, r.attr}]++;
  std::set<RoadKey> only_model, only_back;
  for (const auto& [k, n] : model_keys)
    if (!back_keys.count(k)) only_model.insert(k);
  for (const auto& [k, n] : back_keys)
    if (!model_keys.count(k)) only_back.insert(k);
  EXPECT_TRUE(only_model.empty()) << only_model.size() << " road kinds of the model did not come back, e.g. \""
                                  << (only_model.empty() ? "" : mapc::utf16_to_utf8(std::get<0>(*only_model.begin())))
                                  << "\"";
  EXPECT_TRUE(only_back.empty()) << only_back.size() << " road kinds came back that the model does not hold, e.g. \""
                                 << (only_back.empty() ? "" : mapc::utf16_to_utf8(std::get<0>(*only_back.begin())))
                                 << "\"";
  EXPECT_GE(w.roads.size(), model.roads.size());

  // ---- areas and lines (layer 0) ----
  // Every area and line of the model comes back in its class: each of its
  // points within the rounding (pieces of at most 2002 points keep every
  // point; a ring of at most 1000 points can never be cut into a larger one),
  // and at least one point of any larger ring.
  PointIndex shape_points;
  auto shape_key = [](int cls, int kind) { return cls * 4 + kind; };
  std::map<std::pair<int, int>, size_t> model_shapes, back_classes;
  for (const ShapeBack& s : w.shapes) {
    back_classes[{s.kind, s.cls}]++;
    for (const Pt& p : s.pts) shape_points.add(shape_key(s.cls, s.kind), p);
  }
  std::map<std::pair<int, int>, size_t> found_shapes;
  auto check_shape = [&](const std::vector<mapc::MapPoint>& pts, int cls, int kind, int64_t source) {
    size_t hits = 0;
    for (const auto& p : pts) hits += shape_points.near(shape_key(cls, kind), p.x, p.y) ? 1 : 0;
    const bool whole = hits == pts.size();
    if (pts.size() <= 1000) {
      EXPECT_TRUE(whole) << (kind == 1 ? "area " : "line ") << source << " class " << cls << ": " << hits << " of "
                         << pts.size() << " points";
    } else {
      EXPECT_GT(hits, 0u) << "area " << source;
    }
    model_shapes[{kind, cls}]++;
    if (pts.size() <= 1000 ? whole : hits > 0) found_shapes[{kind, cls}]++;
  };
  for (const mapc::Area& a : model.areas)
    if (a.ring.size() >= 3) check_shape(a.ring, a.display_class, 1, a.source_id);
  for (const mapc::Line& l : model.lines)
    if (l.points.size() >= 2) check_shape(l.points, l.display_class, 2, l.source_id);
  // Per kind and class: as many areas and lines came back as the model holds,
  // and no class came back that the model lacks.
  EXPECT_EQ(found_shapes, model_shapes);
  for (const auto& [k, n] : back_classes) EXPECT_TRUE(model_shapes.count(k)) << "kind " << k.first << " class " << k.second;

  // ---- POIs (layer 1) ----
  // One record each, in the group of its class, under its name and at its place.
  EXPECT_EQ(w.pois.size(), model.pois.size());
  std::map<std::pair<int, std::u16string>, std::vector<Pt>> back_pois;
  for (const PoiBack& p : w.pois) {
    EXPECT_EQ(p.group_cls, p.cls);
    back_pois[{p.cls, p.name}].push_back(p.pos);
  }
  size_t pois_back = 0;
  for (const mapc::Poi& p : model.pois) {
    auto it = back_pois.find({p.poi_class, capped(p.name, 126)});
    bool found = false;
    if (it != back_pois.end())
      for (auto q = it->second.begin(); q != it->second.end(); ++q)
        if (std::llabs(static_cast<int64_t>(q->x) - p.pos.x) <= q->tol && std::llabs(static_cast<int64_t>(q->y) - p.pos.y) <= q->tol) {
          it->second.erase(q);  // each record answers for one POI
          found = true;
          break;
        }
    EXPECT_TRUE(found) << "POI " << p.source_id << " \"" << mapc::utf16_to_utf8(p.name) << "\" class " << p.poi_class;
    pois_back += found ? 1 : 0;
  }
  EXPECT_EQ(pois_back, model.pois.size());
}

}  // namespace

TEST(EngineRoundTrip, SyntheticTown) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  ASSERT_GT(model.roads.size(), 20u);
  ASSERT_FALSE(model.areas.empty());
  ASSERT_FALSE(model.pois.empty());
  round_trip(model, "town");
}

TEST(EngineRoundTrip, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  ASSERT_GT(model.roads.size(), 1000u);
  round_trip(model, "monaco");
}

TEST(EngineRoundTrip, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  ASSERT_GT(model.roads.size(), 300u);
  round_trip(model, "shatin");
}

// Cells too dense for one road block keep their detail in the sixteen finer
// cells; the engine's listing names those and the model still comes back whole.
TEST(EngineRoundTrip, DenseCellsFromTheirFinerCells) {
  round_trip(mapc::make_synthetic_town(1), "town_dense", 6);
  if (HasFatalFailure() || !navi_test::shared_data_present("osm/monaco.osm.pbf")) return;
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  round_trip(model, "monaco_dense", 300);
}

// With the road network the display roads of the road cells are its links:
// the drawing still gets every road whole, dense cells or not.
TEST(EngineRoundTrip, WithTheRoadNetwork) {
  round_trip(mapc::make_synthetic_town(1), "town_net", 0, true);
  round_trip(mapc::make_synthetic_town(1), "town_net_dense", 6, true);
  if (HasFatalFailure() || !navi_test::shared_data_present("osm/monaco.osm.pbf")) return;
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  round_trip(model, "monaco_net", 0, true);
  round_trip(model, "monaco_net_dense", 300, true);
}

// The town's centre is a corner of four level-2 cells, with streets along
// their borders: with one of them dense, points on the border between the
// dense cell's level-1 cells and the plain cells beside it come back exact.
TEST(EngineRoundTrip, BorderBetweenADenseAndAPlainCell) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const mapc::SynthTownLayout layout;
  const std::pair<int64_t, int64_t> dense{mapc::cell_column(2, layout.centre_x), mapc::cell_row(2, layout.centre_y)};
  round_trip(model, "town_border_dense", 0, true, {dense});
}

// The listing of display roads decides between a level-2 cell and its level-1
// cells by the level index of the type-2 file (layer 6), not the road file's:
// over a dense cell it must name the level-1 cells, where the road detail
// lies, and not the level-2 cell, whose block keeps only the roads drawn at
// coarser levels. The cell-data test (the road file's index) gives the cells
// to compare with.
TEST(EngineRoundTrip, ListingOfDenseRoadCellsNamesTheFinerCells) {
  const std::string dir = (fs::temp_directory_path() / ("mapc_roundtrip_list_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.limits.max_road_records = 6;
  mapc::CompileStats stats;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  ASSERT_GT(stats.build.dense_cells, 0u);
  {
    Engine e(dir);
    const Box box = model_box(model);
    const std::vector<int32_t> listed = listed_cells(box, 2);
    EXPECT_EQ(listed, road_detail_cells(box));
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](int32_t id) {
      int32_t x0, y0, x1, y1;
      return tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) == 1;
    }));
  }
  fs::remove_all(dir);
}
