// Routing levels 3 to 5 as the compiler writes them, read back through the
// engine's link expansion: every coarse link of a compiled set expands into a
// chain of road-cell links that joins end to end and runs along one source
// way, every road-cell link of a level's classes lies under exactly one link
// of that level, and the road cells know their level-4 and level-5 links.
#include "mapc/routing_levels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/expansion_cache.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/link_records.h"
#include "dal/status.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

using Engine = mapc_test::CompiledSet;

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

using Pt = mapc::MapPoint;
using LinkKey = std::pair<int32_t, int>;  // cell id, link number

struct Box {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
};
Box model_box(const mapc::MapModel& m) {
  Box b;
  for (const auto& r : m.roads)
    for (const Pt& p : r.points)
      b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  return b;
}

// Ids of the cells of a level over the box.
std::vector<int32_t> cells_over(const Box& b, int level) {
  std::vector<int32_t> ids;
  for (int64_t r = mapc::cell_row(level, b.y0); r <= mapc::cell_row(level, b.y1); ++r)
    for (int64_t c = mapc::cell_column(level, b.x0); c <= mapc::cell_column(level, b.x1); ++c)
      ids.push_back(static_cast<int32_t>(mapc::cell_id(level, c, r)));
  return ids;
}

// Number of links of a cell's own table of the request kind; 0 when none.
int links_of(int32_t id, int kind) {
  TmqDalCell c;
  if (tmq_dal_get_cell(id, kind, &c) != 0) return 0;
  const int n = c.cell_id == id ? c.item_count : 0;
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  return n;
}

// Assertions for functions that return a value.
#define ASSERT_EQ_RET(a, b, ret)   \
  if ((a) != (b)) {                \
    ADD_FAILURE() << #a " != " #b; \
    return ret;                    \
  } else                           \
    static_cast<void>(0)
#define ASSERT_TRUE_RET(a, ret) ASSERT_EQ_RET(static_cast<bool>(a), true, ret)

struct RoadLink {
  int road_class = 0, level4 = 0, level5 = 0;
  std::vector<Pt> pts;
};

// Every link of the road cells (levels 2 and 1) over the box, read through
// the engine's link reader.
std::map<LinkKey, RoadLink> road_links(const Box& b) {
  std::map<LinkKey, RoadLink> out;
  std::vector<int32_t> ids = cells_over(b, 2), fine = cells_over(b, 1);
  ids.insert(ids.end(), fine.begin(), fine.end());
  for (int32_t id : ids) {
    const int n = links_of(id, 6);
    for (int l = 1; l <= n; ++l) {
      TmqLinkInfo info;
      std::vector<TmqMapPoint> pts(4096);
      int32_t count = static_cast<int32_t>(pts.size());
      EXPECT_EQ(tmq_dal_read_link(l, id, &info, 0, pts.data(), &count), 0) << id << " " << l;
      RoadLink& rl = out[{id, l}];
      rl.road_class = static_cast<int>((info.attr_a >> 12) & 0xF);
      rl.level4 = info.level4_id;
      rl.level5 = info.level5_id;
      for (int32_t i = 0; i < count; ++i) rl.pts.push_back({pts[i].x, pts[i].y});
    }
  }
  return out;
}

double seg_dist(const Pt& p, const Pt& a, const Pt& b, double* t_out) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, L2 = dx * dx + dy * dy;
  double t = L2 == 0 ? 0 : ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / L2;
  t = std::clamp(t, 0.0, 1.0);
  if (t_out) *t_out = t;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

double poly_dist(const Pt& p, const std::vector<Pt>& poly) {
  double best = poly.size() == 1 ? std::hypot(double(p.x) - poly[0].x, double(p.y) - poly[0].y) : 1e300;
  for (size_t i = 1; i < poly.size(); ++i) best = std::min(best, seg_dist(p, poly[i - 1], poly[i], nullptr));
  return best;
}

// True when the chain runs along the way within `tol` map units, forwards or
// backwards: every chain point lies on the way at a position not before the
// one of the point before it, and every vertex of the way between the chain's
// ends lies on the chain.
bool runs_along(const std::vector<Pt>& chain, std::vector<Pt> way, double tol) {
  for (int pass = 0; pass < 2; ++pass, std::reverse(way.begin(), way.end())) {
    double at = -1;  // position along the way: segment index + fraction
    double first = -1;
    bool ok = true;
    for (const Pt& p : chain) {
      double found = -1;
      for (size_t i = 1; i < way.size() && found < 0; ++i) {
        double t;
        if (seg_dist(p, way[i - 1], way[i], &t) <= tol && double(i - 1) + t >= at - 1e-9) found = double(i - 1) + t;
      }
      if (found < 0) {
        ok = false;
        break;
      }
      if (first < 0) first = found;
      at = found;
    }
    if (!ok) continue;
    for (size_t v = 0; v < way.size() && ok; ++v)
      if (double(v) > first + 1e-9 && double(v) < at - 1e-9 && poly_dist(way[v], chain) > tol) ok = false;
    if (ok) return true;
  }
  return false;
}

// The road-cell links of a coarse link in travel order.
std::vector<TmqLinkRef> base_chain(int level, int32_t cell, int link) {
  std::vector<TmqLinkRef> refs(mapc::kMaxBaseLinks);
  int32_t n = 0;
  const int rc = level == 3 ? tmq_dal_expand_link(cell, link, refs.data(), mapc::kMaxBaseLinks, &n)
                            : tmq_dal_get_base_links(cell, link, refs.data(), mapc::kMaxBaseLinks, &n);
  EXPECT_EQ(rc, 0) << "level " << level << " cell " << cell << " link " << link;
  refs.resize(static_cast<size_t>(std::max(n, 0)));
  return refs;
}

// The chain's points in its travel direction; fails the test where two links
// do not meet.
std::vector<Pt> chain_points(const std::vector<TmqLinkRef>& chain, const std::map<LinkKey, RoadLink>& links) {
  std::vector<Pt> pts;
  for (const TmqLinkRef& r : chain) {
    auto it = links.find({r.cell_id, tmq_link_ref_link(r)});
    if (it == links.end()) {
      ADD_FAILURE() << "no road link " << r.cell_id << " " << tmq_link_ref_link(r);
      return {};
    }
    std::vector<Pt> p = it->second.pts;
    if (tmq_link_ref_direction(r) != 0) std::reverse(p.begin(), p.end());
    if (!pts.empty()) {
      EXPECT_TRUE(pts.back() == p.front())
          << "links " << r.cell_id << "/" << tmq_link_ref_link(r) << " does not start where the link before it ends";
      pts.insert(pts.end(), p.begin() + 1, p.end());
    } else {
      pts = p;
    }
  }
  return pts;
}

// Guidance's expansion cache over a coarse link: with every link asked for it
// holds the whole chain; asked for the link a vehicle is on (level 5), it
// expands the level-4 link above that link (found through the road cell's
// level-4 number), which then holds it.
void expect_cache_holds_chain(int level, int32_t cell, int link, const std::vector<TmqLinkRef>& chain) {
  auto cache = std::make_unique<TmqExpansionCache>();
  tmq_dal_reset_expansion_cache(cache.get());
  const TmqExpansionEntry* e = nullptr;
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), cell, link, 1, 0, 0, &e), 0) << level << " " << cell << " " << link;
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(tmq_expansion_complete(*e));
  int32_t n = 0;
  const TmqLinkRef* refs = tmq_dal_expansion_refs(cache.get(), e, &n);
  ASSERT_EQ(n, static_cast<int32_t>(chain.size()));
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(refs[i].cell_id, chain[i].cell_id);
    EXPECT_EQ(tmq_link_ref_link(refs[i]), tmq_link_ref_link(chain[i]));
    EXPECT_EQ(tmq_link_ref_direction(refs[i]), tmq_link_ref_direction(chain[i]));
  }
  if (level != 5) return;
  const TmqLinkRef& on = chain[chain.size() / 2];
  tmq_dal_reset_expansion_cache(cache.get());
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), cell, link, 0, on.cell_id, tmq_link_ref_link(on), &e), 0);
  ASSERT_NE(e, nullptr);
  int32_t subs = 0;
  const TmqExpansionSubEntry* sub = tmq_dal_expansion_subs(cache.get(), e, &subs);
  bool held = false;
  for (int32_t k = 0; k < subs; ++k) {
    int32_t m = 0;
    const TmqLinkRef* r = tmq_dal_expansion_sub_refs(cache.get(), &sub[k], &m);
    for (int32_t i = 0; i < m; ++i)
      held = held || (r[i].cell_id == on.cell_id && tmq_link_ref_link(r[i]) == tmq_link_ref_link(on));
  }
  EXPECT_TRUE(held) << "level-5 link " << cell << "/" << link << " expanded for the link it holds";
}

struct LevelCounts {
  size_t links[6] = {};
};

// Brute force over every coarse link of the set in `dir`.
LevelCounts expect_levels_expand(const mapc::MapModel& model, const std::string& dir) {
  LevelCounts counts;
  Engine engine(dir);
  const Box box = model_box(model);
  const std::map<LinkKey, RoadLink> links = road_links(box);
  EXPECT_FALSE(links.empty());
  // One decoding step of a road cell (level 2), in map units.
  const mapc::LevelSteps st = mapc::level_steps(2);
  const double tol = std::ldexp(std::max(st.x_step, st.y_step), -st.shift) + 1;
  for (int level = mapc::kFirstRoutingLevel; level <= mapc::kLastRoutingLevel; ++level) {
    std::map<LinkKey, int> covered;
    for (int32_t cell : cells_over(box, level)) {
      const int n = links_of(cell, 7);
      for (int k = 1; k <= n; ++k) {
        ++counts.links[level];
        const std::vector<TmqLinkRef> chain = base_chain(level, cell, k);
        EXPECT_FALSE(chain.empty()) << level << " " << cell << " " << k;
        for (const TmqLinkRef& r : chain) {
          ++covered[{r.cell_id, tmq_link_ref_link(r)}];
          auto it = links.find({r.cell_id, tmq_link_ref_link(r)});
          if (it == links.end()) continue;
          if (level == 4) {
            EXPECT_EQ(it->second.level4, k);
            EXPECT_EQ(tmq_dal_cell_at_level(4, r.cell_id), cell);
          }
          if (level == 5) {
            EXPECT_EQ(it->second.level5, k);
            EXPECT_EQ(tmq_dal_cell_at_level(5, r.cell_id), cell);
          }
        }
        if (level >= 4) expect_cache_holds_chain(level, cell, k, chain);
        const std::vector<Pt> pts = chain_points(chain, links);
        if (::testing::Test::HasFailure()) return counts;
        // The chain follows one source way of the level's classes.
        bool found = false;
        for (const mapc::Road& road : model.roads) {
          if (mapc::routing_level_of(road.road_class) < level) continue;
          if (runs_along(pts, road.points, tol)) {
            found = true;
            break;
          }
        }
        EXPECT_TRUE(found) << "level " << level << " link " << cell << "/" << k << " follows no source way";
        // Driven the other way, the chain is the same links reversed.
        std::vector<TmqLinkRef> back = chain;
        tmq_dal_reverse_link_refs(back.data(), static_cast<int32_t>(back.size()));
        std::vector<Pt> rev = chain_points(back, links);
        std::reverse(rev.begin(), rev.end());
        EXPECT_TRUE(rev == pts);
      }
    }
    // Every road-cell link of the level's classes is under one coarse link.
    for (const auto& [key, l] : links) {
      const auto it = covered.find(key);
      const int times = it == covered.end() ? 0 : it->second;
      EXPECT_EQ(times, mapc::routing_level_of(l.road_class) >= level ? 1 : 0)
          << "level " << level << " road link " << key.first << "/" << key.second;
      if (level == 4 && times == 0) {
        EXPECT_EQ(l.level4, 0);
      }
      if (level == 5 && times == 0) {
        EXPECT_EQ(l.level5, 0);
      }
    }
    if (::testing::Test::HasFailure()) return counts;
  }
  return counts;
}

// The network tables of the level-4 and level-5 cells, read back through the
// engine's network readers (request kind 4): a cell's network holds the links
// of its expansion table; every link's two ends are nodes whose node-link
// entries list it (start node along, end node against); every border node
// pairs with a node at the same position in the cell across, which pairs back.
// Returns the number of coarse links read.
size_t expect_coarse_networks(const Box& box) {
  size_t read = 0;
  for (int level = 4; level <= 5; ++level)
    for (int32_t cell : cells_over(box, level)) {
      const int n = links_of(cell, 7);
      if (n == 0) continue;
      TmqDalCell c;
      ASSERT_EQ_RET(tmq_dal_get_network_cell(cell, 0, &c), 0, read);
      TmqRoadCell rc;
      EXPECT_TRUE(tmq_dal_road_cell(&c, &rc)) << cell;
      EXPECT_EQ(rc.link_count, n) << "level " << level << " cell " << cell;
      std::map<int, std::vector<TmqNodeLink>> entries;  // by link
      for (int32_t node = 1; node <= rc.node_count; ++node) {
        TmqNodeRec rec;
        ASSERT_TRUE_RET(tmq_dal_node_rec(&rc, node, &rec), read);
        EXPECT_EQ(tmq_node_number(rec), node);
        for (int k = 0; k < tmq_node_link_count(rec); ++k) {
          TmqNodeLink nl;
          ASSERT_TRUE_RET(tmq_dal_node_link(&rc, tmq_node_first_link(rec) + k, &nl), read);
          EXPECT_EQ(nl.owner_node, node);
          entries[nl.link].push_back(nl);
        }
        if (!tmq_node_on_border(rec)) continue;
        int32_t nc = -1, nn = 0;
        EXPECT_TRUE(tmq_dal_resolve_border(&rc, tmq_node_side(rec), node, true, &nc, &nn)) << cell << "/" << node;
        EXPECT_EQ(tmq_dal_cell_at_level(level, nc), nc);
        TmqDalCell o;
        ASSERT_EQ_RET(tmq_dal_get_network_cell(nc, 0, &o), 0, read);
        TmqRoadCell orc;
        TmqNodeRec other;
        EXPECT_TRUE(tmq_dal_road_cell(&o, &orc));
        EXPECT_TRUE(tmq_dal_node_rec(&orc, nn, &other)) << nc << "/" << nn;
        EXPECT_EQ(other.x, rec.x);
        EXPECT_EQ(other.y, rec.y);
        EXPECT_TRUE(tmq_node_on_border(other));
        int32_t bc = -1, bn = 0;
        EXPECT_TRUE(tmq_dal_resolve_border(&orc, tmq_node_side(other), nn, true, &bc, &bn));
        EXPECT_EQ(bc, cell);
        EXPECT_EQ(bn, node);
        tmq_dal_release_cell(&o);
      }
      for (int k = 1; k <= n; ++k) {
        ++read;
        const auto& e = entries[k];
        EXPECT_EQ(e.size(), 2u) << "level " << level << " link " << cell << "/" << k;
        if (e.size() != 2) continue;
        EXPECT_NE(e[0].orientation, e[1].orientation);
        EXPECT_EQ(e[0].other_node, e[1].owner_node);
        EXPECT_EQ(e[1].other_node, e[0].owner_node);
        EXPECT_NE(tmq_dal_link_net(&rc, k), nullptr);
      }
      EXPECT_EQ(entries.size(), static_cast<size_t>(n));
      tmq_dal_release_cell(&c);
      if (::testing::Test::HasFailure()) return read;
    }
  return read;
}

LevelCounts compile_and_expand(const mapc::MapModel& model, const std::string& name, size_t dense_over = 0,
                               bool coarse_networks = false) {
  const fs::path dir = fresh_dir(name);
  mapc::WriteOptions opt;
  opt.road_network = true;
  opt.coarse_networks = coarse_networks;
  if (dense_over) opt.limits.max_road_records = dense_over;
  mapc::CompileStats cs;
  std::string err;
  EXPECT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  LevelCounts counts = expect_levels_expand(model, dir.string());
  for (int level = mapc::kFirstRoutingLevel; level <= mapc::kLastRoutingLevel; ++level)
    EXPECT_EQ(counts.links[level], cs.levels.links[level]) << "level " << level;
  if (coarse_networks) {
    Engine engine(dir.string());
    EXPECT_EQ(expect_coarse_networks(model_box(model)), counts.links[4] + counts.links[5]);
    EXPECT_EQ(cs.levels.network[4].links + cs.levels.network[5].links, counts.links[4] + counts.links[5]);
  }
  fs::remove_all(dir);
  return counts;
}

mapc::MapModel read_extract(const std::string& rel) {
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  EXPECT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  return model;
}

// A primary road with a side street, crossed by a motorway: the primary road
// is cut only where the motorway meets it, the side street is in no coarse
// level, and the motorway is one link on every level.
TEST(RoutingLevels, DrawnJunctionsCutTheCoarseLinks) {
  const std::string text = R"(
map:
  A-----B-----C-----D
        |     |
        E     F-----G
roads:
  ABCD name=Main class=primary
  BE name=Side
  CFG name=Ring class=motorway oneway=no
)";
  const fs::path dir = fresh_dir("mapc_levels_sketch");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(text, dir.string(), sketch, err)) << err;
  const LevelCounts counts = expect_levels_expand(sketch.model, dir.string());
  EXPECT_EQ(counts.links[3], 3u);  // A-C, C-D, C-G
  EXPECT_EQ(counts.links[4], 1u);
  EXPECT_EQ(counts.links[5], 1u);
  {
    Engine engine(dir.string());
    const Box box = model_box(sketch.model);
    const std::map<LinkKey, RoadLink> links = road_links(box);
    // The level-3 link from A runs over B to C: two road links, in order.
    const int32_t cell3 = cells_over(box, 3).front();
    std::set<std::pair<Pt, Pt>, bool (*)(const std::pair<Pt, Pt>&, const std::pair<Pt, Pt>&)> ends(
        [](const std::pair<Pt, Pt>& a, const std::pair<Pt, Pt>& b) {
          return std::tie(a.first.x, a.first.y, a.second.x, a.second.y) <
                 std::tie(b.first.x, b.first.y, b.second.x, b.second.y);
        });
    size_t two_part = 0;
    for (int k = 1; k <= 3; ++k) {
      const std::vector<TmqLinkRef> chain = base_chain(3, cell3, k);
      const std::vector<Pt> pts = chain_points(chain, links);
      ASSERT_FALSE(pts.empty());
      ends.insert({pts.front(), pts.back()});
      if (chain.size() == 2) ++two_part;
    }
    EXPECT_EQ(two_part, 1u);
    const auto near = [](const Pt& a, const Pt& b) { return std::abs(a.x - b.x) < 10 && std::abs(a.y - b.y) < 10; };
    for (const auto& [from, to] : std::vector<std::pair<char, char>>{{'A', 'C'}, {'C', 'D'}, {'C', 'G'}}) {
      bool seen = false;
      for (const auto& e : ends) seen = seen || (near(e.first, sketch.nodes[from]) && near(e.second, sketch.nodes[to]));
      EXPECT_TRUE(seen) << from << " to " << to;
    }
  }
  fs::remove_all(dir);
}

TEST(RoutingLevels, SyntheticTown) {
  const LevelCounts c = compile_and_expand(mapc::make_synthetic_town(1), "mapc_levels_town");
  EXPECT_GT(c.links[3], 0u);
}

TEST(RoutingLevels, SyntheticTownWithDenseCells) {
  compile_and_expand(mapc::make_synthetic_town(1), "mapc_levels_town_dense", 6);
}

TEST(RoutingLevels, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  const LevelCounts c = compile_and_expand(read_extract("osm/monaco.osm.pbf"), "mapc_levels_monaco");
  EXPECT_GT(c.links[3], 0u);
}

TEST(RoutingLevels, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  const LevelCounts c = compile_and_expand(read_extract("osm/shatin.osm.bz2"), "mapc_levels_shatin");
  EXPECT_GT(c.links[5], 0u);
}

// With the coarse networks on, the expansions stay as they were and the
// level-4 and level-5 cells carry networks the engine reads.
TEST(RoutingLevels, CoarseNetworksOfTheSyntheticTown) {
  const LevelCounts c = compile_and_expand(mapc::make_synthetic_town(1), "mapc_levels_net_town", 0, true);
  EXPECT_GT(c.links[4], 0u);
}

// A motorway drawn across the border of two level-5 cells (and so of two
// level-4 cells): its coarse links end at the border, on border nodes that
// pair across it on both levels.
TEST(RoutingLevels, CoarseNetworksPairAcrossACellBorder) {
  const double lat = 22.38;
  const int64_t x = static_cast<int64_t>(114.2 * mapc::kUnitsPerDegree);
  const int64_t y = static_cast<int64_t>(lat * mapc::kUnitsPerDegree);
  const mapc::CellRect r = mapc::cell_rect(5, mapc::cell_column(5, x), mapc::cell_row(5, y));
  // The picture's left edge 300 m west of the cell's east side.
  const double lon = r.x1 / mapc::kUnitsPerDegree - 300.0 / (111320.0 * std::cos(lat * M_PI / 180.0));
  const std::string text = "origin " + std::to_string(lon) + " " + std::to_string(lat) + R"(
scale 50 50
map:
A-----B-----C
      |
      D
roads:
ABC name=East class=motorway oneway=no
BD name=Spur class=motorway oneway=no
)";
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(text, sketch, err)) << err;
  const fs::path dir = fresh_dir("mapc_levels_net_border");
  mapc::WriteOptions opt;
  opt.road_network = true;
  opt.coarse_networks = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(sketch.model, dir.string(), opt, cs, err)) << err;
  for (int level = 4; level <= 5; ++level) {
    EXPECT_EQ(cs.levels.network[level].cells, 2u) << level;
    EXPECT_EQ(cs.levels.network[level].border_nodes, 2u) << level;  // one each side
  }
  {
    Engine engine(dir.string());
    EXPECT_EQ(expect_coarse_networks(model_box(sketch.model)), cs.levels.links[4] + cs.levels.links[5]);
  }
  fs::remove_all(dir);
}

TEST(RoutingLevels, CoarseNetworksOfMonaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  compile_and_expand(read_extract("osm/monaco.osm.pbf"), "mapc_levels_net_monaco", 0, true);
}

TEST(RoutingLevels, CoarseNetworksOfShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  const LevelCounts c = compile_and_expand(read_extract("osm/shatin.osm.bz2"), "mapc_levels_net_shatin", 0, true);
  EXPECT_GT(c.links[5], 0u);
}

TEST(RoutingLevels, Andorra) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra.osm.pbf");
  // The extract's main roads are primary roads: it has no trunk road or
  // motorway, so levels 4 and 5 stay empty.
  const LevelCounts c = compile_and_expand(read_extract("traces/andorra.osm.pbf"), "mapc_levels_andorra");
  EXPECT_GT(c.links[3], 0u);
  EXPECT_EQ(c.links[4], 0u);
}

}  // namespace
