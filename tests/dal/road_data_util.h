// Helpers shared by the road-network tests: UTF-16 text bytes, the check that
// no cached block stays held, received-unit cells of "NaviDBuf", and compiled
// data sets (synthetic town, Monaco) with the road network, their box and the
// decoded shapes of their links.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/block_cache.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/road_network/link_records.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "support/road_event_fixture.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "support/drawn_map.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#endif

namespace road_data {

// UTF-16LE bytes of the text, with a 0 terminator when `terminated`.
inline std::vector<uint8_t> utf16_bytes(const std::u16string& s, bool terminated) {
  std::vector<uint8_t> out;
  for (char16_t c : s) out.push_back(static_cast<uint8_t>(c)), out.push_back(static_cast<uint8_t>(c >> 8));
  if (terminated) out.push_back(0), out.push_back(0);
  return out;
}

// No block of the engine's cache is held after a call.
inline void expect_nothing_held(const TmqDalWork* work) {
  const TmqDalBlockCache& cache = work->cache;
  for (int i = 0; i < cache.count; ++i) EXPECT_LE(cache.entries[i].ref_count, 0) << "held block " << i;
}

// Gives a hand-built cell the id and rectangle of the cell of `level` at (x, y).
inline void place_cell(road_fixture::Cell& c, int level, int32_t x, int32_t y) {
  c.id = tmq_dal_cell_id_at(level, x, y, nullptr);
  tmq_dal_cell_rect(c.id, &c.x0, &c.y0, &c.x1, &c.y1);
}

// Two level-1 cells side by side in Monaco, b east of a (neighbours not set).
inline void side_by_side(road_fixture::Cell& a, road_fixture::Cell& b) {
  place_cell(a, 1, 407700000, 83100000);
  place_cell(b, 1, a.x1 + 10, 83100000);
}

// An engine over a fresh folder whose "NaviDBuf" table serves cells stored as
// received units under (cell, layer); `cell` is a level-2 cell in Monaco.
struct DbufStore {
  std::string dir;
  engine_test::Engine e;
  int32_t cell = 0;
  std::array<int32_t, 4> rect{};

  explicit DbufStore(const std::string& tag) : dir(engine_test::fresh_dir(tag)), e(dir, 8 << 20) {
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(tmq_dal_open_dbuf(e.work, dir.c_str()), 0);
    cell = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
    tmq_dal_get_cell_rect(&e.work->state, cell, &rect[0], &rect[1], &rect[2], &rect[3]);
  }
  ~DbufStore() { tmq_dal_reset_dbuf(e.work); }
  DbufStore(const DbufStore&) = delete;
  DbufStore& operator=(const DbufStore&) = delete;

  // Stored compressed, as a received unit, under (cell, layer).
  void put(int32_t id, int32_t layer, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> z = road_event_fixture::deflate_bytes(block);
    ASSERT_EQ(tmq_dal_dbuf_store(e.work, id, static_cast<uint32_t>(layer), z.data(), static_cast<int32_t>(z.size()), 1,
                                 nullptr, static_cast<int32_t>(block.size())),
              0);
  }
};

// The (x, y) map points of a link's shape, decoded from its road record.
// Fails (fatally) when the record or its points lie outside the block.
inline void link_points(const TmqDalCell& c, const TmqRoadCell& rc, int32_t link, std::vector<int32_t>* pts) {
  const uint8_t* rec = tmq_dal_road_record(&rc, link);
  ASSERT_NE(rec, nullptr);
  const int32_t n = rd_i16(rec + 2), first = rd_i32(rec + 16);
  const uint8_t* p = tmq_dal_span_in(rc.road_block, rc.road_size, rc.points, int64_t{first} * 4, int64_t{n} * 4);
  ASSERT_NE(p, nullptr);
  for (int32_t k = 0; k < n; ++k) {
    int32_t x, y;
    tmq_dal_decode_point(&c, rd_u16(p + 4 * k), rd_u16(p + 4 * k + 2), &x, &y);
    pts->push_back(x), pts->push_back(y);
  }
}

// Metres from the point to a shape of (x, y) pairs, with the near search's
// scale factors (map units per 1024 metres) but without its integer steps.
inline double metres_to_shape(int32_t x, int32_t y, const std::vector<int32_t>& pts, int32_t kx, int32_t ky) {
  double best = 1e18;
  for (size_t i = 2; i + 1 < pts.size(); i += 2) {
    const double ax = (double(pts[i - 2]) - x) * 1024.0 / kx, ay = (double(pts[i - 1]) - y) * 1024.0 / ky;
    const double bx = (double(pts[i]) - x) * 1024.0 / kx, by = (double(pts[i + 1]) - y) * 1024.0 / ky;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
  }
  return best;
}

// A box in map units (empty: x0 > x1).
struct Box {
  int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
};

// Calls fn(x, y) at cell steps of `level` over the box, one cell beyond each edge.
template <class Fn>
void for_each_step(const Box& b, int level, Fn&& fn) {
  const int32_t w = kTmqCellWidth[level], h = kTmqCellHeight[level];
  for (int64_t y = b.y0 - h; y <= b.y1 + h; y += h)
    for (int64_t x = b.x0 - w; x <= b.x1 + w; x += w) fn(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Calls fn(id, cell, road cell) once for each cell of level 1 or 2 over the
// box with road data of its own (a level-1 cell without answers with its
// parent's blocks), in scan order: at each level-1 step its level-1 cell, then
// its level-2 cell. Each cell is given back after fn; a fatal failure stops the scan.
template <class Fn>
void for_each_road_cell(const Box& box, Fn&& fn) {
  std::set<int32_t> seen;
  auto visit = [&](int32_t id) {
    TmqDalCell c;
    if (tmq_dal_get_cell(id, 6, &c) != 0) return;
    if (c.cell_id == id && seen.insert(id).second) {
      [&] {
        TmqRoadCell rc;
        ASSERT_TRUE(tmq_dal_road_cell(&c, &rc)) << id;
        fn(id, c, rc);
      }();
    }
    tmq_dal_release_cell(&c);
  };
  for_each_step(box, 1, [&](int32_t x, int32_t y) {
    if (::testing::Test::HasFatalFailure()) return;
    visit(tmq_dal_cell_id_at(1, x, y, nullptr));
    visit(tmq_dal_cell_id_at(2, x, y, nullptr));
  });
}

#ifdef NAVI_HAVE_MAPC
// The box of every road point of a model.

inline Box model_box(const mapc::MapModel& model) {
  Box b;
  for (const auto& r : model.roads)
    for (const auto& p : r.points)
      b.x0 = std::min<int64_t>(b.x0, p.x), b.y0 = std::min<int64_t>(b.y0, p.y), b.x1 = std::max<int64_t>(b.x1, p.x),
      b.y1 = std::max<int64_t>(b.y1, p.y);
  return b;
}

// The road point of the main classes (class 4 and above) nearest to each
// target of an n x n grid over the model's box, the targets at fractions
// first, first + step, ... of the box in each direction; row by row in x.
inline std::vector<TmqMapPoint> grid_road_points(const mapc::MapModel& model, int n, double first, double step) {
  const Box box = model_box(model);
  std::vector<TmqMapPoint> out;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double tx = box.x0 + (first + step * i) * (box.x1 - box.x0);
      const double ty = box.y0 + (first + step * j) * (box.y1 - box.y0);
      TmqMapPoint best{};
      double best_d = std::numeric_limits<double>::max();
      for (const auto& r : model.roads) {
        if (r.road_class > 4) continue;
        for (const auto& p : r.points) {
          const double d = (p.x - tx) * (p.x - tx) + (p.y - ty) * (p.y - ty);
          if (d < best_d) best_d = d, best = {p.x, p.y};
        }
      }
      out.push_back(best);
    }
  }
  return out;
}

// The road network of `model` compiled into `dir`; a nonzero
// `max_road_records` makes dense cells (network in level-1 cells). A failed
// compile is a test failure.
inline void compile_network_into(const mapc::MapModel& model, const std::string& dir, size_t max_road_records = 0) {
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  if (max_road_records) opt.limits.max_road_records = max_road_records;
  mapc::CompileStats stats;
  std::string err;
  EXPECT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
}

// Compiled into a fresh folder named after `tag` and the running test, removed
// when that test ends; the folder is returned even when the compile failed.
inline std::string compile_network(const mapc::MapModel& model, const std::string& tag, size_t max_road_records = 0) {
  const std::string dir = engine_test::fresh_dir(tag);
  compile_network_into(model, dir, max_road_records);
  return dir;
}

// Compiled once for the whole test program (a suite's shared data set): the
// folder is removed when the program ends, not with the test that made it.
inline std::string compile_shared_network(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = navi_test::ProgramScratchDir(std::string(NAVI_TEST_BINARY_DIR) + "/dal_tmp/shared_" + tag +
                                                       "_" + std::to_string(::getpid()));
  compile_network_into(model, dir);
  return dir;
}

// The name of a link as the link reader gives it (UTF-16 up to its terminator).
inline std::u16string link_name(const TmqLinkInfo& info) {
  std::u16string name;
  for (size_t i = 0; i + 1 < sizeof(info.name); i += 2) {
    const char16_t ch = static_cast<char16_t>(info.name[i] | (info.name[i + 1] << 8));
    if (ch == 0) break;
    name.push_back(ch);
  }
  return name;
}

// The road id of the links whose name starts with `name`, read through the
// link reader over the model's road cells; 0 when no link has it.
inline int32_t road_id_named(const mapc::MapModel& model, const std::u16string& name) {
  int32_t road = 0;
  for_each_road_cell(model_box(model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
    for (int32_t l = 1; l <= rc.link_count && road == 0; ++l) {
      TmqLinkInfo info;
      if (tmq_dal_read_link(l, id, &info, 1, nullptr, nullptr) == 0 && link_name(info).starts_with(name))
        road = info.road_id;
    }
  });
  return road;
}

// A drawn network compiled and opened by an engine.
struct DrawnEngine {
  drawn::DrawnSet set;
  std::unique_ptr<engine_test::Engine> engine;

  explicit DrawnEngine(const drawn::DrawnMap& map, int64_t heap = 8 << 20) : set(map.compile()) {
    if (!set.dir.empty()) engine = std::make_unique<engine_test::Engine>(set.dir, heap);
  }
  // Road id of a name (a test failure when no link has it).
  int32_t road(const std::u16string& name) const {
    const int32_t id = road_id_named(set.map.model, name);
    EXPECT_NE(id, 0) << "no link is named " << std::string(name.begin(), name.end());
    return id;
  }
  // The link joining two drawn nodes as travelled from `from` to `to`: its
  // cell, number and direction (0 along its digitised direction, 1 against);
  // '*' stands for a border node (a link cut on a cell border), and a nonzero
  // `in_cell` looks in that cell only. A test failure (all 0) when no link of
  // the data set joins them.
  struct Link {
    int32_t cell = 0;
    int link = 0;
    int direction = 0;
    bool operator==(const Link&) const = default;
  };
  Link link(char from, char to, int32_t in_cell = 0) const {
    Link found;
    for_each_road_cell(model_box(set.map.model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
      if (in_cell != 0 && id != in_cell) return;
      for (int32_t l = 1; l <= rc.link_count && found.link == 0; ++l) {
        TmqLinkTopo topo;
        TmqNodeRec s, e;
        if (!tmq_dal_link_topo(&rc, l, &topo) || !tmq_dal_node_rec(&rc, topo.start_node, &s) ||
            !tmq_dal_node_rec(&rc, topo.end_node, &e))
          continue;
        if (is(id, s, from) && is(id, e, to)) found = {id, l, 0};
        if (is(id, s, to) && is(id, e, from)) found = {id, l, 1};
      }
    });
    EXPECT_NE(found.link, 0) << "no link joins " << from << " and " << to;
    return found;
  }
  // The number of a drawn node in a road cell (0, a test failure, when the
  // cell has no node there).
  int32_t node(char letter, int32_t cell) const {
    int32_t found = 0;
    for_each_road_cell(model_box(set.map.model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
      if (id != cell) return;
      for (int32_t n = 1; found == 0; ++n) {
        TmqNodeRec rec;
        if (!tmq_dal_node_rec(&rc, n, &rec)) break;
        if (is(id, rec, letter)) found = n;
      }
    });
    EXPECT_NE(found, 0) << "cell " << cell << " has no node " << letter;
    return found;
  }
  // Whether a node record of a cell is the drawn node (or, for '*', a border
  // node): node positions are the cell's 16-bit points decoded, so within
  // one step of the drawn position.
  bool is(int32_t cell, const TmqNodeRec& n, char letter) const {
    if (letter == '*') return tmq_node_on_border(n);
    const mapc::MapPoint p = set.at(letter);
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
    const int64_t tx = (int64_t{x1} - x0) / 65535 + 2, ty = (int64_t{y1} - y0) / 65535 + 2;
    return std::abs(int64_t{n.x} - p.x) <= tx && std::abs(int64_t{n.y} - p.y) <= ty;
  }
  // The road cell whose node table holds a drawn node (not as a border node);
  // 0, a test failure, when none does.
  int32_t road_cell(char letter) const {
    int32_t found = 0;
    for_each_road_cell(model_box(set.map.model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
      for (int32_t n = 1; n <= rc.node_count && found == 0; ++n) {
        TmqNodeRec rec;
        if (tmq_dal_node_rec(&rc, n, &rec) && !tmq_node_on_border(rec) && is(id, rec, letter)) found = id;
      }
    });
    EXPECT_NE(found, 0) << "no road cell holds node " << letter;
    return found;
  }
  // The road cell of `level` holding a node.
  int32_t cell(char node, int level = 2) const {
    const mapc::MapPoint p = set.at(node);
    return tmq_dal_cell_id_at(level, p.x, p.y, nullptr);
  }
};

// The shared Monaco extract read into a model (the caller skips first when it
// is absent: NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf")).
inline void read_monaco(mapc::MapModel* model) {
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), *model, st, err)) << err;
}
#endif

}  // namespace road_data
