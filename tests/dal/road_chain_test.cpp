// Road chains: every link of one road collected across nodes and cell borders.
// Hand-built cells (through the outside cell provider) pin the walk's choices
// where link numbers, headings and damaged bytes matter; drawn networks and
// compiled data sets (the synthetic town, Monaco) check that the chains the
// engine collects are whole, unbroken and free of repeats.
#include "dal/road_network/road_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/road_network/link_records.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#include "support/drawn_map.h"
#endif

namespace {

constexpr int16_t kNorth = 0, kEast = 90 * 64, kSouth = 180 * 64, kWest = 270 * 64;

std::vector<std::pair<int32_t, int>> links_of(const TmqLinkRef* list, int32_t count) {
  std::vector<std::pair<int32_t, int>> v;
  for (int32_t i = 0; i < count; ++i) v.push_back({list[i].cell_id, tmq_link_ref_link(list[i])});
  return v;
}

// The ends of a referenced link in its travel direction.
bool ends_of(const TmqLinkRef& r, TmqMapPoint* from, TmqMapPoint* to) {
  TmqMapPoint pts[4096];
  int32_t n = 4096;
  if (tmq_dal_read_link(tmq_link_ref_link(r), r.cell_id, nullptr, 0, pts, &n) != 0 || n < 1) return false;
  const bool along = tmq_link_ref_direction(r) == 0;
  *from = along ? pts[0] : pts[n - 1];
  *to = along ? pts[n - 1] : pts[0];
  return true;
}

// Each link starts where the one before it ends, and no link comes twice.
void expect_unbroken(const TmqLinkRef* list, int32_t count) {
  std::set<std::pair<int32_t, int>> seen;
  TmqMapPoint prev_to{};
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_TRUE(seen.insert({list[i].cell_id, tmq_link_ref_link(list[i])}).second) << "repeated at " << i;
    TmqMapPoint from, to;
    ASSERT_TRUE(ends_of(list[i], &from, &to)) << i;
    if (i > 0) {
      EXPECT_EQ(from.x, prev_to.x) << "gap before " << i;
      EXPECT_EQ(from.y, prev_to.y) << "gap before " << i;
    }
    prev_to = to;
  }
}

// Two level-1 cells side by side (b east of a) and their level-2 parent.
struct RoadChains : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a, b;
  int32_t ym = 0;
  void SetUp() override {
    road_data::side_by_side(a, b);
    ym = a.y0 + (a.y1 - a.y0) / 2;
    a.neighbour[1] = b.id;
    b.neighbour[3] = a.id;
  }
  void TearDown() override { road_fixture::remove(); }

  // Road 7 runs west to east: a1-a2-a3 | b1-b2-b3, a3 and b1 on the border.
  // At a2 a branch of road 7 leaves north and road 9 crosses north-south.
  void road_across_border() {
    const int32_t w = a.x1 - a.x0;
    const int16_t a1 = a.add_node(a.x0 + w / 8, ym), a2 = a.add_node(a.x0 + w / 2, ym), a3 = a.add_node(a.x1, ym);
    const int16_t a4 = a.add_node(a.x0 + w / 2, ym + 3000), a5 = a.add_node(a.x0 + w / 2, ym - 3000);
    const int16_t a6 = a.add_node(a.x0 + w / 2 + 50, ym + 3000);
    a.add_link(a1, a2, 7, kEast, kWest);              // 1
    a.add_link(a2, a4, 7, kNorth, kSouth);            // 2: branch, turns off
    a.add_link(a5, a2, 9, kNorth, kSouth);            // 3: other road
    a.add_link(a3, a2, 7, kWest, kEast);              // 4: digitised east to west
    a.add_link(a2, a6, 9, kNorth + 64, kSouth + 64);  // 5: other road, straight on
    a.nodes[static_cast<size_t>(a3 - 1)].border = true;
    a.nodes[static_cast<size_t>(a3 - 1)].side = 1;
    const int16_t b1 = b.add_node(b.x0, ym), b2 = b.add_node(b.x0 + w / 2, ym), b3 = b.add_node(b.x1 - 100, ym);
    b.nodes[static_cast<size_t>(b1 - 1)].border = true;
    b.nodes[static_cast<size_t>(b1 - 1)].side = 3;
    b.nodes[static_cast<size_t>(b1 - 1)].partner = a3;
    a.nodes[static_cast<size_t>(a3 - 1)].partner = b1;
    b.add_link(b1, b2, 7, kEast, kWest);  // 1
    b.add_link(b3, b2, 7, kWest, kEast);  // 2
  }
};

TEST_F(RoadChains, RoadAcrossABorderIsOneChainChosenByHeading) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[16];
  int32_t count = 16;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), 0);
  // The start link is a's link 1 (first of road 7); forwards it goes east, the
  // list is then turned round, so it reads east to west.
  const std::vector<std::pair<int32_t, int>> want = {{b.id, 2}, {b.id, 1}, {a.id, 4}, {a.id, 1}};
  EXPECT_EQ(links_of(list, count), want);
  // Directions follow travel: b2 digitised west, travelled west: along.
  EXPECT_EQ(tmq_link_ref_direction(list[0]), 0);
  EXPECT_EQ(tmq_link_ref_direction(list[1]), 1);
  EXPECT_EQ(tmq_link_ref_direction(list[2]), 0);
  EXPECT_EQ(tmq_link_ref_direction(list[3]), 1);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(tmq_link_ref_level(list[i]), 1);  // road-record flags bits 4-5
  expect_unbroken(list, count);
  EXPECT_EQ(list[4].code, 0u);  // the rest of the list is cleared

  // The same road found from the other cell comes out as the same set.
  count = 16;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(b.id, 7, list, &count, -1), 0);
  EXPECT_EQ(count, 4);
  expect_unbroken(list, count);
  TmqLinkRef plain[16];
  ASSERT_EQ(tmq_dal_collect_road_links(b.id, 7, plain, 16), 0);
  EXPECT_EQ(links_of(plain, 4), links_of(list, 4));
  EXPECT_EQ(plain[4].code, 0u);
}

TEST_F(RoadChains, BoxEndsTheWalkAtTheFirstLinkWithNoEndInside) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[16];
  int32_t count = 16;
  // b's link 1 starts on the border (inside the grown box), its link 2 lies wholly east of it.
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, 10), 0);
  const std::vector<std::pair<int32_t, int>> want = {{b.id, 1}, {a.id, 4}, {a.id, 1}};
  EXPECT_EQ(links_of(list, count), want);
}

TEST_F(RoadChains, FailuresAndAFullList) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[4];
  int32_t count = 2;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), kTmqDalNoMemory);
  EXPECT_EQ(count, 2);
  count = 0;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), kTmqDalBadArgument);
  count = 4;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 12345, list, &count, -1), kTmqDalNotFound);
  EXPECT_EQ(count, 0);
  count = 4;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(0, 7, list, &count, -1), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_collect_road_links(a.id, 7, list, 0), kTmqDalBadArgument);
}

TEST_F(RoadChains, LevelOneCellWithoutRoadDataStartsInItsParent) {
  road_fixture::Cell p;
  road_data::place_cell(p, 2, a.x0, a.y0);
  const int16_t n1 = p.add_node(p.x0 + 100, p.y0 + 100), n2 = p.add_node(p.x0 + 9000, p.y0 + 100);
  p.add_link(n1, n2, 23, kEast, kWest).flags = 0x20;
  road_fixture::install({p});
  const int32_t fine = tmq_dal_cell_id_at(1, p.x0 + 10, p.y0 + 10, nullptr);
  TmqLinkRef list[4];
  int32_t count = 4;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(fine, 23, list, &count, -1), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].cell_id, p.id);
  EXPECT_EQ(tmq_link_ref_level(list[0]), 2);
}

// Damaged road cells (bytes changed anywhere, blocks cut short) give errors or
// shorter chains, never a read outside a block (the sanitizers watch) or a
// walk that does not end.
TEST_F(RoadChains, DamagedCellsAreReadSafely) {
  road_across_border();
  road_fixture::Blocks clean;
  for (const road_fixture::Cell* c : {&a, &b})
    for (auto& [layer, bytes] : road_fixture::build_blocks(*c)) clean[{c->id, layer}] = bytes;
  std::mt19937 rng(20261217);
  TmqLinkRef list[64];
  for (int round = 0; round < 400; ++round) {
    road_fixture::Blocks damaged = clean;
    auto it = std::next(damaged.begin(), static_cast<long>(rng() % damaged.size()));
    std::vector<uint8_t>& bytes = it->second;
    if (round % 4 == 3) {
      bytes.resize(rng() % bytes.size());  // cut short
    } else {
      const int hits = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < hits; ++k) {
        // Half of the hits land in the headers, where the offsets and counts are.
        const size_t at = (rng() % 2) ? rng() % std::min<size_t>(bytes.size(), 128) : rng() % bytes.size();
        bytes[at] = static_cast<uint8_t>(rng());
      }
    }
    road_fixture::install_blocks(damaged);
    for (int32_t cell : {a.id, b.id}) {
      for (int32_t road : {7, 9}) {
        int32_t count = 64;
        const int rc = tmq_dal_collect_road_links_in_box(cell, road, list, &count, round % 3 == 0 ? -2 : -1);
        EXPECT_TRUE(rc == 0 || rc == kTmqDalNotFound || rc == kTmqDalNoData || rc == kTmqDalBadData) << rc;
        EXPECT_LE(count, 64);
      }
      for (int32_t link = 0; link <= 6; ++link) {
        TmqLinkInfo info;
        TmqMapPoint pts[8];
        int32_t n = 8;
        tmq_dal_read_link(link, cell, &info, 1, pts, &n);
        EXPECT_LE(n, 8);
        TmqNodeRec s, e;
        tmq_dal_get_node_links(cell, link, &s, &e);
        tmq_dal_get_link_road_id(cell, link);
        int32_t nc, nn;
        tmq_dal_get_border_link(cell, link % 4, link, &nc, &nn);
      }
    }
  }
}

#ifdef NAVI_HAVE_MAPC
// ---- compiled data sets ----

using LinkKey = std::pair<int32_t, int>;  // (cell, link)

struct NetLink {
  int32_t road = 0;
  int level = 0;               // the level of its cell
  TmqMapPoint start{}, end{};  // node positions
  int32_t start_node = 0, end_node = 0;
};

// Every link of every road cell over the model's box, read through the readers.
struct CompiledNet {
  std::map<LinkKey, NetLink> links;
  std::map<int32_t, std::vector<LinkKey>> by_road;  // in cell and link order
  std::map<int32_t, int> cell_level;
  struct BorderNode {
    int32_t cell;
    int32_t node;
    int side;
    bool flagged;
    TmqMapPoint at;
  };
  std::vector<BorderNode> border;
  std::map<std::pair<int32_t, int32_t>, TmqMapPoint> nodes;

  void read_cell(int32_t id, const TmqDalCell& c, const TmqRoadCell& r) {
    cell_level[id] = c.level;
    for (int32_t n = 1; n <= r.node_count; ++n) {
      TmqNodeRec rec;
      ASSERT_TRUE(tmq_dal_node_rec(&r, n, &rec)) << id << " node " << n;
      nodes[{id, n}] = {rec.x, rec.y};
      if (tmq_node_on_border(rec))
        border.push_back({id, n, tmq_node_side(rec), c.ext_bytes[tmq_node_side(rec)] != 0, {rec.x, rec.y}});
    }
    for (int32_t l = 1; l <= r.link_count; ++l) {
      TmqLinkTopo t;
      TmqNodeRec a, b;
      const uint8_t* rec = tmq_dal_road_record(&r, l);
      ASSERT_TRUE(tmq_dal_link_topo(&r, l, &t)) << id << " " << l;
      ASSERT_NE(rec, nullptr) << id << " " << l;
      ASSERT_TRUE(tmq_dal_node_rec(&r, t.start_node, &a) && tmq_dal_node_rec(&r, t.end_node, &b)) << id << " " << l;
      NetLink& k = links[{id, l}];
      k.road = t.road_id;
      k.level = c.level;
      k.start = {a.x, a.y};
      k.end = {b.x, b.y};
      k.start_node = t.start_node;
      k.end_node = t.end_node;
      by_road[t.road_id].push_back({id, l});
      // The public readers agree with the tables.
      TmqLinkInfo info;
      static TmqMapPoint pts[4096];
      int32_t n = 4096;
      ASSERT_EQ(tmq_dal_read_link(l, id, &info, 1, pts, &n), 0);
      EXPECT_EQ(info.road_id, t.road_id);
      EXPECT_EQ(info.start_node, t.start_node);
      EXPECT_EQ(info.end_node, t.end_node);
      EXPECT_EQ(n, rd_i16(rec + 2));
      ASSERT_GE(n, 2);
      EXPECT_TRUE(same(pts[0], k.start) && same(pts[n - 1], k.end)) << id << " " << l;
      EXPECT_EQ(tmq_dal_get_link_road_id(id, l), t.road_id);
      TmqNodeRec s, e;
      ASSERT_EQ(tmq_dal_get_node_links(id, l, &s, &e), 0);
      EXPECT_TRUE(s.x == a.x && s.y == a.y && e.x == b.x && e.y == b.y) << id << " " << l;
    }
  }

  void read(const mapc::MapModel& model) {
    road_data::for_each_road_cell(road_data::model_box(model),
                                  [&](int32_t id, const TmqDalCell& c, const TmqRoadCell& rc) { read_cell(id, c, rc); });
  }

  static bool same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

  // The links of `road` connected to `from` through shared end positions, and
  // whether that piece is one unbranched line or ring (no position met by more
  // than two link ends).
  std::set<LinkKey> piece_of(int32_t road, const LinkKey& from, bool* simple) const {
    // A barrier closed to cars leaves several nodes at one position of a
    // cell, one a link end: the road is cut there, so such ends join by node.
    std::map<std::tuple<int32_t, int32_t, int32_t>, int> nodes_at;
    for (const auto& [key, p] : nodes) ++nodes_at[{key.first, p.x, p.y}];
    using End = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // x, y, cell and node where the position is cut
    auto end_of = [&](const LinkKey& k, const TmqMapPoint& p, int32_t node) {
      const bool cut = nodes_at.at({k.first, p.x, p.y}) > 1;
      return End{p.x, p.y, cut ? k.first : 0, cut ? node : 0};
    };
    std::map<End, std::vector<LinkKey>> at;
    for (const LinkKey& k : by_road.at(road)) {
      const NetLink& l = links.at(k);
      at[end_of(k, l.start, l.start_node)].push_back(k);
      at[end_of(k, l.end, l.end_node)].push_back(k);
    }
    std::set<LinkKey> piece{from};
    std::vector<LinkKey> todo{from};
    *simple = true;
    while (!todo.empty()) {
      const LinkKey key = todo.back();
      const NetLink& l = links.at(key);
      todo.pop_back();
      for (const End& e : {end_of(key, l.start, l.start_node), end_of(key, l.end, l.end_node)}) {
        const auto& ends = at[e];
        if (ends.size() > 2) *simple = false;
        for (const LinkKey& k : ends)
          if (piece.insert(k).second) todo.push_back(k);
      }
    }
    return piece;
  }

  // The list is one chain of links, each starting where the one before ends,
  // with no repeats; all of `road` unless road is 0.
  void expect_chain(const TmqLinkRef* list, int32_t count, int32_t road) const {
    std::set<LinkKey> seen;
    TmqMapPoint prev{};
    for (int32_t i = 0; i < count; ++i) {
      const LinkKey k{list[i].cell_id, tmq_link_ref_link(list[i])};
      ASSERT_TRUE(links.count(k)) << "unknown link " << k.first << "/" << k.second;
      EXPECT_TRUE(seen.insert(k).second) << "repeated " << k.first << "/" << k.second;
      const NetLink& l = links.at(k);
      if (road != 0) {
        EXPECT_EQ(l.road, road);
      }
      EXPECT_EQ(tmq_link_ref_level(list[i]), l.level);
      EXPECT_EQ(l.level, cell_level.at(k.first));
      const bool along = tmq_link_ref_direction(list[i]) == 0;
      const TmqMapPoint from = along ? l.start : l.end, to = along ? l.end : l.start;
      if (i > 0) {
        EXPECT_TRUE(same(from, prev)) << "gap before " << i << " of road " << road;
      }
      prev = to;
    }
  }
};

struct ChainStats {
  size_t roads = 0, simple = 0, links = 0, longest = 0;
};

// Collects every road of the network from a cell that holds it and checks the
// chain; an unbranched road comes back whole.
ChainStats check_every_road(const CompiledNet& net) {
  ChainStats st;
  std::vector<TmqLinkRef> list(8192);
  for (const auto& [road, keys] : net.by_road) {
    const int32_t cell = keys.front().first;
    LinkKey start = keys.front();  // first link of the road in that cell
    int32_t count = static_cast<int32_t>(list.size());
    const int rc = tmq_dal_collect_road_links_in_box(cell, road, list.data(), &count, -1);
    EXPECT_EQ(rc, 0) << "road " << road;
    if (rc != 0) continue;
    ++st.roads;
    st.links += static_cast<size_t>(count);
    st.longest = std::max(st.longest, static_cast<size_t>(count));
    net.expect_chain(list.data(), count, road);
    bool simple = false;
    const std::set<LinkKey> piece = net.piece_of(road, start, &simple);
    std::set<LinkKey> got;
    for (int32_t i = 0; i < count; ++i) got.insert({list[i].cell_id, tmq_link_ref_link(list[i])});
    EXPECT_TRUE(got.count(start)) << "road " << road;
    for (const LinkKey& k : got)
      EXPECT_TRUE(piece.count(k)) << "road " << road << " strays to " << k.first << "/" << k.second;
    if (simple) {
      ++st.simple;
      EXPECT_EQ(got, piece) << "road " << road << ": " << got.size() << " of " << piece.size() << " links";
    }
    if (::testing::Test::HasFailure()) break;  // one road's report is enough
  }
  return st;
}

// A boxed chain is the part of the unboxed chain whose links reach into the
// grown start cell, contiguous around the start link.
void check_boxes(const CompiledNet& net, int32_t margin, size_t max_roads) {
  std::vector<TmqLinkRef> all(8192), boxed(8192);
  size_t done = 0, shorter = 0;
  for (const auto& [road, keys] : net.by_road) {
    if (done++ >= max_roads) break;
    const int32_t cell = keys.front().first;
    int32_t n_all = 8192, n_box = 8192;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(cell, road, all.data(), &n_all, -1), 0);
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(cell, road, boxed.data(), &n_box, margin), 0);
    ASSERT_GE(n_box, 1);
    ASSERT_LE(n_box, n_all);
    shorter += n_box < n_all;
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
    int32_t at = -1;
    for (int32_t i = 0; i < n_all && at < 0; ++i)
      if (all[i].code == boxed[0].code && all[i].cell_id == boxed[0].cell_id) at = i;
    ASSERT_GE(at, 0) << "road " << road;
    // A ring's boxed chain may run on past the unboxed chain's end to its start.
    const NetLink& first = net.links.at({all[0].cell_id, tmq_link_ref_link(all[0])});
    const NetLink& last = net.links.at({all[n_all - 1].cell_id, tmq_link_ref_link(all[n_all - 1])});
    const TmqMapPoint head = tmq_link_ref_direction(all[0]) == 0 ? first.start : first.end;
    const TmqMapPoint tail = tmq_link_ref_direction(all[n_all - 1]) == 0 ? last.end : last.start;
    if (!CompiledNet::same(head, tail)) {
      ASSERT_LE(at + n_box, n_all) << "road " << road;
    }
    for (int32_t i = 0; i < n_box; ++i) {
      const int32_t j = (at + i) % n_all;
      EXPECT_EQ(boxed[i].code, all[j].code) << "road " << road << " at " << i;
      EXPECT_EQ(boxed[i].cell_id, all[j].cell_id);
      const NetLink& l = net.links.at({boxed[i].cell_id, tmq_link_ref_link(boxed[i])});
      auto in = [&](const TmqMapPoint& p) {
        return p.x >= int64_t{x0} - margin && p.x <= int64_t{x1} + margin && p.y >= int64_t{y0} - margin &&
               p.y <= int64_t{y1} + margin;
      };
      EXPECT_TRUE(in(l.start) || in(l.end)) << "road " << road << " link " << i << " outside the box";
    }
  }
  EXPECT_GT(shorter, 0u);  // some roads leave the box
}

// A chain through the compiled data set of a model: every road, and boxes.
void check_data_set(const mapc::MapModel& model, const std::string& tag, size_t max_road_records, bool want_level1) {
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  CompiledNet net;
  net.read(model);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_GT(net.links.size(), 0u);
  size_t level1 = 0;
  for (const auto& [id, level] : net.cell_level) level1 += level == 1;
  if (want_level1) {
    EXPECT_GT(level1, 0u);
  }
  // Every border node has its partner across, at the same place, pointing back.
  size_t flagged = 0;
  for (const auto& b : net.border) {
    int32_t cell = -1, node = 0;
    ASSERT_EQ(tmq_dal_get_border_link(b.cell, b.side, b.node, &cell, &node), 0);
    ASSERT_TRUE(net.nodes.count({cell, node})) << b.cell << " node " << b.node << " -> " << cell << " " << node;
    EXPECT_TRUE(CompiledNet::same(net.nodes.at({cell, node}), b.at));
    flagged += b.flagged;
  }
  std::printf("%s: %zu border nodes, %zu through the border-link table\n", tag.c_str(), net.border.size(), flagged);
  const ChainStats st = check_every_road(net);
  std::printf("%s: %zu road cells (%zu level 1), %zu links, %zu roads chained (%zu unbranched, whole), longest %zu\n",
              tag.c_str(), net.cell_level.size(), level1, net.links.size(), st.roads, st.simple, st.longest);
  EXPECT_EQ(st.roads, net.by_road.size());
  EXPECT_GT(st.simple, st.roads / 2);
  check_boxes(net, 3000, 400);
  // From a level-1 cell without road data of its own the walk starts in its
  // level-2 parent: the same chain.
  size_t from_fine = 0;
  std::vector<TmqLinkRef> a1(8192), a2(8192);
  for (const auto& [road, keys] : net.by_road) {
    const int32_t cell = keys.front().first;
    if (net.cell_level.at(cell) != 2 || from_fine >= 50) continue;
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
    const int32_t fine = tmq_dal_cell_id_at(1, x1 - 1, y1 - 1, nullptr);
    int32_t n1 = 8192, n2 = 8192;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(cell, road, a1.data(), &n1, -1), 0);
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(fine, road, a2.data(), &n2, -1), 0) << "road " << road;
    ASSERT_EQ(n1, n2);
    EXPECT_EQ(std::memcmp(a1.data(), a2.data(), sizeof(TmqLinkRef) * static_cast<size_t>(n1)), 0);
    ++from_fine;
  }
  // Margin -2 may run on into other roads, but stays one unbroken chain.
  std::vector<TmqLinkRef> list(8192);
  size_t done = 0;
  for (const auto& [road, keys] : net.by_road) {
    if (done++ >= 200) break;
    int32_t count = 8192;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(keys.front().first, road, list.data(), &count, -2), 0);
    net.expect_chain(list.data(), count, 0);
  }
  road_data::expect_nothing_held(e.work);
}

TEST(RoadChainData, SyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "town", 0, false); }

// Dense cells keep their network in level-1 cells beside level-2 ones: sides
// facing several cells resolve through the border-link table.
TEST(RoadChainData, DenseSyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "town_dense", 6, true); }

TEST(RoadChainData, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "monaco", 0, false);
}

TEST(RoadChainData, MonacoDense) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "monaco_dense", 300, true);
}

// ---- drawn networks ----

TEST(RoadChainsDrawn, LoopsAndSingleLinksEndWithoutRepeats) {
  // A triangle, a stem into a loop (a "P": the loop must not be walked
  // twice) and a road of one link; each line a road of its own, so a link.
  road_data::DrawnEngine net(drawn::DrawnMap(R"(
    a-----b     h---i
     \   /          |\
      \ /           k-j
       c
           m----n
  )",
                                             R"(
    | nodes | name      |
    | ab    | Triangle  |
    | bc    | Triangle  |
    | ca    | Triangle  |
    | hi    | Loop Lane |
    | ij    | Loop Lane |
    | jk    | Loop Lane |
    | ki    | Loop Lane |
    | mn    | One Link  |
  )"));
  ASSERT_NE(net.engine, nullptr);
  struct Case {
    const char16_t* road;
    int32_t want;
  } cases[] = {{u"Triangle", 3}, {u"One Link", 1}, {u"Loop Lane", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road, c.road + std::char_traits<char16_t>::length(c.road)));
    TmqLinkRef list[64];
    int32_t count = 64;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(net.cell('a'), net.road(c.road), list, &count, -1), 0);
    EXPECT_EQ(count, c.want);
    expect_unbroken(list, count);
  }
  road_data::expect_nothing_held(net.engine->work);
}

TEST(RoadChainsDrawn, MarginMinusTwoFollowsAnyRoadThroughTwoLinkNodes) {
  // Three roads behind two-link nodes (b, c), then d with three links.
  road_data::DrawnEngine net(drawn::DrawnMap(R"(
                e
                |
    a---b---c---d
                |
                f
  )",
                                             R"(
    | nodes | name        |
    | ab    | First Road  |
    | bc    | Second Road |
    | cd    | Third Road  |
    | de    | North Road  |
    | df    | South Road  |
  )"));
  ASSERT_NE(net.engine, nullptr);
  const int32_t road = net.road(u"First Road");
  TmqLinkRef list[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(net.cell('a'), road, list, &count, -1), 0);
  EXPECT_EQ(count, 1);
  count = 8;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(net.cell('a'), road, list, &count, -2), 0);
  EXPECT_EQ(count, 3);
  expect_unbroken(list, count);
}

// Drawn maps: x = 113.25 degrees is a level-2 cell border.
struct DrawnCase {
  const char* what;
  drawn::DrawnMap map;
  char start;                               // a node letter in the cell the walk starts from
  const char16_t* name;                     // the road collected
  std::vector<std::pair<char, char>> want;  // its links, by end letters ('*' a border node)
};

TEST(RoadChainData, Drawn) {
  const DrawnCase cases[] = {
      {"across a border, past a fork of the same road",
       drawn::DrawnMap(R"(
         A-----B-----C
               |
               D
       )",
                       R"(
         | nodes | name      | class       |
         | ABC   | Fork Road | primary     |
         | BD    | Fork Road | residential |
       )")
           .at_origin(113.2495, 23.05),
       'A',
       u"Fork Road",
       {{'A', '*'}, {'*', 'B'}, {'B', 'C'}}},
      {"a ring",
       drawn::DrawnMap(R"(
         A----B
         |    |
         D----C
       )",
                       R"(
         | nodes | name      |
         | AB    | Ring Road |
         | BC    | Ring Road |
         | CD    | Ring Road |
         | DA    | Ring Road |
       )"),
       'A',
       u"Ring Road",
       {{'A', 'B'}, {'B', 'C'}, {'C', 'D'}, {'D', 'A'}}},
      {"one link",
       drawn::DrawnMap(R"(
         A----B----C
              |
              E----F
       )",
                       R"(
         | nodes | name         |
         | ABC   | Main Street  |
         | BE    | Cross Street |
         | EF    | Stub Lane    |
       )"),
       'F',
       u"Stub Lane",
       {{'E', 'F'}}},
  };
  for (const DrawnCase& k : cases) {
    SCOPED_TRACE(k.what);
    const drawn::DrawnSet set = k.map.compile();
    ASSERT_FALSE(set.dir.empty());
    engine_test::Engine e(set.dir, 8 << 20);
    CompiledNet net;
    net.read(set.map.model);
    ASSERT_FALSE(HasFatalFailure());
    // Every link's reader agrees with its topology on the road id.
    for (const auto& [key, l] : net.links) {
      TmqLinkInfo info;
      ASSERT_EQ(tmq_dal_read_link(key.second, key.first, &info, 1, nullptr, nullptr), 0);
      EXPECT_EQ(info.road_id, l.road);
    }
    const int32_t road = road_data::road_id_named(set.map.model, k.name);
    ASSERT_NE(road, 0);
    const mapc::MapPoint s = set.at(k.start);
    const int32_t cell = tmq_dal_cell_id_at(2, s.x, s.y, nullptr);
    TmqLinkRef list[64];
    int32_t count = 64;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(cell, road, list, &count, -1), 0);
    net.expect_chain(list, count, road);
    // Each wanted link by its end positions (a border end: any border position).
    auto at = [&](char c, const TmqMapPoint& p, int32_t cell_id) {
      if (c != '*') return std::abs(p.x - set.at(c).x) <= 2 && std::abs(p.y - set.at(c).y) <= 2;
      int32_t x0, y0, x1, y1;
      tmq_dal_cell_rect(cell_id, &x0, &y0, &x1, &y1);
      return p.x == x0 || p.x == x1 || p.y == y0 || p.y == y1;
    };
    ASSERT_EQ(static_cast<size_t>(count), k.want.size());
    for (const auto& [from, to] : k.want) {
      bool found = false;
      for (int32_t i = 0; i < count && !found; ++i) {
        const NetLink& l = net.links.at({list[i].cell_id, tmq_link_ref_link(list[i])});
        found = (at(from, l.start, list[i].cell_id) && at(to, l.end, list[i].cell_id)) ||
                (at(to, l.start, list[i].cell_id) && at(from, l.end, list[i].cell_id));
      }
      EXPECT_TRUE(found) << from << "-" << to;
    }
  }
}
#endif

}  // namespace
