// The current link and the links ahead, read from a stand-in route ring over a
// drawn road: five 200 m links a-b-c-d-e-f driven eastwards.
#include "dal/road_network/links_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "support/stand_in_guide.h"
#include "util/geodesy.h"

namespace {

using road_data::DrawnEngine;

using guide_test::StandInGuide;

struct LinksAhead : ::testing::Test {
  std::unique_ptr<DrawnEngine> d;
  StandInGuide guide;
  std::vector<DrawnEngine::Link> links;  // ab, bc, cd, de, ef
  void SetUp() override {
    drawn::Options opt;
    opt.metres_x = 40;
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a----b----c----d----e----f
    )",
                                                      "| nodes | name |\n| ab | A |\n| bc | B |\n| cd | C |\n"
                                                      "| de | D |\n| ef | E |\n",
                                                      opt));
    ASSERT_TRUE(d->engine);
    const char* names = "abcdef";
    for (int i = 0; i < 5; ++i) {
      const DrawnEngine::Link l = d->link(names[i], names[i + 1]);
      links.push_back(l);
      TmqDalRingEntry e{};
      e.cell_id = l.cell;
      e.link = static_cast<int16_t>(l.link);
      e.value_a = static_cast<int16_t>(100 + i);
      e.flag_word = static_cast<uint16_t>(2 * (10 + i));
      e.against = static_cast<uint8_t>(l.direction);
      e.attribute = 2;
      e.class_value = 3;
      e.length_word = 200u << 1;
      e.distance_word = 200u << 6;
      guide.ring.push_back(e);
    }
    // The object: the far end of d-e (node e), 300 m ahead.
    const mapc::MapPoint e = d->set.at('e');
    guide.object = {links[3].cell, static_cast<int16_t>(links[3].link), static_cast<int16_t>(links[3].direction),
                    e.x, e.y, 300, 2, 3};
    tmq_dal_set_guide_service(&guide.service);
  }
  void TearDown() override { tmq_dal_set_guide_service(nullptr); }
  std::vector<int> order(const TmqLinkAhead* list, int32_t n) const {
    std::vector<int> out;
    for (int32_t i = 0; i < n; ++i)
      for (int k = 0; k < 5; ++k)
        if (list[i].cell_id == links[static_cast<size_t>(k)].cell && list[i].link == links[static_cast<size_t>(k)].link)
          out.push_back(k);
    return out;
  }
};

TEST_F(LinksAhead, NoObjectInRangeLeavesTheRecord) {
  TmqCurrentLink c;
  std::memset(&c, 0x5A, sizeof c);
  const TmqCurrentLink before = c;
  EXPECT_EQ(tmq_dal_get_current_link(&c), -1);
  EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
}

// The object form: the object's link, its node, the arrival heading, the point
// 100 m before it; then the ring within 500 m either way.
TEST_F(LinksAhead, ObjectFormAndTheRingWithin500Metres) {
  guide.in_range = kTmqGuideObjectAhead;
  TmqCurrentLink c{};
  ASSERT_EQ(tmq_dal_get_current_link(&c), 0);
  EXPECT_FALSE(tmq_current_link_is_junction(c));
  EXPECT_EQ(c.value_a, 103);
  EXPECT_EQ(c.value_b, 13);
  EXPECT_EQ(c.object.link, links[3].link);
  EXPECT_EQ(c.object.cell_id, links[3].cell);
  EXPECT_TRUE(c.object.heading <= 1 || c.object.heading >= 359) << c.object.heading;  // eastwards
  EXPECT_EQ(c.object.distance, 300);
  const mapc::MapPoint dd = d->set.at('d'), e = d->set.at('e');
  EXPECT_NEAR(tmq_geo_MapDistance(c.object.point_x, c.object.point_y, (dd.x + e.x) / 2, (dd.y + e.y) / 2), 0, 3);

  TmqLinkAhead list[10];
  // Back from d-e: d-e, c-d and b-c make 600 m; forward e-f.
  const int32_t n = tmq_dal_get_links_ahead(nullptr, &c, list, 10);
  EXPECT_EQ(order(list, n), (std::vector<int>{1, 2, 3, 4}));
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ((list[i].flags >> 8) & 7, 2u);
    EXPECT_EQ((list[i].flags >> 14) & 0xF, 3u);
  }
  EXPECT_EQ(tmq_dal_get_links_ahead(nullptr, &c, list, 2), 2);

  // An object nearer than 100 m: the point is the vehicle.
  guide.object.distance = 60;
  guide.vehicle = {dd.x + 7, dd.y};
  ASSERT_EQ(tmq_dal_get_current_link(&c), 0);
  EXPECT_EQ(c.object.point_x, dd.x + 7);
}

// The junction form: entry c-d, exit d-e; the links around it whose boxes
// overlap the rectangle, inner marks on the forward links.
TEST_F(LinksAhead, JunctionFormAndTheLinksAroundIt) {
  guide.in_range = kTmqGuideJunction;
  TmqCurrentLink c{};
  ASSERT_EQ(tmq_dal_get_current_link(&c), 0);
  ASSERT_TRUE(tmq_current_link_is_junction(c));
  EXPECT_EQ(c.junction.entry_link, links[2].link);
  EXPECT_EQ(c.junction.exit_link, links[3].link);
  EXPECT_EQ(c.junction.entry_cell, links[2].cell);
  EXPECT_EQ(c.junction.exit_cell, links[3].cell);
  const mapc::MapPoint a = d->set.at('a'), f = d->set.at('f'), b = d->set.at('b');
  const int32_t all[4] = {a.x - 100, a.y - 100, f.x + 100, f.y + 100};
  TmqLinkAhead list[10];
  int32_t n = tmq_dal_get_links_ahead(all, &c, list, 10);
  ASSERT_EQ(order(list, n), (std::vector<int>{0, 1, 2, 3, 4}));
  // Three backward links get no mark; the forward ones do.
  const std::vector<bool> inner = {false, false, false, true, true};
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ((list[i].flags & kTmqAheadInner) != 0, inner[static_cast<size_t>(i)]) << i;
  // A rectangle from b on: a-b (its box ends at b) still touches, the walk stops past it.
  const int32_t east[4] = {b.x + 100, a.y - 100, f.x + 100, f.y + 100};
  n = tmq_dal_get_links_ahead(east, &c, list, 10);
  EXPECT_EQ(order(list, n), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(tmq_dal_get_links_ahead(all, &c, list, 3), 3);  // the capacity ends the list
}

}  // namespace
#endif
