// Lane connections: which road leaving a node each lane of the approach
// leads onto, from the lanes' arrows and the roads' directions, and how they
// are written behind the lane data.
#include "mapc/lane_connections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mapc/osm_tags.h"

namespace {

using namespace mapc;

constexpr int32_t kX = 114 * 3600000, kY = 22 * 3600000;
constexpr int32_t kMetre = 32;  // about a metre in map units here

// A node at (kX, kY) with an approach from the south and roads leaving at
// the given headings (degrees anticlockwise from east), 100 m long, all in
// one cell; road 0 is the approach (link 1), the others links 2, 3, ...
struct Junction {
  MapModel model;
  NetworkLinks links;
  CellKey cell{2, 10, 20};
  explicit Junction(const std::vector<double>& headings, OneWay exits = kTwoWay) {
    std::vector<CompiledLink>& list = links[cell];
    add({kX, kY - 100 * kMetre}, {kX, kY}, kOneWayForward, list);
    for (double h : headings) {
      const double r = h * 3.14159265358979 / 180.0;
      const MapPoint far{kX + static_cast<int32_t>(std::lround(100 * kMetre * std::cos(r) / 0.927)),
                         kY + static_cast<int32_t>(std::lround(100 * kMetre * std::sin(r)))};
      add({kX, kY}, far, exits, list);
    }
  }
  void add(MapPoint a, MapPoint b, OneWay way, std::vector<CompiledLink>& list) {
    Road r;
    r.points = {a, b};
    r.oneway = way;
    model.roads.push_back(r);
    CompiledLink k;
    k.road = static_cast<uint32_t>(model.roads.size() - 1);
    k.pts = {a, b};
    list.push_back(k);
  }
  uint32_t key(int link) const {
    return lane_link_key(static_cast<int32_t>(cell_id(cell.level, cell.col, cell.row)), link);
  }
};

struct Want {
  uint8_t lane, code;
  int link;  // 1 the way back
};

TEST(LaneConnections, ArrowsLeadOntoTheRoadsTheyPointAt) {
  const struct Case {
    const char* what;
    std::vector<double> exits;  // headings of the roads leaving, links 2...
    std::vector<uint8_t> arrows;
    std::vector<Want> want;
  } cases[] = {
      {"a crossing: left, through, through;right",
       {180, 90, 0},
       {kArrowLeft, kArrowThrough, kArrowThrough | kArrowRight},
       {{0, 1, 2}, {1, 1, 3}, {2, 1, 3}, {2, 1, 4}}},
      {"a fork on the left, as many arrow kinds as roads",
       {100, 88},
       {kArrowSlightLeft, kArrowThrough, kArrowThrough},
       {{0, kLaneKeepsLeft, 2}, {1, kLaneGoesOn, 3}, {2, kLaneGoesOn, 3}}},
      {"fewer kinds than roads: each to the nearest",
       {200, 95, 30},
       {kArrowThrough, kArrowRight},
       {{0, 1, 3}, {1, 1, 4}}},
      {"a lane without arrows leads nowhere", {90}, {0, kArrowThrough}, {{1, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Junction j(c.exits);
    const std::vector<LaneConnection> got = j.links.size() ? LaneTargets(j.model, j.links).of(j.cell, 0, true, c.arrows)
                                                            : std::vector<LaneConnection>{};
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].lane, c.want[i].lane) << i;
      EXPECT_EQ(got[i].code, c.want[i].code) << i;
      EXPECT_EQ(got[i].key, j.key(c.want[i].link)) << i;
    }
  }
}

TEST(LaneConnections, OneWayRoadsAgainstTheirWayAndTheWayBack) {
  // The road straight on runs towards the node only: the through lane has
  // nowhere to go straight on and takes the nearest road that can be driven.
  Junction j({90, 0});
  j.model.roads[1].oneway = kOneWayBackward;
  const std::vector<LaneConnection> got =
      LaneTargets(j.model, j.links).of(j.cell, 0, true, {kArrowThrough, kArrowReverse});
  ASSERT_EQ(got.size(), 1u);  // the approach is one way: no U-turn onto it
  EXPECT_EQ(got[0].key, j.key(3));
}

TEST(LaneConnections, WrittenBehindTheArrows) {
  ByteBuf b;
  b.u32(0xAABBCCDD);  // something before the lane data
  const std::size_t data = b.size();
  b.u32(3);
  b.raw(std::vector<uint8_t>{1, 2, 4});
  append_lane_connections(b, data, 3, {{0, 1, 0x11112222}, {2, 4, 0x33334444}});
  ASSERT_EQ(b.size(), data + 8 + 2 * kLaneConnectionSize);
  const std::vector<uint8_t>& v = b.bytes();
  const uint32_t word = v[data] | v[data + 1] << 8 | v[data + 2] << 16 | static_cast<uint32_t>(v[data + 3]) << 24;
  EXPECT_EQ(word & 0xF, 3u);
  EXPECT_EQ((word >> 8) & 0xFF, 2u);
  EXPECT_EQ(word >> 16, 8u);
  EXPECT_EQ(v[data + 8 + 8], 2);  // the second connection's lane
  EXPECT_EQ(v[data + 8 + 9], 4);  // its code
  // Connections beyond the lane data's limit are left out.
  ByteBuf big;
  std::vector<LaneConnection> many(40, LaneConnection{0, 1, 7});
  big.u32(0);
  append_lane_connections(big, 0, 0, many);
  EXPECT_LE(big.size(), kLaneDataLimit);
}

}  // namespace
