// Cross roads ahead of a link. Hand-built cells (through the outside cell
// provider) pin the approach, the exploration, the exit rules, the order and
// the limits; compiled data sets (the synthetic town, Monaco) are checked
// against an independent walk over the node-link tables.
#include "dal/road_network/cross_roads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/base/data_files.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/road_records.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#endif

namespace {

std::vector<uint8_t> utf16(const std::u16string& s) { return road_data::utf16_bytes(s, true); }

// Length, class value, bearings (degrees, along and against) and one-way code.
void set_net(road_fixture::Link& l, uint32_t length, uint32_t cls, uint32_t along, uint32_t against,
             uint32_t oneway = 0) {
  l.net[1] = (length << 5) | cls;
  l.net[2] = ((along / 2) << 24) | ((against / 2) << 16) | oneway;
}

road_fixture::Link& named(road_fixture::Link& l, const std::u16string& name) {
  if (!name.empty()) l.name = utf16(name);
  return l;
}

struct Found {
  int32_t cell;
  int link;
  std::u16string name;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Found& f) {
  return o << "{" << f.cell << "," << f.link << "," << std::string(f.name.begin(), f.name.end()) << "}";
}

std::vector<Found> found(const TmqCrossRoad* r, int32_t n) {
  std::vector<Found> v;
  for (int32_t i = 0; i < n; ++i) v.push_back({r[i].cell_id, r[i].link, std::u16string(r[i].name)});
  return v;
}

// ---- the small routines ----

TEST(CrossRoadRoutines, TurnAngleSectorAndKey) {
  struct {
    int32_t arrival, departure, angle;
  } angles[] = {{90, 90, 0},   {90, 180, 90},  {90, 0, -90},   {0, 270, 270},  {0, 271, -89},
                {180, 89, -91 + 360}, {0, 510, 150}, {510, 0, -150 + 360}, {100, 371, -89}, {0, 1000, 280 - 360}};
  for (const auto& c : angles)
    EXPECT_EQ(tmq_dal_cross_turn_angle(c.arrival, c.departure), c.angle) << c.arrival << " " << c.departure;
  for (int a = -1000; a <= 1000; ++a) {
    const int32_t t = tmq_dal_cross_turn_angle(0, a);
    EXPECT_TRUE(t >= -90 && t <= 270) << a;
    EXPECT_EQ(((t - a) % 360 + 360) % 360, 0) << a;
  }
  struct {
    int32_t angle;
    int sector;
  } sectors[] = {{-29, 1}, {30, 1},   {0, 1},    {151, 2},  {210, 2},  {31, 3},   {60, 3},  {-59, 4},
                 {-30, 4}, {61, 5},   {90, 5},   {-89, 6},  {-60, 6},  {121, 7},  {150, 7}, {211, 8},
                 {240, 8}, {91, 9},   {120, 9},  {241, 10}, {270, 10}, {-90, 11}, {-1, 1}};
  for (const auto& c : sectors) EXPECT_EQ(tmq_dal_angle_sector(c.angle), c.sector) << c.angle;
  EXPECT_EQ(tmq_dal_cross_road_key(0, 0), 1 << 24);
  EXPECT_EQ(tmq_dal_cross_road_key(90, 30000), 5 * (1 << 24) + 30000);
  EXPECT_EQ(tmq_dal_cross_road_key(-90, 29999), 11 * (1 << 24) + 29999);
  EXPECT_EQ(tmq_dal_cross_road_key(0, 30001), 0x0FFFFFFF);
  EXPECT_GT(tmq_dal_cross_road_key(0, 30001), tmq_dal_cross_road_key(-90, 30000));
}

TEST(CrossRoadRoutines, NodeListsPassabilityAndInsertPosition) {
  TmqCrossRoadNode nodes[6] = {};
  const int32_t keys[6] = {50, 10, 30, 30, 70, 10};
  for (int i = 0; i < 6; ++i) nodes[i].key = keys[i], nodes[i].link = static_cast<int16_t>(10 + i),
                               nodes[i].state = kTmqCrossHandled;
  nodes[4].state = kTmqCrossOpen;
  nodes[5].state = kTmqCrossOpen;
  EXPECT_EQ(tmq_dal_next_open_node(nodes, 6), 4);
  EXPECT_EQ(tmq_dal_next_open_node(nodes, 4), -1);
  EXPECT_EQ(tmq_dal_node_list_has_link(12, nodes, 6), 1);
  EXPECT_EQ(tmq_dal_node_list_has_link(15, nodes, 5), 0);
  EXPECT_EQ(tmq_dal_node_list_has_link(15, nodes, 6), 1);

  // Inserting one by one keeps the order list sorted by key, for every size.
  for (int m = 0; m <= 6; ++m) {
    int16_t order[8] = {};
    for (int k = 0; k < m; ++k) {
      const int32_t pos = tmq_dal_key_insert_pos(nodes[k].key, nodes, order, k);
      ASSERT_GE(pos, 0);
      ASSERT_LE(pos, k);
      for (int j = k; j > pos; --j) order[j] = order[j - 1];
      order[pos] = static_cast<int16_t>(k);
    }
    for (int k = 1; k < m; ++k) EXPECT_LE(nodes[order[k - 1]].key, nodes[order[k]].key) << m;
  }
  int16_t order[4] = {1, 2, 0, 4};  // keys 10 30 50 70
  EXPECT_EQ(tmq_dal_key_insert_pos(5, nodes, order, 4), 0);
  EXPECT_EQ(tmq_dal_key_insert_pos(10, nodes, order, 4), 0);  // in front of an equal key
  EXPECT_EQ(tmq_dal_key_insert_pos(40, nodes, order, 4), 2);
  EXPECT_EQ(tmq_dal_key_insert_pos(70, nodes, order, 4), 3);
  EXPECT_EQ(tmq_dal_key_insert_pos(99, nodes, order, 4), 4);
  EXPECT_EQ(tmq_dal_key_insert_pos(99, nodes, order, 0), 0);

  uint8_t net[12] = {};
  TmqNodeLink out{0, 0, 0, 1}, in{0, 1, 0, 1};
  const int want[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};  // by one-way code: {out, in}
  for (uint32_t code = 0; code < 4; ++code) {
    wr_u32(net + 8, 0xFFFF0000u | code);
    EXPECT_EQ(tmq_dal_link_passable(&out, net), want[code][0]) << code;
    EXPECT_EQ(tmq_dal_link_passable(&in, net), want[code][1]) << code;
  }
}

// ---- hand-built cells ----

// Two level-1 cells side by side (b east of a). Bearings are degrees
// clockwise from north: east 90, south 180, west 270.
struct CrossRoads : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a, b;
  int32_t ym = 0, w = 0;
  void SetUp() override {
    road_data::side_by_side(a, b);
    ym = a.y0 + (a.y1 - a.y0) / 2;
    w = a.x1 - a.x0;
    a.neighbour[1] = b.id;
    b.neighbour[3] = a.id;
  }
  void TearDown() override { road_fixture::remove(); }

  road_fixture::Link& link(road_fixture::Cell& c, int16_t from, int16_t to) { return c.add_link(from, to, 1, 0, 0); }

  // Main road west to east: n1 -L1- n2 -L2- n3 (L2 digitised n3 to n2, one
  // way against). At the junction n3:
  //   L3 east, "Main", class 3 (explored through) to n4
  //   L4 south "Second", class 2, 150 m              -> sector 5
  //   L5 bearing 10, "Third", class 1, 50 m          -> sector 6
  //   L8 "Fourth", class 1, one way into n3          -> never taken
  // At n4: L6 east `far_name` class 1, `far_length` m -> sector 1
  //        L7 south, unnamed, class 1, 10 m to a dead end.
  void town(const std::u16string& far_name = u"Far", uint32_t far_length = 400) {
    const int16_t n1 = a.add_node(a.x0 + w / 10, ym), n2 = a.add_node(a.x0 + 2 * w / 10, ym),
                  n3 = a.add_node(a.x0 + 3 * w / 10, ym), n4 = a.add_node(a.x0 + 4 * w / 10, ym),
                  n5 = a.add_node(a.x0 + 3 * w / 10, ym - 500), n6 = a.add_node(a.x0 + 3 * w / 10 + 20, ym + 500),
                  n7 = a.add_node(a.x0 + 5 * w / 10, ym), n8 = a.add_node(a.x0 + 4 * w / 10, ym - 100),
                  n9 = a.add_node(a.x0 + 3 * w / 10 - 50, ym + 500);
    set_net(named(link(a, n1, n2), u"Main"), 100, 1, 90, 270);            // L1
    set_net(named(link(a, n3, n2), u"Main"), 200, 1, 270, 90, 2);         // L2
    set_net(named(link(a, n3, n4), u"Main"), 300, 3, 90, 270);            // L3
    set_net(named(link(a, n3, n5), u"Second"), 150, 2, 180, 0);           // L4
    set_net(named(link(a, n3, n6), u"Third"), 50, 1, 10, 190);            // L5
    set_net(named(link(a, n4, n7), far_name), far_length, 1, 90, 270);    // L6
    set_net(link(a, n4, n8), 10, 1, 180, 0);                              // L7
    set_net(named(link(a, n9, n3), u"Fourth"), 60, 1, 170, 350, 1);       // L8
  }
};

TEST_F(CrossRoads, ExitsBySectorThenDistanceWithTheirRecords) {
  town();
  road_fixture::install({a});
  TmqCrossRoad r[8];
  std::memset(static_cast<void*>(r), 0x5A, sizeof r);
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  // L6 straight on ends the search but is reported first; then L4 (sector 5), L5 (sector 6).
  const std::vector<Found> want = {{a.id, 6, u"Far"}, {a.id, 4, u"Second"}, {a.id, 5, u"Third"}};
  EXPECT_EQ(found(r, count), want);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(r[0].distance, 200 + 300 + 400);
  EXPECT_EQ(r[0].angle, 0);
  EXPECT_EQ(r[1].distance, 350);
  EXPECT_EQ(r[1].angle, 90);
  EXPECT_EQ(r[2].distance, 250);
  EXPECT_EQ(r[2].angle, -80);
  EXPECT_EQ(r[0].name_length, 6);
  EXPECT_EQ(r[1].name_length, 12);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].direction, 0);
    EXPECT_EQ(r[i].cell_id2, a.id);
    EXPECT_EQ(r[i].link2, r[i].link);
  }
  EXPECT_EQ(r[0].far_node, 7);
  EXPECT_EQ(r[0].x, a.nodes[6].x);
  EXPECT_EQ(r[0].y, a.nodes[6].y);
  EXPECT_EQ(r[1].far_node, 5);
  EXPECT_EQ(r[1].y, ym - 500);
  // The records are cleared before they are filled; unused ones stay cleared.
  TmqCrossRoad zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  TmqCrossRoad copy = r[1];
  std::memset(copy.name, 0, sizeof copy.name);
  copy.cell_id = copy.cell_id2 = copy.x = copy.y = copy.distance = 0;
  copy.link = copy.link2 = copy.far_node = copy.angle = 0;
  copy.direction = copy.name_length = 0;
  EXPECT_EQ(std::memcmp(&copy, &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&r[3], &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&r[7], &zero, sizeof zero), 0);
}

TEST_F(CrossRoads, CapacityCountingAndLimits) {
  town();
  road_fixture::install({a});
  TmqCrossRoad r[4];
  struct Case {
    int32_t limit, capacity;
    std::vector<int> links;  // reported, in order
    int32_t count;
  } cases[] = {
      {5000, 2, {6, 4}, 2},  // stops at the capacity
      {5000, 0, {}, 3},      // counts only
      {-1, 0, {}, 0},        // a negative limit explores nothing
      {0, 4, {}, 0},         // the first branch lies beyond the limit
      {-5, 4, {}, 0},
      {300, 4, {5}, 1},      // L3 (500 m) ends the exploration before L4 is handled
      {899, 4, {4, 5}, 2},   // L6 (900 m) is never handled
      {900, 4, {6, 4, 5}, 3},
  };
  for (const Case& c : cases) {
    std::memset(static_cast<void*>(r), 0x5A, sizeof r);
    int32_t count = c.capacity;
    ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, c.limit, r, &count), 0) << c.limit;
    EXPECT_EQ(count, c.count) << c.limit << " " << c.capacity;
    for (size_t i = 0; i < c.links.size(); ++i) EXPECT_EQ(r[i].link, c.links[i]) << c.limit << " " << i;
    if (c.capacity == 0) {
      EXPECT_EQ(r[0].cell_id, 0x5A5A5A5A);  // nothing written
    }
  }
  // No count: nothing written or reported.
  std::memset(static_cast<void*>(r), 0x5A, sizeof r);
  EXPECT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, nullptr), 0);
  EXPECT_EQ(r[0].cell_id, 0x5A5A5A5A);
}

TEST_F(CrossRoads, StraightExitOfTheSameNameDoesNotEndTheSearch) {
  town(u"Main");
  road_fixture::install({a});
  TmqCrossRoad r[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  const std::vector<Found> want = {{a.id, 4, u"Second"}, {a.id, 5, u"Third"}};
  EXPECT_EQ(found(r, count), want);
}

TEST_F(CrossRoads, FarExitsComeLast) {
  town(u"Far", 40000);
  road_fixture::install({a});
  TmqCrossRoad r[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 100000, r, &count), 0);
  const std::vector<Found> want = {{a.id, 4, u"Second"}, {a.id, 5, u"Third"}, {a.id, 6, u"Far"}};
  EXPECT_EQ(found(r, count), want);
  EXPECT_EQ(r[2].distance, 40500);
}

TEST_F(CrossRoads, DirectionsDeadEndsAndBadArguments) {
  town();
  road_fixture::install({a});
  TmqCrossRoad r[8];
  struct Case {
    int16_t link, direction;
    int status, count;
  } cases[] = {
      {2, -1, 0, 3},  // one way against: from n2 towards n3
      {2, 1, 0, 3},
      {2, 0, 0, 0},   // towards n2, n1: a dead end
      {1, 1, 0, 0},   // n1 is a dead end
      {1, -1, 0, 3},  // no one-way code: along
      {5, 0, 0, 0},   // n6 has no other link
      {0, 0, kTmqDalBadArgument, 0},
      {9, 0, kTmqDalBadArgument, 0},
      {-3, 0, kTmqDalBadArgument, 0},
  };
  for (const Case& c : cases) {
    int32_t count = 8;
    EXPECT_EQ(tmq_dal_find_cross_roads(a.id, c.link, c.direction, 5000, r, &count), c.status) << c.link;
    EXPECT_EQ(count, c.count) << c.link << " " << c.direction;
  }
  // From L2 against its digitised direction the start road is the same, so the results match.
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 2, -1, 5000, r, &count), 0);
  const std::vector<Found> want = {{a.id, 6, u"Far"}, {a.id, 4, u"Second"}, {a.id, 5, u"Third"}};
  EXPECT_EQ(found(r, count), want);
  EXPECT_EQ(r[1].distance, 150);  // from the end of the start link
  // A cell that does not exist: the fetch status, no results.
  count = 8;
  const int32_t nowhere = tmq_dal_cell_id_at(1, a.x0 - 5 * w, ym, nullptr);
  EXPECT_NE(tmq_dal_find_cross_roads(nowhere, 1, 0, 5000, r, &count), 0);
  EXPECT_EQ(count, 0);
}

// The search is offered to other threads: two searches running at once each
// keep their own nodes and give the results they give alone.
TEST_F(CrossRoads, SearchesOnTwoThreadsDoNotDisturbEachOther) {
  town();
  road_fixture::install({a});
  struct Search {
    int16_t link, direction;
    std::vector<TmqCrossRoad> alone;
    int32_t alone_count = 0;
    int mismatches = 0;
  } searches[] = {{1, 0, {}}, {4, 1, {}}};
  for (Search& q : searches) {
    q.alone.resize(8);
    q.alone_count = 8;
    ASSERT_EQ(tmq_dal_find_cross_roads(a.id, q.link, q.direction, 5000, q.alone.data(), &q.alone_count), 0);
  }
  ASSERT_EQ(searches[0].alone_count, 3);
  ASSERT_NE(found(searches[0].alone.data(), 3),
            found(searches[1].alone.data(), searches[1].alone_count));  // the two searches differ
  auto run = [&](Search& q) {
    for (int i = 0; i < 300; ++i) {
      TmqCrossRoad r[8];
      int32_t count = 8;
      if (tmq_dal_find_cross_roads(a.id, q.link, q.direction, 5000, r, &count) != 0 || count != q.alone_count ||
          std::memcmp(r, q.alone.data(), sizeof r) != 0)
        ++q.mismatches;
    }
  };
  std::thread t1(run, std::ref(searches[0])), t2(run, std::ref(searches[1]));
  t1.join();
  t2.join();
  EXPECT_EQ(searches[0].mismatches, 0);
  EXPECT_EQ(searches[1].mismatches, 0);
}

TEST_F(CrossRoads, ApproachAndExplorationCrossBorders) {
  // a: L1 east from a1 to the border node a2. b: b1 (matching a2) -L1- b2,
  // junction b2: L2 north "North" class 1, L3 east unnamed class 3 to the
  // border node b4 -> back into a? No: to b4, a junction with L4 south "Deep"
  // class 2 and L5 east "Main" (same name, class 1).
  const int16_t a1 = a.add_node(a.x1 - 1000, ym), a2 = a.add_node(a.x1, ym);
  set_net(named(link(a, a1, a2), u"Main"), 100, 1, 90, 270);
  a.nodes[a2 - 1].border = true, a.nodes[a2 - 1].side = 1;
  const int16_t b1 = b.add_node(b.x0, ym), b2 = b.add_node(b.x0 + 500, ym), b3 = b.add_node(b.x0 + 500, ym + 800),
                b4 = b.add_node(b.x0 + 900, ym), b5 = b.add_node(b.x0 + 900, ym - 800),
                b6 = b.add_node(b.x0 + 1500, ym);
  b.nodes[b1 - 1].border = true, b.nodes[b1 - 1].side = 3, b.nodes[b1 - 1].partner = a2;
  a.nodes[a2 - 1].partner = b1;
  set_net(named(link(b, b1, b2), u"Main"), 50, 1, 90, 270);     // L1: approach (same number as the start link)
  set_net(named(link(b, b2, b3), u"North"), 80, 1, 0, 180);     // L2
  set_net(link(b, b2, b4), 40, 3, 90, 270);                      // L3
  set_net(named(link(b, b4, b5), u"Deep"), 80, 2, 180, 0);      // L4
  set_net(named(link(b, b4, b6), u"Main"), 60, 1, 90, 270);     // L5
  road_fixture::install({a, b});
  TmqCrossRoad r[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  const std::vector<Found> want = {{b.id, 4, u"Deep"}, {b.id, 2, u"North"}};
  EXPECT_EQ(found(r, count), want);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(r[0].distance, 50 + 40 + 80);
  EXPECT_EQ(r[0].angle, 90);
  EXPECT_EQ(r[1].angle, -90);
  EXPECT_EQ(r[1].x, b.nodes[b3 - 1].x);
  EXPECT_EQ(r[1].y, b.nodes[b3 - 1].y);
}

TEST_F(CrossRoads, ExplorationCrossesABorderAndSkipsListedLinkNumbers) {
  // a: L1 east to the junction a2; L2 north "Up" class 1 (exit), L3 east
  // unnamed class 3 to the border node a3. b: b1 matches a3; L1 east unnamed
  // class 3 to junction b2 with L2 south "Side" (number 2 is listed in a, so
  // it is never added) and L3 ... also listed; L4 north "Hill" class 1.
  const int16_t a1 = a.add_node(a.x1 - 2000, ym), a2 = a.add_node(a.x1 - 1000, ym), a3 = a.add_node(a.x1, ym),
                a4 = a.add_node(a.x1 - 1000, ym + 500);
  set_net(named(link(a, a1, a2), u"Main"), 100, 1, 90, 270);  // L1
  set_net(named(link(a, a2, a4), u"Up"), 70, 1, 0, 180);      // L2
  set_net(link(a, a2, a3), 100, 3, 90, 270);                   // L3
  a.nodes[a3 - 1].border = true, a.nodes[a3 - 1].side = 1;
  const int16_t b1 = b.add_node(b.x0, ym), b2 = b.add_node(b.x0 + 300, ym), b3 = b.add_node(b.x0 + 300, ym - 400),
                b4 = b.add_node(b.x0 + 600, ym), b5 = b.add_node(b.x0 + 300, ym + 400);
  b.nodes[b1 - 1].border = true, b.nodes[b1 - 1].side = 3, b.nodes[b1 - 1].partner = a3;
  a.nodes[a3 - 1].partner = b1;
  set_net(link(b, b1, b2), 30, 3, 90, 270);                      // L1: listed number, never added
  set_net(named(link(b, b2, b3), u"Side"), 20, 1, 180, 0);       // L2
  set_net(named(link(b, b2, b4), u"Ahead"), 20, 1, 90, 270);     // L3
  set_net(named(link(b, b2, b5), u"Hill"), 20, 1, 0, 180);       // L4
  road_fixture::install({a, b});
  TmqCrossRoad r[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  // b's L1 has a listed number: the road behind the border is never entered.
  EXPECT_EQ(found(r, count), (std::vector<Found>{{a.id, 2, u"Up"}}));

  // Renumbered so that b's links are new numbers: the exploration crosses.
  road_fixture::remove();
  b.links.insert(b.links.begin(), 4, b.links[0]);  // b's links now 5..8
  for (size_t i = 0; i < 4; ++i) b.links[i].start = b.links[i].end = b5;  // unused loops at b5
  for (size_t i = 0; i < 4; ++i) b.links[i].net[2] = 3;                   // never passable
  road_fixture::install({a, b});
  count = 8;
  ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  // Branches at b2 by angle: "Hill", "Ahead", "Side". "Ahead" straight on
  // ends the search before "Side" is handled; "Up" and "Hill" (sector 11) by distance.
  EXPECT_EQ(found(r, count),
            (std::vector<Found>{{b.id, 7, u"Ahead"}, {a.id, 2, u"Up"}, {b.id, 8, u"Hill"}}));
  EXPECT_EQ(r[0].distance, 100 + 30 + 20);
}

TEST_F(CrossRoads, MissingNeighbourCellsShortenTheSearch) {
  // a: L1 east to the junction a2; L2 east unnamed class 3 to the border node
  // a3 whose neighbour b is not installed; L3 south "Down" class 1; L4 west
  // from a4 to the border node a5, whose neighbour is missing too.
  const int16_t a1 = a.add_node(a.x1 - 2000, ym), a2 = a.add_node(a.x1 - 1000, ym), a3 = a.add_node(a.x1, ym),
                a4 = a.add_node(a.x0 + 500, ym), a5 = a.add_node(a.x0, ym), a6 = a.add_node(a.x1 - 1000, ym - 500);
  set_net(named(link(a, a1, a2), u"Main"), 100, 1, 90, 270);  // L1
  set_net(link(a, a2, a3), 100, 3, 90, 270);                   // L2
  set_net(named(link(a, a2, a6), u"Down"), 50, 1, 180, 0);    // L3
  set_net(named(link(a, a4, a5), u"Main"), 100, 1, 270, 90);  // L4
  a.nodes[a3 - 1].border = true, a.nodes[a3 - 1].side = 1, a.nodes[a3 - 1].partner = 1;
  a.nodes[a5 - 1].border = true, a.nodes[a5 - 1].side = 3, a.nodes[a5 - 1].partner = 1;
  a.neighbour[3] = tmq_dal_cell_id_at(1, a.x0 - 10, ym, nullptr);
  road_fixture::install({a});
  TmqCrossRoad r[4];
  int32_t count = 4;
  // The approach ends at the missing cell: no junction, no results.
  EXPECT_EQ(tmq_dal_find_cross_roads(a.id, 4, 0, 5000, r, &count), 0);
  EXPECT_EQ(count, 0);
  // L2 is handled first (angle 0); its far side is missing and the next open
  // node (L3) lies in the same cell, so the exploration ends there.
  count = 4;
  EXPECT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  EXPECT_EQ(count, 0);
  // Without L2 "Down" is found.
  a.links[1].net[2] |= 3;  // never passable
  road_fixture::install({a});
  count = 4;
  EXPECT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 5000, r, &count), 0);
  EXPECT_EQ(found(r, count), (std::vector<Found>{{a.id, 3, u"Down"}}));
  road_data::expect_nothing_held(engine.work);
}

TEST_F(CrossRoads, NodeAndBranchLimits) {
  // A ring of 600 two-link nodes: the approach stops at 511 nodes without a junction.
  {
    std::vector<int16_t> n;
    for (int i = 0; i < 600; ++i) n.push_back(a.add_node(a.x0 + 100 + i * 10, ym));
    for (int i = 0; i < 600; ++i) set_net(named(link(a, n[i], n[(i + 1) % 600]), u"Ring"), 1, 1, 90, 270);
    road_fixture::install({a});
    TmqCrossRoad r[4];
    int32_t count = 4;
    ASSERT_EQ(tmq_dal_find_cross_roads(a.id, 1, 0, 100000, r, &count), 0);
    EXPECT_EQ(count, 0);
    road_fixture::remove();
  }
  // A junction of 21 named exits (turn angles 40..80, none straight on): 16 of them are taken.
  road_fixture::Cell c = a;
  c.nodes.clear();
  c.links.clear();
  const int16_t s = c.add_node(a.x0 + 100, ym), j = c.add_node(a.x0 + 200, ym);
  set_net(named(c.add_link(s, j, 1, 0, 0), u"Main"), 10, 1, 90, 270);
  for (int i = 0; i < 21; ++i) {
    const int16_t e = c.add_node(a.x0 + 300, ym - 1000 + 100 * i);
    std::u16string name = u"Exit ";
    name += static_cast<char16_t>(u'A' + i);
    set_net(named(c.add_link(j, e, 1, 0, 0), name), 10 + static_cast<uint32_t>(i), 1,
            static_cast<uint32_t>(130 + 2 * i), 270);
  }
  road_fixture::install({c});
  TmqCrossRoad r[32];
  int32_t count = 32;
  ASSERT_EQ(tmq_dal_find_cross_roads(c.id, 1, 0, 100000, r, &count), 0);
  ASSERT_EQ(count, 16);
  // The first 16 in table order (links 2..17): sector 3, then sector 5, each by distance.
  for (int i = 0; i < count; ++i) EXPECT_EQ(r[i].link, 2 + i) << i;
  EXPECT_EQ(r[15].angle, 70);
}

}  // namespace

// ---- compiled data sets ----
#ifdef NAVI_HAVE_MAPC
namespace {

// The tables of one road cell as plain values.
struct PlainLink {
  int32_t start = 0, end = 0, length = 0, cls = 0, along = 0, against = 0, oneway = 0;
  bool named = false;  // road record name length above 2 bytes
  std::u16string name;
};
struct PlainEntry {
  int32_t other, orientation, link;
};
struct PlainNode {
  std::vector<PlainEntry> entries;
  bool border = false;
  int32_t across_cell = -1, across_node = 0;
};
struct PlainCell {
  std::vector<PlainLink> links;  // link k at k
  std::vector<PlainNode> nodes;  // node k at k
};
using PlainNet = std::map<int32_t, PlainCell>;

struct Hit {
  int32_t cell, link, distance, angle, key;
  bool operator<(const Hit& o) const {
    return std::tie(key, cell, link, distance) < std::tie(o.key, o.cell, o.link, o.distance);
  }
  bool operator==(const Hit& o) const = default;
};

// Reads every road cell of the data set and copies its blocks with class
// values (1 + road id % 3) and bearings (from the topology headings, in
// 2-degree units) written into the network entries, as the provider's blocks.
PlainNet read_and_mark(const mapc::MapModel& model, road_fixture::Blocks* blocks) {
  const road_data::Box box = road_data::model_box(model);
  PlainNet net;
  for (int level : {1, 2}) {
    road_data::for_each_step(box, level, [&](int32_t x, int32_t y) {
      const int32_t id = tmq_dal_cell_id_at(level, x, y, nullptr);
      TmqDalCell c;
      if (net.count(id) || tmq_dal_get_cell(id, 6, &c) != 0) return;
      TmqRoadCell r;
      if (c.cell_id == id && tmq_dal_road_cell(&c, &r) && r.link_count > 0 && r.road_block && r.topo_block) {
        std::vector<uint8_t> nb(r.net_block, r.net_block + r.net_size);
        PlainCell& d = net[id];
        d.links.resize(static_cast<size_t>(r.link_count) + 1);
        d.nodes.resize(static_cast<size_t>(r.node_count) + 1);
        for (int32_t k = 1; k <= r.link_count; ++k) {
          TmqLinkTopo t{};
          EXPECT_TRUE(tmq_dal_link_topo(&r, k, &t));
          const uint8_t* e = tmq_dal_link_net(&r, k);
          const uint8_t* rec = tmq_dal_road_record(&r, k);
          PlainLink& l = d.links[static_cast<size_t>(k)];
          l.start = t.start_node, l.end = t.end_node;
          l.length = static_cast<int32_t>((rd_u32(e + 4) & 0xFFFFFF) >> 5);
          l.oneway = static_cast<int32_t>(rd_u32(e + 8) & 3);
          l.cls = 1 + t.road_id % 3;
          l.along = 2 * (((t.start_heading / 64) % 360 + 360) % 360 / 2);
          l.against = 2 * (((t.end_heading / 64) % 360 + 360) % 360 / 2);
          l.named = rec != nullptr && rec[15] > 2;
          const size_t at = static_cast<size_t>(e - r.net_block);
          wr_u32(nb.data() + at + 4, (rd_u32(e + 4) & ~0xFu) | static_cast<uint32_t>(l.cls));
          wr_u32(nb.data() + at + 8, (rd_u32(e + 8) & 0xFFFFu) | (static_cast<uint32_t>(l.along / 2) << 24) |
                                         (static_cast<uint32_t>(l.against / 2) << 16));
        }
        for (int32_t k = 1; k <= r.node_count; ++k) {
          TmqNodeRec n{};
          EXPECT_TRUE(tmq_dal_node_rec(&r, k, &n));
          PlainNode& p = d.nodes[static_cast<size_t>(k)];
          p.border = tmq_node_on_border(n);
          for (int32_t i = tmq_node_first_link(n); i < tmq_node_first_link(n) + tmq_node_link_count(n); ++i) {
            TmqNodeLink e{};
            EXPECT_TRUE(tmq_dal_node_link(&r, i, &e));
            p.entries.push_back({e.other_node, e.orientation, e.link});
          }
        }
        (*blocks)[{id, 3}] = std::move(nb);
        (*blocks)[{id, 2}] = std::vector<uint8_t>(r.road_block, r.road_block + r.road_size);
        (*blocks)[{id, 5}] = std::vector<uint8_t>(r.topo_block, r.topo_block + r.topo_size);
      }
      tmq_dal_release_cell(&c);
    });
  }
  for (auto& [id, d] : net) {
    for (size_t k = 1; k < d.nodes.size(); ++k) {
      if (!d.nodes[k].border) continue;
      TmqDalCell c;
      if (tmq_dal_get_cell(id, 4, &c) != 0) continue;
      TmqRoadCell r;
      TmqNodeRec n{};
      if (tmq_dal_road_cell(&c, &r) && tmq_dal_node_rec(&r, static_cast<int32_t>(k), &n))
        tmq_dal_resolve_border(&r, tmq_node_side(n), static_cast<int32_t>(k), true, &d.nodes[k].across_cell,
                               &d.nodes[k].across_node);
      tmq_dal_release_cell(&c);
    }
    for (size_t k = 1; k < d.links.size(); ++k) {
      char16_t buf[32] = {};
      tmq_dal_get_road_name(id, static_cast<int32_t>(k), buf, 64);
      d.links[k].name = buf;
    }
  }
  return net;
}

// The search written out over the plain tables: the approach to the first
// node of three or more links, then breadth first over passable links whose
// number is not listed yet, exits being named links of class 1 or 2.
std::vector<Hit> plain_search(const PlainNet& net, int32_t cell, int32_t start, int dir, int32_t limit) {
  struct N {
    int32_t cell, link, dir, far, distance, angle, key, cls;
    int state;  // -1 approach, 0 open, 1 handled, 2 exit
  };
  std::vector<N> nodes;
  const std::u16string start_name = net.at(cell).links[static_cast<size_t>(start)].name;
  auto L = [&](int32_t c, int32_t k) -> const PlainLink& { return net.at(c).links[static_cast<size_t>(k)]; };
  auto bearing = [&](int32_t c, int32_t k, int d) { return d == 0 ? L(c, k).along : L(c, k).against; };
  auto same = [&](int32_t c, int32_t k) {
    return start_name.empty() || L(c, k).name.empty() || L(c, k).name == start_name;
  };
  // Crosses a border node; false when the other side is missing.
  auto across = [&](int32_t* c, int32_t* n) {
    const PlainNode& p = net.at(*c).nodes[static_cast<size_t>(*n)];
    if (!p.border) return true;
    if (!net.count(p.across_cell)) return false;
    *c = p.across_cell, *n = p.across_node;
    return true;
  };
  auto branches = [&](int32_t c, int32_t at, int32_t skip, bool skip_listed, int32_t arrival, int32_t base) {
    std::vector<std::pair<PlainEntry, int32_t>> b;
    for (const PlainEntry& e : net.at(c).nodes[static_cast<size_t>(at)].entries) {
      if (b.size() == 16) break;
      if (e.link == skip) continue;
      if (skip_listed && std::any_of(nodes.begin(), nodes.end(), [&](const N& n) { return n.link == e.link; }))
        continue;
      const int32_t ow = L(c, e.link).oneway;
      if (ow == 3 || (ow == 1 && e.orientation != 0) || (ow == 2 && e.orientation != 1)) continue;
      b.push_back({e, tmq_dal_cross_turn_angle(arrival, bearing(c, e.link, e.orientation))});
    }
    std::stable_sort(b.begin(), b.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    for (const auto& [e, angle] : b) {
      if (nodes.size() >= 511) return;
      const int32_t dist = base + L(c, e.link).length;
      nodes.push_back({c, e.link, e.orientation, e.other, dist, angle, tmq_dal_cross_road_key(angle, dist),
                       L(c, e.link).cls, 0});
    }
  };
  int32_t cur = cell, link = start, far = dir == 0 ? L(cell, start).end : L(cell, start).start;
  int32_t arrival = bearing(cell, start, dir), dist = 0;
  nodes.push_back({cell, start, dir, far, 0, -1, 0, L(cell, start).cls, -1});
  bool junction = false;
  int32_t link_cell = cell;
  while (nodes.size() < 511) {
    if (net.at(cur).nodes[static_cast<size_t>(far)].entries.size() > 2) {
      junction = true;
      break;
    }
    if (!across(&cur, &far)) break;
    const auto& entries = net.at(cur).nodes[static_cast<size_t>(far)].entries;
    if (entries.size() > 2) {
      junction = true;
      break;
    }
    const int32_t skip = link_cell == cur ? link : 0;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const PlainEntry& e) { return e.link != skip; });
    if (it == entries.end()) break;
    link = it->link, link_cell = cur, far = it->other, dist += L(cur, link).length;
    arrival = bearing(cur, link, it->orientation);
    nodes.push_back({cur, link, it->orientation, far, dist, -1, 0, L(cur, link).cls, -1});
  }
  if (nodes.size() >= 511 && !junction) junction = net.at(cur).nodes[static_cast<size_t>(far)].entries.size() > 2;
  if (!junction) return {};
  branches(cur, far, link_cell == cur ? link : 0, false, arrival, dist);
  for (;;) {
    auto it = std::find_if(nodes.begin(), nodes.end(), [](const N& n) { return n.state == 0; });
    if (it == nodes.end() || it->distance > limit) break;
    const size_t i = static_cast<size_t>(it - nodes.begin());
    if ((nodes[i].cls == 1 || nodes[i].cls == 2) && L(nodes[i].cell, nodes[i].link).named) {
      nodes[i].state = 2;
      const int s = tmq_dal_angle_sector(nodes[i].angle);
      if ((s == 1 || s == 2) && !same(nodes[i].cell, nodes[i].link)) break;
      continue;
    }
    int32_t c = nodes[i].cell, at = nodes[i].far;
    const int32_t arr = bearing(c, nodes[i].link, nodes[i].dir);
    nodes[i].state = 1;
    if (!across(&c, &at)) {
      auto next = std::find_if(nodes.begin(), nodes.end(), [](const N& n) { return n.state == 0; });
      if (next == nodes.end() || next->cell == nodes[i].cell) break;
      continue;
    }
    branches(c, at, 0, true, arr, nodes[i].distance);
  }
  std::vector<Hit> hits;
  for (const N& n : nodes)
    if (n.state == 2 && (limit < 1 || n.distance <= limit) && !same(n.cell, n.link))
      hits.push_back({n.cell, n.link, n.distance, n.angle, n.key});
  std::sort(hits.begin(), hits.end());
  return hits;
}

void check_data_set(const mapc::MapModel& model, const std::string& tag, size_t max_road_records, int32_t limit,
                    int step, bool expect_crossings) {
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  tmq_dal_install_callbacks(e.work);
  road_fixture::Blocks blocks;
  const PlainNet net = read_and_mark(model, &blocks);
  ASSERT_GT(net.size(), 1u);
  road_fixture::install_blocks(blocks);
  static TmqCrossRoad results[600];
  size_t searches = 0, with_hits = 0, hits = 0, crossed = 0;
  int n = 0;
  for (const auto& [id, d] : net)
    for (int32_t k = 1; k < static_cast<int32_t>(d.links.size()); ++k) {
      if (n++ % step != 0) continue;
      for (int dir : {0, 1}) {
        int32_t count = 600;
        ASSERT_EQ(tmq_dal_find_cross_roads(id, static_cast<int16_t>(k), static_cast<int16_t>(dir), limit, results,
                                           &count),
                  0);
        std::vector<Hit> got;
        for (int32_t i = 0; i < count; ++i) {
          const TmqCrossRoad& r = results[i];
          got.push_back({r.cell_id, r.link, r.distance, r.angle, tmq_dal_cross_road_key(r.angle, r.distance)});
          if (i > 0) {
            EXPECT_LE(static_cast<uint32_t>(got[i - 1].key), static_cast<uint32_t>(got[i].key)) << id << ":" << k;
          }
          const PlainLink& l = net.at(r.cell_id).links[static_cast<size_t>(r.link)];
          EXPECT_EQ(std::u16string(r.name), l.name);
          const int32_t far = r.direction == 0 ? l.end : l.start;
          EXPECT_EQ(r.far_node, far);
          crossed += r.cell_id != id;
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got.size(), plain_search(net, id, k, dir, limit).size()) << id << ":" << k << " dir " << dir;
        EXPECT_TRUE(got == plain_search(net, id, k, dir, limit)) << id << ":" << k << " dir " << dir;
        ++searches;
        with_hits += count > 0;
        hits += static_cast<size_t>(count);
      }
    }
  road_fixture::remove();
  EXPECT_GT(searches, 50u);
  EXPECT_GT(with_hits, searches / 20);
  if (expect_crossings) {
    EXPECT_GT(crossed, 0u);
  }
  road_data::expect_nothing_held(e.work);
  std::printf("%zu searches, %zu with exits, %zu exits, %zu in other cells\n", searches, with_hits, hits, crossed);
}

TEST(CrossRoadsData, DenseSyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "cross_town", 6, 10000, 1, true); }

TEST(CrossRoadsData, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "cross_monaco", 300, 1500, 2, true);
}

}  // namespace
#endif
