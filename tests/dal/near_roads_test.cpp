// Nearest-road, nearest-link, road-point, point-record and area searches.
// Hand-built cells (through the outside cell provider) pin the rules; the
// compiled data sets (synthetic town, Monaco) are checked against a brute-force
// search over every link of every road cell.
#include "dal/road_network/near_roads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/geometry.h"
#include "dal/base/grid.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/aux_db/pron_text.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"
#include "table_test_util.h"
#include "util/geodesy.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#endif

namespace {

std::vector<uint8_t> utf16z(const std::u16string& s) { return road_data::utf16_bytes(s, true); }

std::u16string text_of(const char16_t* s, size_t max) {
  std::u16string out;
  for (size_t i = 0; i < max && s[i] != 0; ++i) out += s[i];
  return out;
}

// ---- small routines ----

TEST(NearRoutines, GrowingRadiiFollowTheDocumentedSteps) {
  struct Case {
    int32_t limit;
    std::vector<int32_t> radii;
  } cases[] = {
      {1600, {50, 150, 350, 750, 1550, 1600}},
      {1000, {50, 150, 350, 750, 1000}},
      {3200, {100, 300, 700, 1500, 3100, 3200}},
      {50, {50}},
      {30, {50}},
      {0, {}},
      {-5, {}},
  };
  for (const Case& c : cases) {
    int32_t r[64];
    const int n = tmq_dal_near_radii(c.limit, r, 64);
    EXPECT_EQ(std::vector<int32_t>(r, r + n), c.radii) << c.limit;
  }
  int32_t r[2];
  EXPECT_EQ(tmq_dal_near_radii(1600, r, 2), 2);  // never past the capacity
}

TEST(NearRoutines, ManhattanOffsetAndInsertPlace) {
  EXPECT_EQ(tmq_dal_manhattan(0, 0, -3, 4), 7);
  EXPECT_EQ(tmq_dal_manhattan(-648000000, 0, 648000000, 0), 1296000000);
  int32_t x = 0, y = 0;
  // P nearer B: towards A.
  tmq_dal_offset_toward(900, 0, 0, 0, 1000, 0, &x, &y);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 0);
  tmq_dal_offset_toward(100, 100, 0, 0, 1000, 1000, &x, &y);
  EXPECT_EQ(x, 170);  // 100 units along the diagonal, truncated
  EXPECT_EQ(y, 170);
  TmqNearRoad list[4] = {};
  list[0].distance = 5, list[1].distance = 7, list[2].distance = 7, list[3].distance = 9;
  EXPECT_EQ(tmq_dal_near_insert_pos(4, list, 4), 0);
  EXPECT_EQ(tmq_dal_near_insert_pos(7, list, 4), 3);  // equal distances go after the existing ones
  EXPECT_EQ(tmq_dal_near_insert_pos(10, list, 4), 4);
  EXPECT_EQ(tmq_dal_near_insert_pos(1, list, 0), 0);
  TmqNearRecord rec[2] = {};
  rec[0].distance = 3, rec[1].distance = 3;
  EXPECT_EQ(tmq_dal_near_insert_pos(3, rec, 2), 2);
}

// ---- hand-built cells ----

constexpr int32_t kPx = 407700000, kPy = 83100000;

struct NearRoads : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 4 << 20};
  road_fixture::Cell a;
  double sx = 0, sy = 0;  // metres per map unit at the search point
  int32_t px = 0, py = 0;

  void SetUp() override {
    road_data::place_cell(a, 1, kPx, kPy);
    px = a.x0 + (a.x1 - a.x0) / 2;
    py = a.y0 + (a.y1 - a.y0) / 2;
    ASSERT_EQ(tmq_geo_LatScaleD(px, py, &sx, &sy), 0);
  }
  void TearDown() override { road_fixture::remove(); }

  int32_t mx(double metres) const { return static_cast<int32_t>(std::lround(metres / sx)); }
  int32_t my(double metres) const { return static_cast<int32_t>(std::lround(metres / sy)); }

  // Cell-relative coordinates of a map point of a cell served by the provider
  // (steps 14062 along x, 9375 along y, shift 13 at level 1 and 11 at level 2).
  static uint16_t enc_x(int32_t v, int32_t origin, int shift = 13) {
    return static_cast<uint16_t>(std::lround((static_cast<double>(v) - origin) * (1 << shift) / 14062.0));
  }
  static uint16_t enc_y(int32_t v, int32_t origin, int shift = 13) {
    return static_cast<uint16_t>(std::lround((static_cast<double>(v) - origin) * (1 << shift) / 9375.0));
  }
  // A straight road from (x1, y1) to (x2, y2) with its own two nodes.
  road_fixture::Link& road(road_fixture::Cell& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t flags = 0x10) {
    const int16_t s = c.add_node(x1, y1), e = c.add_node(x2, y2);
    road_fixture::Link& l = c.add_link(s, e, static_cast<int32_t>(c.links.size() + 1), 0, 0);
    l.flags = flags;
    l.points = {{enc_x(x1, c.x0), enc_y(y1, c.y0)}, {enc_x(x2, c.x0), enc_y(y2, c.y0)}};
    return l;
  }
  // An east-west road `north` metres north of the point (south when negative), 200 m long.
  road_fixture::Link& east_west(double north, uint32_t flags = 0x10) {
    return road(a, px - mx(100), py + my(north), px + mx(100), py + my(north), flags);
  }
};

TEST_F(NearRoads, NearestRoadsAreSortedFilledAndFoundInTheFirstPassThatFindsAny) {
  road_fixture::Link& far = east_west(45);
  road_fixture::Link& main = east_west(-20);
  main.name = utf16z(u"Harbour Road, the long name beyond the field");
  main.attr = utf16z(u"BranchNo=[7]RouteNo=[A12]");
  main.net[0] = 5 | (1u << 10);
  main.net[1] = (200u << 5) | (60u << 24);
  main.topo_flags = 0x9;
  main.start_heading = 100, main.end_heading = -200;
  main.level2 = 3, main.level4 = 4, main.level5 = 5;
  main.road = 77;
  main.flags = 0x10 | 0x3 | (0x5u << 8) | (0x2u << 20);
  east_west(35).attr = utf16z(u"RouteNo=[LONGNUMBER9]");
  east_west(120);  // found by no pass that finds the nearer ones
  road_fixture::install({a});

  TmqNearRoad list[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1600, &count, list), 0);
  ASSERT_EQ(count, 3);
  EXPECT_NEAR(list[0].distance, 20, 1);
  EXPECT_NEAR(list[1].distance, 35, 1);
  EXPECT_NEAR(list[2].distance, 45, 1);
  EXPECT_EQ(list[0].link, 2);
  EXPECT_EQ(list[1].link, 3);
  EXPECT_EQ(list[2].link, 1);
  (void)far;
  const TmqNearRoad& r = list[0];
  EXPECT_EQ(r.cell_id, a.id);
  EXPECT_EQ(r.record_index, 1);
  EXPECT_EQ(text_of(r.name, 24), u"Harbour Road, the long ");  // 23 characters and the terminator
  EXPECT_EQ(r.name[23], 0);
  EXPECT_EQ(text_of(r.road_number, 8), u"A12");
  EXPECT_EQ(text_of(list[1].road_number, 8), u"LONGNUM");  // 14 bytes of a longer value
  EXPECT_EQ(r.point_count, 2);
  EXPECT_EQ(r.flag_byte, 2);
  EXPECT_EQ(r.level_byte, 1);
  EXPECT_EQ(r.road_id, 77);
  EXPECT_EQ(r.attributes, 0x5u | (0x3u << 4) | (5u << 8) | (0x9u << 12) | (1u << 16));
  EXPECT_EQ(r.start_node, 3);
  EXPECT_EQ(r.end_node, 4);
  EXPECT_EQ(r.length, 200);
  EXPECT_EQ(r.speed, 60);
  EXPECT_EQ(r.start_heading, 100);
  EXPECT_EQ(r.end_heading, -200);
  EXPECT_EQ(r.level2_id, 3);
  EXPECT_EQ(r.level4_id, 4);
  EXPECT_EQ(r.level5_id, 5);
  EXPECT_NEAR(r.first_x, px - mx(100), 2);
  EXPECT_NEAR(r.last_x, px + mx(100), 2);
  EXPECT_NEAR(r.first_y, py - my(20), 2);
  EXPECT_EQ(list[3].link, 0);  // the rest of the list stays clear

  // Capacity 1 keeps only the nearest; capacity 2 the two nearest.
  count = 1;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1600, &count, list), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].link, 2);
  count = 2;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1600, &count, list), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0].link, 2);
  EXPECT_EQ(list[1].link, 3);
}

TEST_F(NearRoads, NameIsThePronunciationTextWhenTheDataSetHasOne) {
  const std::string dir = engine_test::fresh_dir("near_pron");
  {
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Flags"),
                                      dal_test::column(6, 8, "Pron")};
    auto p = dal_test::params(dir + "/", "NAVIPRON", 100, cols, 8);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(100, 24, 8));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    uint8_t key[8];
    wr_i32(key, 77), wr_i32(key + 4, kTmqDalPronDefaultTable);
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key), nullptr);
    const std::string text = "hai3 gang3 lu4, a pronunciation longer than the field";
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, text.data(), static_cast<int32_t>(text.size())), 0);
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
  engine_test::Engine e(dir, 4 << 20);
  road_fixture::Link& with = east_west(10);
  with.road = 77;
  with.name = utf16z(u"Harbour Road");
  road_fixture::Link& without = east_west(-20);
  without.road = 78;
  without.name = utf16z(u"Quay");
  road_fixture::install({a});
  TmqNearRoad list[4];
  int32_t count = 4;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1000, &count, list), 0);
  ASSERT_EQ(count, 2);
  char bytes[sizeof list[0].name];
  std::memcpy(bytes, list[0].name, sizeof bytes);
  EXPECT_EQ(std::string(bytes), "hai3 gang3 lu4, a pronunciation longer than the");  // 47 bytes and the terminator
  EXPECT_EQ(std::strlen(bytes), sizeof bytes - 1);
  EXPECT_EQ(text_of(list[1].name, 24), u"Quay");
  road_fixture::remove();
}

TEST_F(NearRoads, RadiusGrowsOnlyAsFarAsNeeded) {
  east_west(120);
  east_west(140);
  east_west(-260);
  road_fixture::install({a});
  TmqNearRoad list[8];
  int32_t count = 8;
  // 50 finds nothing; 150 finds the road at 120 metres and stops. Its box
  // then shrinks to the road's distance and a metre (about 121 metres across
  // the wider axis), so the road at 140 metres is not looked at.
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1600, &count, list), 0);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(list[0].distance, 120, 1);
  // Below the nearest road: nothing, and the list is cleared.
  count = 8;
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 100, &count, list), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list[0].link, 0);
  count = 8;
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 0, &count, list), 1);
  count = 0;
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 1600, &count, list), 1);
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 1600, nullptr, list), 1);
}

TEST_F(NearRoads, SinglePassHonoursNamedOnlyAndHeldRoads) {
  east_west(10).name_absent = true;
  east_west(30).name = utf16z(u"Quay");
  east_west(40).name = utf16z(u"");  // empty text is no name
  road_fixture::install({a});
  TmqNearRoad list[4] = {};
  const int32_t r = static_cast<int32_t>(100 / sx);
  EXPECT_EQ(tmq_dal_find_nearest_road_once(px, py, r, 1, list, 0, 4), 1);
  EXPECT_EQ(list[0].link, 2);
  EXPECT_EQ(tmq_dal_find_nearest_road_once(px, py, r, 0, list, 0, 4), 3);
  EXPECT_EQ(list[0].link, 1);
  // Capacity 1 with a road held: only a nearer one replaces it.
  std::memset(list, 0, sizeof list);
  list[0].link = 99;
  list[0].distance = 5;
  EXPECT_EQ(tmq_dal_find_nearest_road_once(px, py, r, 0, list, 1, 1), 0);
  EXPECT_EQ(list[0].link, 99);
  list[0].distance = 35;
  EXPECT_EQ(tmq_dal_find_nearest_road_once(px, py, r, 0, list, 1, 1), 0);  // replaced, not added
  EXPECT_EQ(list[0].link, 1);
  EXPECT_EQ(tmq_dal_find_nearest_road_once(px, py, -1, 0, list, 0, 1), 0);
}

TEST_F(NearRoads, NearestLinkSkipsExcludedLinksAndTakesMarkedOnesAsFallback) {
  east_west(5, 0x30);                 // level code 3
  east_west(7).net[2] = 2u << 4;      // network value 2
  east_west(8).net[2] = 4u << 4;      // network value 4
  east_west(15, 0x10 | (3u << 8));    // flags bits 8-11 set, beyond 10 metres
  east_west(-25).net[2] = 1u << 4;    // network value 1: kept
  road_fixture::install({a});
  int16_t link = 0;
  int32_t cell = 0;
  const int32_t d = static_cast<int32_t>(1000 / sx);
  ASSERT_EQ(tmq_dal_find_link_near(1, px, py, d, &link, &cell), 0);
  EXPECT_EQ(link, 5);
  EXPECT_EQ(cell, a.id);
  // The nearest-road search excludes none of them.
  TmqNearRoad list[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1000, &count, list), 0);
  EXPECT_EQ(list[0].link, 1);
  EXPECT_EQ(count, 5);
}

TEST_F(NearRoads, MarkedRoadsWithinTenMetresAreTakenFartherOnesOnlyAsFallback) {
  struct Case {
    double marked;     // metres north of the point
    double ordinary;   // metres south, 0 none
    int want_link;     // 1 the marked road, 2 the ordinary one
    int want_kind;     // of the single radius that covers both
  } cases[] = {
      {9, 0, 1, 0},    // within 10 metres a marked road is an ordinary hit
      {11, 0, 1, 1},   // farther only the fallback
      {11, 30, 2, 0},  // the next radius reaches the ordinary road and takes it
      {9, 30, 1, 0},
  };
  for (const Case& c : cases) {
    a.links.clear();
    a.nodes.clear();
    east_west(c.marked, 0x10 | 0x40);
    if (c.ordinary > 0) east_west(-c.ordinary);
    road_fixture::install({a});
    int16_t link = 0;
    int32_t cell = 0;
    // Radii of 20, 40, 80 ... metres: the first reaches only the marked road.
    ASSERT_EQ(tmq_dal_find_link_near(1, px, py, static_cast<int32_t>(640 / sx), &link, &cell), 0) << c.marked;
    EXPECT_EQ(link, c.want_link) << c.marked << " " << c.ordinary;
    int kind = -1;
    ASSERT_EQ(tmq_dal_find_link_near_once(1, px, py, static_cast<int32_t>(200 / sx), &link, &cell, &kind), 0);
    EXPECT_EQ(kind, c.want_kind) << c.marked << " " << c.ordinary;
  }
  // A radius too small for the marked road: not found, outputs cleared.
  int16_t link = 0;
  int32_t cell = 0;
  int kind = 7;
  EXPECT_EQ(tmq_dal_find_link_near_once(1, px, py, static_cast<int32_t>(5 / sx), &link, &cell, &kind), 1);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(tmq_dal_find_link_near_once(1, px, py, -1, &link, &cell, &kind), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_find_link_near(1, px, py, -64, &link, &cell), kTmqDalBadArgument);
  road_fixture::remove();
  EXPECT_EQ(tmq_dal_find_link_near(1, px, py, 10000, &link, &cell), 1);
}

TEST_F(NearRoads, RadiusAboveAMillionUnitsLimitsToThirtyKilometres) {
  // One north-south road through the middle of a level-2 cell, searched from
  // 28.5 and from 31 km east of it.
  road_fixture::Cell w;
  road_data::place_cell(w, 2, px, py);
  const int32_t rx = w.x0 + (w.x1 - w.x0) / 2, ry = w.y0 + (w.y1 - w.y0) / 2;
  const int16_t s = w.add_node(rx, ry - 1000), e = w.add_node(rx, ry + 1000);
  road_fixture::Link& l = w.add_link(s, e, 1, 0, 0);
  l.flags = 0x20;
  l.points = {{enc_x(rx, w.x0, 11), enc_y(ry - 1000, w.y0, 11)}, {enc_x(rx, w.x0, 11), enc_y(ry + 1000, w.y0, 11)}};
  road_fixture::install({w});
  int16_t link = 0;
  int32_t cell = 0;
  int kind = 0;
  const int32_t r = 1200000;  // r x sx is about 34 km
  ASSERT_GT(r * sx, 32000);
  EXPECT_EQ(tmq_dal_find_link_near_once(2, rx + static_cast<int32_t>(31000 / sx), ry, r, &link, &cell, &kind), 1);
  ASSERT_EQ(tmq_dal_find_link_near_once(2, rx + static_cast<int32_t>(28500 / sx), ry, r, &link, &cell, &kind), 0);
  EXPECT_EQ(link, 1);
  EXPECT_EQ(cell, w.id);
  // Up to a million units the limit is the radius itself.
  EXPECT_EQ(tmq_dal_find_link_near_once(2, rx + static_cast<int32_t>(28500 / sx), ry, 990000, &link, &cell, &kind), 1);
}

TEST_F(NearRoads, RoadPointsOnTheMarkedAndTheOrdinaryRoad) {
  east_west(20, 0x10 | 0x80);  // marked
  east_west(-30);              // ordinary
  road_fixture::install({a});
  int32_t kind = -1, fx = 0, fy = 0, sx2 = 0, sy2 = 0;
  ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(fx, px, 2);
  EXPECT_NEAR(fy, py + my(20), 2);
  EXPECT_NEAR(sx2, px, 2);
  EXPECT_NEAR(sy2, py - my(30), 2);

  // The ordinary road alone: kind 0, both points on it.
  a.links.clear(), a.nodes.clear();
  east_west(-30);
  road_fixture::install({a});
  ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(fx, sx2);
  EXPECT_EQ(fy, sy2);
  EXPECT_NEAR(sy2, py - my(30), 2);

  // Farther apart than 400 metres: kind 0.
  a.links.clear(), a.nodes.clear();
  east_west(300, 0x10 | 0x40);
  east_west(-140);
  road_fixture::install({a});
  ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_NEAR(fy, py + my(300), 2);
  EXPECT_NEAR(sy2, py - my(140), 2);

  // Nothing within the limit: both points stay the position.
  EXPECT_EQ(tmq_dal_find_nearest_road_point(px, py, 100, &kind, &fx, &fy, &sx2, &sy2), 1);
  EXPECT_EQ(fx, px);
  EXPECT_EQ(sy2, py);
}

TEST_F(NearRoads, RoadPointsThatMeetMoveTheSecondPointAlongItsSegment) {
  // A marked road ending where the point's foot on the ordinary road lies.
  const int32_t foot_y = py + my(20);
  road(a, px, foot_y, px, foot_y + my(200), 0x10 | 0x40);
  road(a, px - mx(100), foot_y, px + mx(300), foot_y);
  road_fixture::install({a});
  int32_t kind = -1, fx = 0, fy = 0, sx2 = 0, sy2 = 0;
  ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(fx, px, 2);
  // 100 units towards the farther (east) end of the ordinary road.
  EXPECT_NEAR(sx2, fx + 100, 2);
  EXPECT_EQ(sy2, fy);
  EXPECT_EQ(tmq_dal_find_road_points_once(px, py, -1, nullptr, nullptr, nullptr), kTmqDalBadArgument);
}

TEST_F(NearRoads, SpecialRoadsStandInForTheMissingRoad) {
  struct Case {
    uint32_t north_flags;  // road 20 metres north
    uint32_t south_flags;  // road 30 metres south
    int32_t want_kind;
  } cases[] = {
      {0x10 | (1u << 8), 0x10, 5},          // special in the marked place: its code, 1 reported as 5
      {0x10 | (3u << 8), 0x10, 3},
      {0x10 | 0x40, 0x10 | (3u << 8), 1},   // special in the ordinary place: kind 1
  };
  for (const Case& c : cases) {
    a.links.clear(), a.nodes.clear();
    east_west(20, c.north_flags);
    east_west(-30, c.south_flags);
    road_fixture::install({a});
    int32_t kind = -1, fx = 0, fy = 0, sx2 = 0, sy2 = 0;
    ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
    EXPECT_EQ(kind, c.want_kind) << c.north_flags;
    EXPECT_NEAR(fy, py + my(20), 2);
    EXPECT_NEAR(sy2, py - my(30), 2);
  }
  // A special road alone is no road.
  a.links.clear(), a.nodes.clear();
  east_west(20, 0x10 | (2u << 8));
  road_fixture::install({a});
  TmqRoadPointPair pair;
  int32_t marked = 0, ordinary = 0;
  EXPECT_EQ(tmq_dal_find_road_points_once(px, py, static_cast<int32_t>(100 / sx), &pair, &marked, &ordinary), 1);
  EXPECT_EQ(marked, -1);
  // Sharing its first point with the ordinary road, the kind falls back to 0.
  const int32_t w = px - mx(100), n = py + my(20);
  road(a, w, py - my(200), w, n);  // ordinary, ending where the special road starts
  road_fixture::install({a});
  int32_t kind = -1, fx = 0, fy = 0, sx2 = 0, sy2 = 0;
  ASSERT_EQ(tmq_dal_find_nearest_road_point(px, py, 1000, &kind, &fx, &fy, &sx2, &sy2), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_NEAR(fx, px, 2);
  EXPECT_NEAR(sx2, w, 2);
  EXPECT_NEAR(sy2, py, 2);
}

// The references carry their cell's level as level code, whatever the
// records' flags bits 4-5 (the direction of travel) hold.
TEST_F(NearRoads, LinksInABoxCarryTheirCellsLevel) {
  east_west(10);
  east_west(-10, 0x20);
  east_west(400);  // outside the box
  road_fixture::install({a});
  TmqLinkRef refs[8];
  int32_t count = 0;
  ASSERT_EQ(tmq_dal_find_links_in_box(px, py, my(50), 8, &count, refs), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tmq_link_ref_link(refs[0]), 1);
  EXPECT_EQ(tmq_link_ref_level(refs[0]), 1);
  EXPECT_EQ(tmq_link_ref_level(refs[1]), 1);
  EXPECT_EQ(tmq_link_ref_direction(refs[1]), 0);
  EXPECT_EQ(refs[1].cell_id, a.id);
  ASSERT_EQ(tmq_dal_find_links_in_box(px, py, my(50), 1, &count, refs), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tmq_dal_find_links_in_box(px, py, my(50), 0, &count, refs), kTmqDalBadArgument);
}

// A point-record block (layer 8): one group of code 12, 24-byte records, names behind them.
struct PointRec {
  int32_t value0, x, y, value12;
  int16_t v16, v18;
  std::u16string name;
};

std::vector<uint8_t> point_block(const road_fixture::Cell& c, const std::vector<PointRec>& recs) {
  engine_test::Sink b;
  b.zeros(52);
  b.put32(4, static_cast<uint32_t>(c.x0));
  b.put32(8, static_cast<uint32_t>(c.y0));
  b.put32(12, static_cast<uint32_t>(c.x1));
  b.put32(16, static_cast<uint32_t>(c.y1));
  b.b[40] = 1;
  b.b[44] = 8;
  b.b[46] = 52;
  b.zeros(20);
  b.b[52 + 4] = 12;
  b.put32(52 + 8, static_cast<uint32_t>(recs.size()));
  b.put32(52 + 16, 72);
  const size_t first = b.size();
  b.zeros(24 * recs.size());
  for (size_t i = 0; i < recs.size(); ++i) {
    const PointRec& r = recs[i];
    const size_t at = first + 24 * i;
    b.put32(at, static_cast<uint32_t>(r.value0));
    b.put32(at + 4, static_cast<uint32_t>(r.x));
    b.put32(at + 8, static_cast<uint32_t>(r.y));
    b.put32(at + 12, static_cast<uint32_t>(r.value12));
    b.b[at + 16] = static_cast<uint8_t>(r.v16), b.b[at + 17] = static_cast<uint8_t>(static_cast<uint16_t>(r.v16) >> 8);
    b.b[at + 18] = static_cast<uint8_t>(r.v18), b.b[at + 19] = static_cast<uint8_t>(static_cast<uint16_t>(r.v18) >> 8);
    b.put32(at + 20, r.name.empty() ? 0u : static_cast<uint32_t>(b.size()));
    if (!r.name.empty()) b.raw(utf16z(r.name));
  }
  b.zeros(32);
  return b.b;
}

TEST_F(NearRoads, PointRecordsWithinTheClampedRadiusSortedByDistance) {
  road_fixture::Cell c2, east;
  road_data::place_cell(c2, 2, px, py);
  // Search from the middle of the level-2 cell; a second cell east of it.
  const int32_t qx = c2.x0 + (c2.x1 - c2.x0) / 2, qy = c2.y0 + (c2.y1 - c2.y0) / 2;
  road_data::place_cell(east, 2, c2.x1 + 10, qy);
  auto at_east = [&](double metres) { return qx + static_cast<int32_t>(metres / sx); };
  road_fixture::Blocks blocks;
  blocks[{c2.id, 8}] = point_block(c2, {{1, at_east(100), qy, 11, -2, 3, u"Hundred"},
                                        {2, at_east(0.5), qy, 12, 4, -5, u"Here, with a name longer than thirty-one"},
                                        {3, at_east(30), qy, 13, 0, 0, u""},
                                        {4, at_east(5000), qy, 14, 0, 0, u"Five km"}});
  ASSERT_LT(at_east(9000), east.x1);
  ASSERT_GT(at_east(9000), east.x0);
  blocks[{east.id, 8}] = point_block(east, {{5, at_east(9000), qy, 15, 0, 0, u"Nine km"},
                                            {6, at_east(12000), qy, 16, 0, 0, u"Twelve km"}});
  road_fixture::install_blocks(blocks);

  TmqNearRecord list[8];
  ASSERT_EQ(tmq_dal_find_records_near(qx, qy, 20000, list, 8), 5);  // 10 km at most
  const int32_t want[] = {2, 3, 1, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].value0, want[i]) << i;
  EXPECT_EQ(list[0].distance, 0);
  EXPECT_NEAR(list[1].distance, 30, 1);
  EXPECT_NEAR(list[4].distance, 9000, 2);
  EXPECT_EQ(list[0].value16, 4);
  EXPECT_EQ(list[0].value18, -5);
  EXPECT_EQ(list[0].value12, 12);
  EXPECT_EQ(list[0].x, at_east(0.5));
  EXPECT_EQ(text_of(list[0].name, 32), u"Here, with a name longer than t");
  EXPECT_EQ(list[0].name[31], 0);
  EXPECT_EQ(text_of(list[1].name, 32), u"");
  // Radius 0 searches within 1 metre.
  ASSERT_EQ(tmq_dal_find_records_near(qx, qy, 0, list, 8), 1);
  EXPECT_EQ(list[0].value0, 2);
  // A full list keeps the nearest.
  ASSERT_EQ(tmq_dal_find_records_near(qx, qy, 10000, list, 2), 2);
  EXPECT_EQ(list[0].value0, 2);
  EXPECT_EQ(list[1].value0, 3);
  EXPECT_EQ(tmq_dal_find_records_near(qx, qy, 10000, list, 0), 0);
  // An empty area.
  EXPECT_EQ(tmq_dal_find_records_near(qx, qy - static_cast<int32_t>(20000 / sy), 5000, list, 8), 0);
}

TEST_F(NearRoads, NetworkDataInARectangleThroughTheProvider) {
  road_fixture::Cell b;
  road_data::place_cell(b, 1, a.x1 + 10, py);
  east_west(10);
  road(b, b.x0 + 100, b.y0 + 100, b.x0 + 5000, b.y0 + 100);
  road_fixture::install({a, b});
  const int32_t size_a = static_cast<int32_t>(road_fixture::build_blocks(a).at(3).size());
  const int32_t size_b = static_cast<int32_t>(road_fixture::build_blocks(b).at(3).size());
  int32_t total = -1, cells = -1;
  // The right edge on a's border does not take b; 3 units further does.
  ASSERT_EQ(tmq_dal_list_cells_ex(1, a.x0, a.y0, a.x1, a.y1, &total, &cells), 0);
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(total, size_a);
  ASSERT_EQ(tmq_dal_list_cells_ex(1, a.x0 + 5, a.y0 + 5, a.x1 + 3, a.y1 - 5, &total, &cells), 0);
  EXPECT_EQ(cells, 2);
  EXPECT_EQ(total, size_a + size_b);
  EXPECT_EQ(tmq_dal_list_cells_ex(3, a.x0, a.y0, a.x1, a.y1, &total, &cells), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_list_cells_ex(1, a.x0, a.y0, a.x0, a.y1, &total, &cells), kTmqDalBadArgument);
  EXPECT_EQ(cells, 0);
  ASSERT_EQ(tmq_dal_list_cells_ex(2, a.x0, a.y0, a.x1, a.y1, &total, &cells), 0);
  EXPECT_EQ(cells, 0);  // no level-2 network blocks
}

TEST_F(NearRoads, NoRoomForTheWorkBuffers) {
  east_west(10);
  road_fixture::install({a});
  std::vector<void*> taken;
  for (int32_t size = 1 << 20; size >= 16; size /= 2)
    while (void* p = tmq_dal_alloc(size)) taken.push_back(p);
  TmqNearRoad list[4];
  int32_t count = 4;
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 1000, &count, list), 1);
  EXPECT_EQ(count, 0);
  int16_t link = 0;
  int32_t cell = 0;
  int kind = 0;
  EXPECT_EQ(tmq_dal_find_link_near_once(1, px, py, 5000, &link, &cell, &kind), kTmqDalNoMemory);
  EXPECT_EQ(tmq_dal_find_link_near(1, px, py, 5000, &link, &cell), kTmqDalNoMemory);
  EXPECT_EQ(tmq_dal_find_road_points_once(px, py, 5000, nullptr, nullptr, nullptr), kTmqDalNoMemory);
  TmqNearRecord recs[2];
  EXPECT_EQ(tmq_dal_find_records_near(px, py, 100, recs, 2), -1);
  for (void* p : taken) tmq_dal_free(p);
  count = 4;
  EXPECT_EQ(tmq_dal_find_nearest_road(px, py, 1000, &count, list), 0);
}

TEST_F(NearRoads, DamagedShapesAreSkipped) {
  road_fixture::Link& l = east_west(10);
  l.points.clear();  // no shape points at all
  east_west(40);
  auto blocks = road_fixture::build_blocks(a);
  // A record whose first point lies far behind the block.
  std::vector<uint8_t>& d = blocks.at(2);
  const uint32_t records = rd_u32(d.data() + 28);
  d[records + 16] = 0xFF, d[records + 17] = 0xFF, d[records + 18] = 0xFF, d[records + 19] = 0x0F;
  d[records + 2] = 40;  // and claims 40 points
  d[records + 4] = d[records + 5] = d[records + 6] = d[records + 7] = 0;  // over the whole cell
  d[records + 8] = d[records + 9] = d[records + 10] = d[records + 11] = 0xFF;
  road_fixture::Blocks all;
  for (auto& [layer, bytes] : blocks) all[{a.id, layer}] = bytes;
  road_fixture::install_blocks(all);
  TmqNearRoad list[4];
  int32_t count = 4;
  ASSERT_EQ(tmq_dal_find_nearest_road(px, py, 1000, &count, list), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].link, 2);
}

// ---- compiled data sets against a brute-force search ----

#ifdef NAVI_HAVE_MAPC

struct RefLink {
  int32_t cell = 0;
  int link = 0;
  int level = 0;
  bool closed = false;
  int32_t road = 0;
  std::vector<int32_t> pts;  // (x, y) pairs
};

// Every link of every road cell over the model's box, decoded from the tables.
struct RefNet {
  std::vector<RefLink> links;
  std::map<int32_t, int> cell_level;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  void read_cell(int32_t id, const TmqDalCell& c, const TmqRoadCell& rc) {
    cell_level[id] = c.level;
    for (int32_t l = 1; l <= rc.link_count; ++l) {
      const uint8_t* rec = tmq_dal_road_record(&rc, l);
      ASSERT_NE(rec, nullptr);

      RefLink r;
      r.cell = id;
      r.link = rd_i16(rec);
      r.level = (rec[12] >> 4) & 3;
      // Links closed to cars (network value 2 or 4): the nearest-link search leaves them out.
      const uint8_t* net = tmq_dal_link_net(&rc, l);
      const uint32_t value = net != nullptr ? (net_entry::word2(net) >> 4) & 0xF : 0;
      r.closed = value == 2 || value == 4;
      r.road = tmq_dal_get_link_road_id(id, l);
      road_data::link_points(c, rc, l, &r.pts);
      if (::testing::Test::HasFatalFailure()) break;
      links.push_back(std::move(r));
    }
  }

  void read(const mapc::MapModel& model) {
    const road_data::Box box = road_data::model_box(model);
    x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    road_data::for_each_road_cell(box,
                                  [&](int32_t id, const TmqDalCell& c, const TmqRoadCell& rc) { read_cell(id, c, rc); });
  }

  // Metres from the point to the link's shape, with the search's scale factors
  // but without its integer steps.
  static double metres(int32_t x, int32_t y, const RefLink& l, int32_t kx, int32_t ky) {
    return road_data::metres_to_shape(x, y, l.pts, kx, ky);
  }
};

struct Scales {
  double sx, sy;
  int32_t kx, ky, kmax;
};

Scales scales_at(int32_t x, int32_t y) {
  Scales s{};
  EXPECT_EQ(tmq_geo_LatScaleD(x, y, &s.sx, &s.sy), 0);
  s.kx = static_cast<int32_t>(1024.0 / s.sx), s.ky = static_cast<int32_t>(1024.0 / s.sy);
  s.kmax = std::max(s.kx, s.ky);
  return s;
}

struct SearchStats {
  size_t points = 0, found = 0, none = 0, skipped = 0, links_near = 0, at_borders = 0;
};

// The searches at one point against the brute force.
void check_point(const RefNet& net, int32_t x, int32_t y, SearchStats* st) {
  const Scales s = scales_at(x, y);
  std::map<std::pair<int32_t, int>, double> ref;
  double best = 1e18, best_open = 1e18;
  for (const RefLink& l : net.links) {
    const double d = RefNet::metres(x, y, l, s.kx, s.ky);
    ref[{l.cell, l.link}] = d;
    best = std::min(best, d);
    if (!l.closed) best_open = std::min(best_open, d);
  }
  ++st->points;
  constexpr int32_t kLimit = 500;
  int32_t radii[64];
  const int passes = tmq_dal_near_radii(kLimit, radii, 64);
  // Points whose nearest road lies within rounding of a pass radius go either way.
  for (int i = 0; i < passes; ++i)
    if (std::fabs(best - radii[i]) < 3) {
      ++st->skipped;
      return;
    }
  TmqNearRoad list[64];
  int32_t count = 64;
  const int rc = tmq_dal_find_nearest_road(x, y, kLimit, &count, list);
  if (best > kLimit) {
    EXPECT_EQ(rc, 1) << x << "," << y << " nearest " << best;
    EXPECT_EQ(count, 0);
    ++st->none;
  } else {
    ++st->found;
    ASSERT_EQ(rc, 0) << x << "," << y << " nearest " << best;
    ASSERT_GE(count, 1);
    // The pass that found them is the first whose radius reaches the nearest road.
    int32_t radius = 0;
    for (int i = 0; i < passes && radius == 0; ++i)
      if (radii[i] >= best) radius = radii[i];
    std::set<std::pair<int32_t, int>> seen;
    for (int32_t i = 0; i < count; ++i) {
      const auto key = std::make_pair(list[i].cell_id, static_cast<int>(list[i].link));
      ASSERT_TRUE(ref.count(key)) << "unknown link " << key.first << "/" << key.second;
      EXPECT_TRUE(seen.insert(key).second) << "repeated " << key.first << "/" << key.second;
      EXPECT_NEAR(list[i].distance, ref.at(key), 3.0) << key.first << "/" << key.second;
      EXPECT_LE(ref.at(key), radius + 2.0);
      if (i > 0) {
        EXPECT_LE(list[i - 1].distance, list[i].distance);
      }
    }
    EXPECT_LE(ref.at({list[0].cell_id, list[0].link}), best + 2.0);
    // Every link nearer than the box can shrink to is among them.
    const double sure = std::min<double>(radius, 1500.0 * 1024 / s.kmax) - 2.0;
    if (count < 64)
      for (const auto& [key, d] : ref)
        if (d <= sure) {
          EXPECT_TRUE(seen.count(key)) << key.first << "/" << key.second << " at " << d << " missing";
        }
    // The fields name the link.
    const RefLink* first = nullptr;
    for (const RefLink& l : net.links)
      if (l.cell == list[0].cell_id && l.link == list[0].link) first = &l;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list[0].road_id, first->road);
    EXPECT_EQ(list[0].level_byte, first->level);
    EXPECT_EQ(list[0].point_count, static_cast<int16_t>(first->pts.size() / 2));
    EXPECT_EQ(list[0].first_x, first->pts[0]);
    EXPECT_EQ(list[0].last_y, first->pts.back());
  }

  // The nearest link of level 1 within 500 metres.
  int16_t link = 0;
  int32_t cell = 0;
  const int32_t d = static_cast<int32_t>(kLimit / s.sx);
  const int lrc = tmq_dal_find_link_near(1, x, y, d, &link, &cell);
  if (best_open < kLimit - 20) {
    ASSERT_EQ(lrc, 0) << x << "," << y;
    ASSERT_TRUE(ref.count({cell, link})) << cell << "/" << link;
    EXPECT_LE(ref.at({cell, link}), best_open + 2.0);
    ++st->links_near;
  } else if (best_open > kLimit + 20) {
    EXPECT_EQ(lrc, 1);
    EXPECT_EQ(link, -1);
  }

  // The point on the nearest road: no marked roads in these data sets, kind 0.
  // The point is the nearest in map units on a road nearest in metres.
  int32_t kind = -1, fx = 0, fy = 0, qx = 0, qy = 0;
  const int prc = tmq_dal_find_nearest_road_point(x, y, kLimit, &kind, &fx, &fy, &qx, &qy);
  if (best <= kLimit - 20) {
    ASSERT_EQ(prc, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(fx, qx);
    EXPECT_EQ(fy, qy);
    double off = 1e18;
    for (const RefLink& l : net.links) {
      if (ref.at({l.cell, l.link}) > best + 3.0) continue;
      for (size_t i = 2; i + 1 < l.pts.size(); i += 2) {
        const double ax = l.pts[i - 2], ay = l.pts[i - 1], dx = l.pts[i] - ax, dy = l.pts[i + 1] - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        off = std::min(off, std::hypot(ax + t * dx - qx, ay + t * dy - qy));
      }
    }
    EXPECT_LE(off, 2.0) << x << "," << y;
  } else if (best > kLimit + 20) {
    EXPECT_EQ(prc, 1);
  }
}

void check_data_set(const mapc::MapModel& source, const std::string& tag, size_t max_road_records, size_t samples) {
  // The brute force knows no special roads: tunnels (which the searches take
  // only within 10 m, as a special kind) are compiled as plain roads here.
  mapc::MapModel model = source;
  for (mapc::Road& r : model.roads) r.tunnel = false;
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  RefNet net;
  net.read(model);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_GT(net.links.size(), 0u);
  SearchStats st;
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int64_t> ux(net.x0, net.x1), uy(net.y0, net.y1);
  std::uniform_int_distribution<size_t> pick(0, net.links.size() - 1);
  std::uniform_int_distribution<int32_t> near(-20000, 20000);  // about 600 metres
  for (size_t i = 0; i < samples; ++i) {
    int32_t x = static_cast<int32_t>(ux(rng)), y = static_cast<int32_t>(uy(rng));
    if (i % 2) {  // beside a link
      const RefLink& l = net.links[pick(rng)];
      x = l.pts[0] + near(rng), y = l.pts[1] + near(rng);
    }
    check_point(net, x, y, &st);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Points on cell borders: the left edge of a level-1 cell, the lower edge of
  // a level-2 cell, and a level-2 corner.
  for (size_t i = 0; i < samples / 4; ++i) {
    int32_t x = static_cast<int32_t>(ux(rng)), y = static_cast<int32_t>(uy(rng));
    int32_t cx0, cy0, cx1, cy1;
    tmq_dal_cell_rect(tmq_dal_cell_id_at(1 + static_cast<int>(i % 2), x, y, nullptr), &cx0, &cy0, &cx1, &cy1);
    if (i % 3 != 1) x = cx0;
    if (i % 3 != 0) y = cy0;
    check_point(net, x, y, &st);
    ++st.at_borders;
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::printf("%s: %zu links; %zu points (%zu on borders): %zu found, %zu with none within 500 m, %zu at a radius "
              "edge; %zu nearest links\n",
              tag.c_str(), net.links.size(), st.points, st.at_borders, st.found, st.none, st.skipped, st.links_near);
  EXPECT_GT(st.found, samples / 4);
  EXPECT_GT(st.links_near, samples / 4);

  // Far from every road: nothing.
  TmqNearRoad list[4];
  int32_t count = 4;
  const int32_t far_x = static_cast<int32_t>(net.x1 + 3 * kTmqCellWidth[2]), far_y = static_cast<int32_t>(net.y0);
  EXPECT_EQ(tmq_dal_find_nearest_road(far_x, far_y, 3000, &count, list), 1);
  EXPECT_EQ(count, 0);
  int16_t link = 0;
  int32_t cell = 0;
  EXPECT_EQ(tmq_dal_find_link_near(1, far_x, far_y, 100000, &link, &cell), 1);
  TmqNearRecord recs[4];
  EXPECT_EQ(tmq_dal_find_records_near(far_x, far_y, 3000, recs, 4), 0);

  // Links in a square: the links of the brute force whose shape has a point in it are all listed.
  {
    const RefLink& l = net.links[net.links.size() / 2];
    const int32_t h = 3000, x = l.pts[0], y = l.pts[1];
    std::vector<TmqLinkRef> refs(4096);
    int32_t n = 0;
    ASSERT_EQ(tmq_dal_find_links_in_box(x, y, h, 4096, &n, refs.data()), 0);
    std::set<std::pair<int32_t, int>> got;
    for (int32_t i = 0; i < n; ++i) got.insert({refs[static_cast<size_t>(i)].cell_id, tmq_link_ref_link(refs[static_cast<size_t>(i)])});
    EXPECT_EQ(got.size(), static_cast<size_t>(n));
    size_t inside = 0;
    for (const RefLink& r : net.links)
      for (size_t k = 0; k + 1 < r.pts.size(); k += 2)
        if (std::llabs(int64_t{r.pts[k]} - x) <= h && std::llabs(int64_t{r.pts[k + 1]} - y) <= h) {
          EXPECT_TRUE(got.count({r.cell, r.link})) << r.cell << "/" << r.link;
          ++inside;
          break;
        }
    EXPECT_GT(inside, 0u);
  }

  // Network data over the model's box.
  size_t level1 = 0, level2 = 0;
  for (const auto& [id, level] : net.cell_level) (level == 1 ? level1 : level2)++;
  std::printf("%s: road cells %zu of level 1, %zu of level 2\n", tag.c_str(), level1, level2);
  int32_t total = 0, cells = 0;
  ASSERT_EQ(tmq_dal_list_cells_ex(2, static_cast<int32_t>(net.x0), static_cast<int32_t>(net.y0),
                                  static_cast<int32_t>(net.x1), static_cast<int32_t>(net.y1), &total, &cells),
            0);
  EXPECT_GE(static_cast<size_t>(cells), level2);
  EXPECT_GT(total, 0);
  ASSERT_EQ(tmq_dal_list_cells_ex(1, static_cast<int32_t>(net.x0), static_cast<int32_t>(net.y0),
                                  static_cast<int32_t>(net.x1), static_cast<int32_t>(net.y1), &total, &cells),
            0);
  EXPECT_GE(static_cast<size_t>(cells), level1);
  if (level1 == 0) {
    EXPECT_EQ(cells, 0);
  }
  road_data::expect_nothing_held(e.work);
}

TEST(NearRoadsData, SyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "near_town", 0, 300); }

// Dense cells keep their network in level-1 cells beside level-2 ones.
TEST(NearRoadsData, DenseSyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "near_town_dense", 6, 300); }

TEST(NearRoadsData, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "near_monaco", 0, 400);
}

// Monaco with most of its network in level-1 cells.
TEST(NearRoadsData, MonacoDense) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "near_monaco_dense", 300, 400);
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
