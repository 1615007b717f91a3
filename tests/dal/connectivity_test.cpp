// Connectivity: links at a node, chains walked under an acceptor, walking
// straight on, continuation of a higher-level link, nodes in a rectangle and
// the route-shape question. Drawn networks give the chains, connected links
// and walks across a cell border; hand-built cells pin what a drawing cannot
// say (a missing neighbour, node values, bad node records, higher-level link
// numbers, exact link lengths); compiled data sets (the synthetic town,
// Monaco, both with dense cells where level-1 and level-2 road cells meet)
// check them against the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/base/data_files.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/route_service.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#endif

namespace {

std::vector<std::tuple<int32_t, int, int>> refs_of(const TmqLinkRef* list, int32_t count) {
  std::vector<std::tuple<int32_t, int, int>> v;
  for (int32_t i = 0; i < count; ++i)
    v.push_back({list[i].cell_id, tmq_link_ref_link(list[i]), tmq_link_ref_direction(list[i])});
  return v;
}

// Takes candidates of one road id (context), optionally not right after a border crossing.
struct SameRoad {
  int32_t road;
  bool after_crossing = true;
};

int same_road(const TmqDalCell* cell, const uint8_t* arriving, const uint8_t* candidate, const TmqNodeRec*,
              void* context) {
  const auto* want = static_cast<const SameRoad*>(context);
  if (arriving == nullptr && !want->after_crossing) return 0;
  TmqRoadCell r;
  TmqLinkTopo t;
  if (candidate == nullptr || !tmq_dal_road_cell(cell, &r) || !tmq_dal_link_topo(&r, rd_i16(candidate), &t)) return 0;
  return t.road_id == want->road ? 1 : 0;
}

// Two level-1 cells side by side, b east of a:
//   a: a1 -1-> a2 <-4- a3 | b1 -1-> b2 <-2- b3      (road 7)
//      a2 -2-> a4 (north), a5 -3-> a2 (south)     (road 9)
// a3 and b1 are the matching border nodes.
struct Connectivity : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a, b;
  int32_t ym = 0;
  int16_t a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, b1 = 0, b2 = 0, b3 = 0;

  void SetUp() override {
    road_data::side_by_side(a, b);
    ym = (a.y0 + a.y1) / 2;
    const int32_t w = a.x1 - a.x0;
    a1 = a.add_node(a.x0 + w / 8, ym), a2 = a.add_node(a.x0 + w / 2, ym), a3 = a.add_node(a.x1, ym);
    a4 = a.add_node(a.x0 + w / 2, ym + 3000), a5 = a.add_node(a.x0 + w / 2, ym - 3000);
    a.nodes[static_cast<size_t>(a2 - 1)].value = 5;
    a.add_link(a1, a2, 7, 0, 0);
    a.add_link(a2, a4, 9, 0, 0);
    a.add_link(a5, a2, 9, 0, 0);
    a.add_link(a3, a2, 7, 0, 0).net[2] = 2;  // one way, against its direction
    b1 = b.add_node(b.x0, ym), b2 = b.add_node(b.x0 + w / 2, ym), b3 = b.add_node(b.x1 - 100, ym);
    b.add_link(b1, b2, 7, 0, 0).net[2] = 1;
    b.add_link(b3, b2, 7, 0, 0);
    for (auto& l : a.links) l.net[1] = 500u << 5;
    for (auto& l : b.links) l.net[1] = 500u << 5;
    auto border = [](road_fixture::Cell& c, int16_t n, int side, int16_t partner) {
      c.nodes[static_cast<size_t>(n - 1)].border = true;
      c.nodes[static_cast<size_t>(n - 1)].side = side;
      c.nodes[static_cast<size_t>(n - 1)].partner = static_cast<uint16_t>(partner);
    };
    border(a, a3, 2, b1);
    border(b, b1, 0, a3);
    a.neighbour[2] = b.id;
    b.neighbour[0] = a.id;
  }
  void TearDown() override { road_fixture::remove(); }
};

TEST_F(Connectivity, ChainFailuresAndAMissingNeighbour) {
  road_fixture::install({a, b});
  TmqLinkRef list[8];
  int32_t count = 5;
  SameRoad road7{7};
  struct Case {
    int32_t cell, link, node;
    int want;
  } cases[] = {{a.id, 2, a1, kTmqDalBadArgument},  // link not at the node
               {a.id, 0, a2, kTmqDalBadArgument},  {a.id, 5, a2, kTmqDalBadArgument},
               {a.id, 1, 0, kTmqDalBadArgument},   {a.id, 1, 6, kTmqDalBadArgument},
               {-1, 1, a2, kTmqDalBadArgument},    {a.id + 1000000, 1, 1, kTmqDalNoData}};
  for (const Case& c : cases) {
    count = 5;
    EXPECT_EQ(tmq_dal_for_each_node_link(c.cell, c.link, c.node, same_road, 8, &count, list, &road7), c.want)
        << c.link << " " << c.node;
    EXPECT_EQ(count, 0);
  }
  // Without the neighbour's cell both stop at the border.
  road_fixture::install({a});
  ASSERT_EQ(tmq_dal_for_each_node_link(a.id, 1, a2, same_road, 8, &count, list, &road7), 0);
  EXPECT_EQ(refs_of(list, count), (std::vector<std::tuple<int32_t, int, int>>{{a.id, 4, 1}}));
  ASSERT_EQ(tmq_dal_get_connected_links(a.id, a3, 8, &count, list), 0);
  EXPECT_EQ(refs_of(list, count), (std::vector<std::tuple<int32_t, int, int>>{{a.id, 4, 0}}));
  road_data::expect_nothing_held(engine.work);
}

TEST_F(Connectivity, NodePositionsOnlyForNodesThatNameThemselves) {
  road_fixture::install({a, b});
  int32_t x = 0, y = 0;
  tmq_dal_get_node_position(a.id, a2, &x, &y);
  EXPECT_EQ(x, a.nodes[static_cast<size_t>(a2 - 1)].x);
  EXPECT_EQ(y, ym);
  for (int32_t bad : {0, 6, -3}) {
    tmq_dal_get_node_position(a.id, bad, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
  }
  // Node 1's record names itself 7.
  std::vector<uint8_t>& net = *road_fixture::installed(a.id, 3);
  uint8_t* rec = net.data() + rd_i32(net.data() + 56) + 16 + 8;
  wr_u32(rec, (rd_u32(rec) & 0x1FFFFu) | (7u << 17));
  tmq_dal_get_node_position(a.id, 1, &x, &y);
  EXPECT_EQ(x, -1);
  tmq_dal_get_node_position(-1, 1, &x, &y);
  EXPECT_EQ(y, -1);
  road_data::expect_nothing_held(engine.work);
}

TEST_F(Connectivity, NodesInARectangleCountOnPastTheCapacity) {
  road_fixture::install({a, b});
  const int32_t cx = a.nodes[static_cast<size_t>(a2 - 1)].x;
  TmqNodeHit hits[4];
  int32_t count = 0;
  // a2, a4 and a5 (edges included); capacity 0 writes nothing.
  EXPECT_EQ(tmq_dal_find_nodes_in_rect(cx - 10, ym - 3000, cx + 10, ym + 3000, hits, &count), 3);
  EXPECT_EQ(count, 0);
  count = 2;
  EXPECT_EQ(tmq_dal_find_nodes_in_rect(cx - 10, ym - 3000, cx + 10, ym + 3000, hits, &count), 3);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(hits[0].cell_id, a.id);
  EXPECT_EQ(hits[0].node, a2);
  EXPECT_EQ(hits[0].link_count, 4);
  EXPECT_EQ(hits[0].value, 5);
  EXPECT_EQ(hits[0].x, cx);
  EXPECT_EQ(hits[0].y, ym);
  EXPECT_EQ(hits[1].node, a4);
  EXPECT_EQ(hits[1].link_count, 1);
  // Across the border both cells' border nodes are found, a's first.
  count = 4;
  EXPECT_EQ(tmq_dal_find_nodes_in_rect(a.x1 - 5, ym - 5, a.x1 + 5, ym + 5, hits, &count), 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::set<int32_t>({hits[0].cell_id, hits[1].cell_id}), (std::set<int32_t>{a.id, b.id}));
  count = 4;
  EXPECT_EQ(tmq_dal_find_nodes_in_rect(cx + 10, ym, cx - 10, ym, hits, &count), 0);  // inverted
  EXPECT_EQ(count, 0);
}

// A line of `links` links of 1000 m joined by two-link nodes, ending at a
// junction of three links.
road_fixture::Cell line_cell(int32_t id, int links) {
  road_fixture::Cell c;
  c.id = id;
  tmq_dal_cell_rect(id, &c.x0, &c.y0, &c.x1, &c.y1);
  const int32_t y = (c.y0 + c.y1) / 2, step = (c.x1 - c.x0) / (links + 4);
  std::vector<int16_t> n;
  for (int i = 0; i <= links; ++i) n.push_back(c.add_node(c.x0 + step * (i + 1), y));
  for (int i = 0; i < links; ++i) c.add_link(n[static_cast<size_t>(i)], n[static_cast<size_t>(i + 1)], 1, 0, 0);
  const int16_t up = c.add_node(c.x0 + step * (links + 1), y + 100), on = c.add_node(c.x0 + step * (links + 2), y);
  c.add_link(n.back(), up, 2, 0, 0);
  c.add_link(n.back(), on, 3, 0, 0);
  for (auto& l : c.links) l.net[1] = 1000u << 5;
  return c;
}

TEST(WalkLinks, TwentyKilometresOfTwoLinkNodesEndTheWalk) {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  const int32_t id = tmq_dal_cell_id_at(1, 407700000, 83100000, nullptr);
  struct Case {
    int links;
    int want;
  } cases[] = {{5, 1}, {19, 1}, {20, 1}, {21, 0}, {40, 0}};
  for (const Case& c : cases) {
    road_fixture::install({line_cell(id, c.links)});
    TmqWalkContext ctx{id, 1, 0, id, 999};
    EXPECT_EQ(tmq_dal_walk_links(&ctx), c.want) << c.links << " links";
  }
  // A ring never meets a junction or its target.
  road_fixture::Cell ring;
  ring.id = id;
  tmq_dal_cell_rect(id, &ring.x0, &ring.y0, &ring.x1, &ring.y1);
  const int32_t cx = (ring.x0 + ring.x1) / 2, cy = (ring.y0 + ring.y1) / 2;
  const int16_t p = ring.add_node(cx, cy), q = ring.add_node(cx + 500, cy), r = ring.add_node(cx, cy + 500);
  ring.add_link(p, q, 1, 0, 0);
  ring.add_link(q, r, 1, 0, 0);
  ring.add_link(r, p, 1, 0, 0);
  for (auto& l : ring.links) l.net[1] = 700u << 5;
  road_fixture::install({ring});
  TmqWalkContext ctx{id, 1, 1, id, 4};
  EXPECT_EQ(tmq_dal_walk_links(&ctx), 0);
  // A ring of zero-length links adds no metres: the walk still ends.
  for (auto& l : ring.links) l.net[1] = 0;
  road_fixture::install({ring});
  EXPECT_EQ(tmq_dal_walk_links(&ctx), 0);
  road_fixture::remove();
}

TEST(LinkOnPath, StartAndTargetOnTheShape) {
  const int32_t c1 = 1001, c2 = 1002;
  auto ref = [](int32_t cell, int link, int dir) {
    return TmqLinkRef{static_cast<uint32_t>(link) | (static_cast<uint32_t>(dir) << 16) | (1u << 19), cell};
  };
  const TmqLinkRef shape[] = {ref(c1, 5, 0), ref(c1, 6, 1), ref(c2, 2, 0)};
  struct Case {
    const char* what;
    TmqWalkContext ctx;
    int want;
  } cases[] = {
      {"both on, direction matches", {c1, 6, 1, c2, 2}, 1},
      {"direction differs", {c1, 6, 0, c2, 2}, 0},
      {"direction 2 ignores the shape's codes", {c1, 6, 2, c2, 2}, 1},
      {"direction -1 ignores them too", {c1, 5, -1, c2, 2}, 1},
      {"target off the shape", {c1, 5, 0, c2, 3}, 0},
      {"target is the start", {c1, 5, 0, c1, 5}, 1},
      {"start off the shape", {c2, 5, 0, c2, 2}, 0},
      {"target earlier on the shape", {c2, 2, 0, c1, 5}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_dal_is_link_on_shape(&c.ctx, shape, 3), c.want) << c.what;
  TmqWalkContext ctx{c1, 5, 0, c1, 5};
  EXPECT_EQ(tmq_dal_is_link_on_shape(&ctx, shape, 0), 0);
  EXPECT_EQ(tmq_dal_is_link_on_shape(nullptr, shape, 3), 0);
}

// The route's shape comes through the route module's service record: its
// 12-byte entries, passed ones included.
TEST(LinkOnPath, ShapeOfTheCurrentRouteThroughTheRouteService) {
  const int32_t c1 = 1001, c2 = 1002;
  struct Route {
    std::vector<TmqDalRouteShapeEntry> entries;
    static int32_t shape(void* self, const TmqDalRouteShapeEntry** out) {
      auto* r = static_cast<Route*>(self);
      *out = r->entries.empty() ? nullptr : r->entries.data();
      return static_cast<int32_t>(r->entries.size());
    }
  } route;
  route.entries = {{0, 5u | (2u << 29), c1}, {0, 6u | (1u << 16), c1}, {0, 2u, c2}};  // the first one passed
  const TmqDalRouteService service{&route, Route::shape};
  const TmqWalkContext on{c1, 6, 1, c2, 2}, passed{c1, 5, 0, c2, 2}, off{c1, 7, 0, c2, 2};
  // No route service yet: no route.
  EXPECT_EQ(tmq_dal_is_link_on_path(&on), 0);
  tmq_dal_set_route_service(&service);
  EXPECT_EQ(tmq_dal_is_link_on_path(&on), 1);
  EXPECT_EQ(tmq_dal_is_link_on_path(&passed), 1);
  EXPECT_EQ(tmq_dal_is_link_on_path(&off), 0);
  EXPECT_EQ(tmq_dal_is_link_on_path(nullptr), 0);
  route.entries.clear();  // the route is gone
  EXPECT_EQ(tmq_dal_is_link_on_path(&on), 0);
  tmq_dal_set_route_service(nullptr);
  EXPECT_EQ(tmq_dal_route_service()->get_shape_buffer(nullptr, nullptr), 0);
}

TEST_F(Connectivity, ContinuationOfAHigherLevelLink) {
  a.links[0].level2 = 5;  // a1 -> a2
  a.links[3].level2 = 5;  // a3 -> a2, starting on the border
  a.links[1].level4 = 5;
  road_fixture::install({a, b});
  const int32_t parent = tmq_dal_cell_id_at(2, a.x0 + 1, a.y0 + 1, nullptr);
  int32_t cell = 0, node = 9;
  const road_fixture::Node& n1 = a.nodes[static_cast<size_t>(a1 - 1)];
  EXPECT_EQ(tmq_dal_find_link_across_border(parent, 5, n1.x, n1.y, &cell, &node), 0);
  EXPECT_EQ(cell, a.id);
  EXPECT_EQ(node, a1);
  // On the border: the cell east of it comes first, a is its neighbour.
  EXPECT_EQ(tmq_dal_find_link_across_border(parent, 5, a.x1, ym, &cell, &node), 0);
  EXPECT_EQ(cell, a.id);
  EXPECT_EQ(node, a3);
  // The end node when the start node is elsewhere.
  const road_fixture::Node& n2 = a.nodes[static_cast<size_t>(a2 - 1)];
  EXPECT_EQ(tmq_dal_find_link_across_border(parent, 5, n2.x, n2.y, &cell, &node), 0);
  EXPECT_EQ(node, a2);
  // Level 1: the link's own number.
  EXPECT_EQ(tmq_dal_find_link_across_border(a.id, 2, n2.x, n2.y, &cell, &node), 0);
  EXPECT_EQ(node, a2);
  // Not there, or not a network level.
  EXPECT_EQ(tmq_dal_find_link_across_border(parent, 6, n1.x, n1.y, &cell, &node), 1);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(node, 0);
  EXPECT_EQ(tmq_dal_find_link_across_border(parent, 5, n1.x + 1, n1.y, &cell, &node), 1);
  const int32_t level3 = tmq_dal_cell_id_at(3, a.x0 + 1, a.y0 + 1, nullptr);
  EXPECT_EQ(tmq_dal_find_link_across_border(level3, 5, n1.x, n1.y, &cell, &node), kTmqDalBadArgument);
  const int32_t level4 = tmq_dal_cell_id_at(4, a.x0 + 1, a.y0 + 1, nullptr);
  EXPECT_EQ(tmq_dal_find_link_across_border(level4, 5, n1.x, n1.y, &cell, &node), 1);
  const road_fixture::Node& n4 = a.nodes[static_cast<size_t>(a4 - 1)];
  EXPECT_EQ(tmq_dal_find_link_across_border(level4, 5, n4.x, n4.y, &cell, &node), 0);
  EXPECT_EQ(node, a4);
}

#ifdef NAVI_HAVE_MAPC
// ---- drawn networks ----

// Main Street runs west to east across a level-2 cell border (between b and
// f, 113.25 degrees): a-b two-way, b-f one way eastwards but digitised from f (so its code
// says "against"), f-g two-way digitised from g. Cross Street meets it at b
// from the north (d) and the south (h).
struct ConnectivityDrawn : ::testing::Test {
  using Link = road_data::DrawnEngine::Link;
  road_data::DrawnEngine net{drawn::DrawnMap(R"(
           d
           |
     a-----b-----f----g
           |
           h
  )",
                                             R"(
    | nodes | name         | oneway |
    | ab    | Main Street  |        |
    | fb    | Main Street  | -1     |
    | gf    | Main Street  |        |
    | bd    | Cross Street |        |
    | hb    | Cross Street |        |
  )")
                                 .at_origin(113.2493, 23.05)};
  int32_t west = 0, east = 0;

  void SetUp() override {
    ASSERT_NE(net.engine, nullptr);
    west = net.road_cell('b'), east = net.road_cell('f');
    ASSERT_NE(west, east);
  }
  void TearDown() override { road_data::expect_nothing_held(net.engine->work); }

  static std::vector<std::tuple<int32_t, int, int>> refs(std::initializer_list<Link> links) {
    std::vector<std::tuple<int32_t, int, int>> v;
    for (const Link& l : links) v.push_back({l.cell, l.link, l.direction});
    return v;
  }
};

TEST_F(ConnectivityDrawn, ChainCrossesTheBorderWithTheNeighboursCellId) {
  const Link ab = net.link('a', 'b', west), bd = net.link('b', 'd', west);
  const int32_t b = net.node('b', west);
  TmqLinkRef list[8];
  int32_t count = -1;
  SameRoad main_street{net.road(u"Main Street")};
  ASSERT_EQ(tmq_dal_for_each_node_link(west, ab.link, b, same_road, 8, &count, list, &main_street), 0);
  // From b east to the border, on in the east cell to f, then to g.
  const auto want = refs({net.link('b', '*', west), net.link('*', 'f', east), net.link('f', 'g', east)});
  EXPECT_EQ(refs_of(list, count), want);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(tmq_link_ref_level(list[i]), 2);  // road-record flags bits 4-5
  EXPECT_EQ(list[3].code, 0u);

  // Full list: stops at the capacity.
  ASSERT_EQ(tmq_dal_for_each_node_link(west, ab.link, b, same_road, 2, &count, list, &main_street), 0);
  EXPECT_EQ(count, 2);
  // Nothing taken right after a crossing: what was found so far.
  SameRoad no_crossing{main_street.road, false};
  ASSERT_EQ(tmq_dal_for_each_node_link(west, ab.link, b, same_road, 8, &count, list, &no_crossing), 0);
  EXPECT_EQ(refs_of(list, count), refs({net.link('b', '*', west)}));
  // Cross Street from b-d's end b: on to h, which ends it.
  SameRoad cross_street{net.road(u"Cross Street")};
  ASSERT_NE(cross_street.road, main_street.road);
  ASSERT_EQ(tmq_dal_for_each_node_link(west, bd.link, b, same_road, 8, &count, list, &cross_street), 0);
  EXPECT_EQ(refs_of(list, count), refs({net.link('b', 'h', west)}));
  // Starting at a border node whose only link is the given one: on in the east cell.
  ASSERT_EQ(tmq_dal_for_each_node_link(west, net.link('b', '*', west).link, net.node('*', west), same_road, 8, &count,
                                       list, &main_street),
            0);
  EXPECT_EQ(refs_of(list, count), refs({net.link('*', 'f', east), net.link('f', 'g', east)}));
}

TEST_F(ConnectivityDrawn, ConnectedLinksCarryOneWayCodesAndFollowTheBorder) {
  const Link to_border = net.link('b', '*', west), from_border = net.link('*', 'f', east);
  TmqLinkRef list[8];
  int32_t count = 0;
  // The four links at b, by number, each with its one-way code in place of the level.
  ASSERT_EQ(tmq_dal_get_connected_links(west, net.node('b', west), 8, &count, list), 0);
  std::vector<Link> at_b = {net.link('a', 'b', west), net.link('b', 'd', west), net.link('h', 'b', west), to_border};
  std::sort(at_b.begin(), at_b.end(), [](const Link& x, const Link& y) { return x.link < y.link; });
  std::vector<std::tuple<int32_t, int, int>> want;
  for (const Link& l : at_b) want.push_back({west, l.link, 0});
  EXPECT_EQ(refs_of(list, count), want);
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ(tmq_link_ref_level(list[i]), tmq_link_ref_link(list[i]) == to_border.link ? 2 : 0) << i;
  // At the border node: its own link, then the partner's link in the east cell.
  ASSERT_EQ(tmq_dal_get_connected_links(west, net.node('*', west), 8, &count, list), 0);
  EXPECT_EQ(refs_of(list, count), (std::vector<std::tuple<int32_t, int, int>>{{west, to_border.link, 0},
                                                                              {east, from_border.link, 0}}));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tmq_link_ref_level(list[1]), 2);
  // Capacity 1 at the east cell's border node: its own link only.
  ASSERT_EQ(tmq_dal_get_connected_links(east, net.node('*', east), 1, &count, list), 0);
  EXPECT_EQ(refs_of(list, count), (std::vector<std::tuple<int32_t, int, int>>{{east, from_border.link, 0}}));
  // Node numbers outside the cell.
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(west, 6, &c), 0);
  TmqRoadCell rc;
  ASSERT_TRUE(tmq_dal_road_cell(&c, &rc));
  const int32_t nodes = rc.node_count;
  tmq_dal_release_cell(&c);
  EXPECT_EQ(tmq_dal_get_connected_links(west, 0, 8, &count, list), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_get_connected_links(west, nodes + 1, 8, &count, list), kTmqDalBadArgument);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tmq_dal_get_connected_links(-1, 1, 8, &count, list), kTmqDalBadArgument);
}

TEST_F(ConnectivityDrawn, WalkingStraightOn) {
  const Link ab = net.link('a', 'b', west), bd = net.link('b', 'd', west), to_border = net.link('b', '*', west);
  const Link fg = net.link('f', 'g', east), gf = net.link('g', 'f', east), from_border = net.link('*', 'f', east);
  auto walk = [](const Link& from, int direction, const Link& target) {
    return TmqWalkContext{from.cell, static_cast<int16_t>(from.link), static_cast<int8_t>(direction), target.cell,
                          static_cast<int16_t>(target.link)};
  };
  struct Case {
    const char* what;
    TmqWalkContext ctx;
    int want;
  } cases[] = {
      {"junction at the end node", walk(ab, ab.direction, fg), 1},
      {"start is the target", walk(ab, ab.direction, ab), 0},
      {"dead end", walk(fg, fg.direction, bd), 0},
      {"across the border to a junction", walk(gf, gf.direction, bd), 1},
      {"target before the junction", walk(gf, gf.direction, to_border), 0},
      // One way towards f: on to g, a dead end (read as along, the walk would reach b).
      {"direction from the one-way code", walk(from_border, 7, bd), 0},
      {"no one-way code, direction unknown", walk(fg, -1, bd), 0},
      {"missing cell", TmqWalkContext{west + 1000000, 1, 0, west, 1}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_dal_walk_links(&c.ctx), c.want) << c.what;
  EXPECT_EQ(tmq_dal_walk_links(nullptr), 0);
  // b-f is one way eastwards, so the walk runs b -> f -> g: a dead end, or the
  // target on the way.
  TmqWalkContext ctx = walk(to_border, 3, bd);
  EXPECT_EQ(tmq_dal_walk_links(&ctx), 0);
  ctx = walk(to_border, 3, fg);
  EXPECT_EQ(tmq_dal_walk_links(&ctx), 0);
}

struct DataLink {
  int32_t start, end;  // node numbers
  int32_t road;
  uint32_t oneway;
};

struct DataCell {
  int level = 0;
  std::vector<DataLink> links;               // link k at k - 1
  std::vector<TmqNodeRec> nodes;             // node k at k - 1
};

// Every road cell of the data set under the model's roads, read from the tables.
std::map<int32_t, DataCell> read_cells(const mapc::MapModel& model) {
  const road_data::Box box = road_data::model_box(model);
  std::map<int32_t, DataCell> out;
  for (int level : {1, 2}) {
    road_data::for_each_step(box, level, [&](int32_t x, int32_t y) {
      const int32_t id = tmq_dal_cell_id_at(level, x, y, nullptr);
      TmqDalCell c;
      if (out.count(id) || tmq_dal_get_cell(id, 6, &c) != 0) return;
      TmqRoadCell r;
      if (c.cell_id == id && tmq_dal_road_cell(&c, &r)) {
        DataCell& d = out[id];
        d.level = level;
        for (int32_t k = 1; k <= r.link_count; ++k) {
          TmqLinkTopo t{};
          tmq_dal_link_topo(&r, k, &t);
          d.links.push_back({t.start_node, t.end_node, t.road_id, rd_u32(tmq_dal_link_net(&r, k) + 8) & 3});
        }
        for (int32_t k = 1; k <= r.node_count; ++k) {
          TmqNodeRec n{};
          tmq_dal_node_rec(&r, k, &n);
          d.nodes.push_back(n);
        }
      }
      tmq_dal_release_cell(&c);
    });
  }
  return out;
}

void check_data_set(const mapc::MapModel& model, const std::string& tag, size_t max_road_records) {
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  tmq_dal_install_callbacks(e.work);
  const std::map<int32_t, DataCell> cells = read_cells(model);
  ASSERT_GT(cells.size(), 1u);
  size_t level1 = 0, border_nodes = 0, chains = 0, chain_links = 0, crossings = 0;
  std::vector<TmqLinkRef> list(4096);
  for (const auto& [id, d] : cells) {
    level1 += d.level == 1;
    for (int32_t k = 1; k <= static_cast<int32_t>(d.nodes.size()); ++k) {
      const TmqNodeRec& n = d.nodes[static_cast<size_t>(k - 1)];
      // The links at a node are those whose topology names it (as start and end for a loop).
      std::multiset<int> want, got;
      for (size_t l = 0; l < d.links.size(); ++l) {
        if (d.links[l].start == k) want.insert(static_cast<int>(l + 1));
        if (d.links[l].end == k) want.insert(static_cast<int>(l + 1));
      }
      int32_t count = 0;
      ASSERT_EQ(tmq_dal_get_connected_links(id, k, 4096, &count, list.data()), 0);
      int32_t i = 0;
      for (; i < count && list[static_cast<size_t>(i)].cell_id == id; ++i) {
        const int link = tmq_link_ref_link(list[static_cast<size_t>(i)]);
        got.insert(link);
        EXPECT_EQ(static_cast<uint32_t>(tmq_link_ref_level(list[static_cast<size_t>(i)])),
                  d.links[static_cast<size_t>(link - 1)].oneway);
      }
      EXPECT_EQ(got, want) << id << " node " << k;
      if (tmq_node_on_border(n)) {
        ++border_nodes;
        int32_t other = -1, other_node = 0;
        ASSERT_EQ(tmq_dal_get_border_link(id, tmq_node_side(n), k, &other, &other_node), 0);
        if (other != -1 && cells.count(other)) {
          // The neighbour's links follow, at the same place.
          std::multiset<int> across, listed;
          for (size_t l = 0; l < cells.at(other).links.size(); ++l) {
            if (cells.at(other).links[l].start == other_node) across.insert(static_cast<int>(l + 1));
            if (cells.at(other).links[l].end == other_node) across.insert(static_cast<int>(l + 1));
          }
          for (; i < count; ++i) {
            EXPECT_EQ(list[static_cast<size_t>(i)].cell_id, other);
            listed.insert(tmq_link_ref_link(list[static_cast<size_t>(i)]));
          }
          EXPECT_EQ(listed, across) << id << " node " << k;
          const TmqNodeRec& m = cells.at(other).nodes[static_cast<size_t>(other_node - 1)];
          EXPECT_TRUE(m.x == n.x && m.y == n.y);
        }
      }
      if (!tmq_node_on_border(n)) {
        EXPECT_EQ(i, count) << id << " node " << k;
      }
      int32_t x = 0, y = 0;
      tmq_dal_get_node_position(id, k, &x, &y);
      EXPECT_TRUE(x == n.x && y == n.y) << id << " node " << k;
    }
    // Chains of one road from each link's end node: each link starts where the
    // one before it ended, in its cell's tables.
    for (int32_t l = 1; l <= static_cast<int32_t>(d.links.size()) && chains < 400; l += 7) {
      const DataLink& first = d.links[static_cast<size_t>(l - 1)];
      SameRoad road{first.road};
      int32_t count = 0;
      ASSERT_EQ(tmq_dal_for_each_node_link(id, l, first.end, same_road, 256, &count, list.data(), &road), 0);
      ++chains;
      chain_links += static_cast<size_t>(count);
      const TmqNodeRec* prev = &d.nodes[static_cast<size_t>(first.end - 1)];
      int32_t prev_cell = id;
      for (int32_t i = 0; i < count; ++i) {
        const TmqLinkRef& r = list[static_cast<size_t>(i)];
        const DataCell& c = cells.at(r.cell_id);
        const DataLink& link = c.links[static_cast<size_t>(tmq_link_ref_link(r) - 1)];
        EXPECT_EQ(link.road, first.road);
        const bool along = tmq_link_ref_direction(r) == 0;
        const TmqNodeRec& from = c.nodes[static_cast<size_t>((along ? link.start : link.end) - 1)];
        const TmqNodeRec& to = c.nodes[static_cast<size_t>((along ? link.end : link.start) - 1)];
        EXPECT_TRUE(from.x == prev->x && from.y == prev->y) << id << " chain from " << l << " at " << i;
        crossings += r.cell_id != prev_cell;
        prev = &to;
        prev_cell = r.cell_id;
      }
    }
    // Walking straight on: a junction at the first node, or a dead end there.
    for (int32_t l = 1; l <= static_cast<int32_t>(d.links.size()); l += 3) {
      const DataLink& link = d.links[static_cast<size_t>(l - 1)];
      const TmqNodeRec& end = d.nodes[static_cast<size_t>(link.end - 1)];
      TmqWalkContext ctx{id, static_cast<int16_t>(l), 0, -5, 1};
      if (tmq_node_link_count(end) >= 3) {
        EXPECT_EQ(tmq_dal_walk_links(&ctx), 1) << id << " " << l;
      }
      if (tmq_node_link_count(end) == 1 && !tmq_node_on_border(end)) {
        EXPECT_EQ(tmq_dal_walk_links(&ctx), 0);
      }
      // The target right behind the first two-link node comes first.
      if (tmq_node_link_count(end) == 2 && !tmq_node_on_border(end)) {
        int32_t count = 0;
        ASSERT_EQ(tmq_dal_get_connected_links(id, link.end, 4, &count, list.data()), 0);
        ASSERT_EQ(count, 2);
        const int other = tmq_link_ref_link(list[0]) == l ? tmq_link_ref_link(list[1]) : tmq_link_ref_link(list[0]);
        if (other != l) {
          ctx.target_cell = id;
          ctx.target_link = static_cast<int16_t>(other);
          EXPECT_EQ(tmq_dal_walk_links(&ctx), 0) << id << " " << l;
        }
      }
    }
    // A level-2 link's continuation at its start node is the link itself.
    if (d.level == 2)
      for (int32_t l = 1; l <= static_cast<int32_t>(d.links.size()); l += 11) {
        const TmqNodeRec& s = d.nodes[static_cast<size_t>(d.links[static_cast<size_t>(l - 1)].start - 1)];
        int32_t cell = 0, node = 0;
        ASSERT_EQ(tmq_dal_find_link_across_border(id, l, s.x, s.y, &cell, &node), 0) << id << " " << l;
        EXPECT_EQ(cell, id);
        EXPECT_EQ(node, d.links[static_cast<size_t>(l - 1)].start);
      }
  }
  // Nodes in rectangles around level-1 cells agree with the tables.
  size_t rects = 0;
  for (const auto& [id, d] : cells) {
    if (d.level != 1 || d.nodes.empty() || rects >= 20) continue;
    ++rects;
    const TmqNodeRec& mid = d.nodes[d.nodes.size() / 2];
    const int32_t rx0 = mid.x - 2000, ry0 = mid.y - 2000, rx1 = mid.x + 2000, ry1 = mid.y + 2000;
    int32_t expected = 0;
    for (const auto& [other, od] : cells)
      if (od.level == 1)
        for (const TmqNodeRec& n : od.nodes) expected += n.x >= rx0 && n.x <= rx1 && n.y >= ry0 && n.y <= ry1;
    std::vector<TmqNodeHit> hits(4096);
    int32_t count = 4096;
    const int32_t found = tmq_dal_find_nodes_in_rect(rx0, ry0, rx1, ry1, hits.data(), &count);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(count, found);
    for (int32_t i = 0; i < count; ++i) {
      const TmqNodeHit& h = hits[static_cast<size_t>(i)];
      const TmqNodeRec& n = cells.at(h.cell_id).nodes[h.node - 1];
      EXPECT_TRUE(n.x == h.x && n.y == h.y && tmq_node_link_count(n) == h.link_count);
    }
    count = 0;
    EXPECT_EQ(tmq_dal_find_nodes_in_rect(rx0, ry0, rx1, ry1, hits.data(), &count), expected);
  }
  std::printf("%s: %zu road cells (%zu level 1), %zu border nodes, %zu chains of %zu links, %zu crossings\n",
              tag.c_str(), cells.size(), level1, border_nodes, chains, chain_links, crossings);
  EXPECT_GT(level1, 0u);
  EXPECT_GT(border_nodes, 0u);
  EXPECT_GT(crossings, 0u);
  road_data::expect_nothing_held(e.work);
}

TEST(ConnectivityData, DenseSyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "conn_town", 6); }

TEST(ConnectivityData, DenseMonaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "conn_monaco", 300);
}
#endif

}  // namespace
