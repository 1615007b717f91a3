// Styled route ranges matched to the shape links of a drawn route by the road
// keys of their catalogue records, and read back with lengths and distances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dal/base/grid.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

// Catalogue keys of the shape links: the first two carry road 10, the rest 20,
// unless a test gives its own keys.
int32_t g_fail_at = -1;
std::vector<uint32_t> g_keys;
int32_t KeyedCatalog(int32_t s, uint32_t* pointWord, uint32_t* key) {
  if (s == g_fail_at) return 7;
  if (pointWord) *pointWord = 0;
  if (key) *key = !g_keys.empty() ? g_keys[static_cast<size_t>(s) % g_keys.size()] : s < 2 ? 10u : 20u;
  return 0;
}

struct Block {
  TmqRouteStyleBlock head;
  uint8_t records[4][20];  // stride 20: compacted to 16 bytes by a rebuild
};
void PutRecord(Block& b, int i, uint32_t key, uint32_t style) {
  std::memset(b.records[i], 0xAB, 20);
  std::memcpy(b.records[i], &key, 4);
  std::memcpy(b.records[i] + 12, &style, 4);
}

class StyledRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a--------b--------c--------e
    )"));
    ASSERT_TRUE(d->engine);
    const mapc::MapPoint a = d->set.at('a'), e = d->set.at('e');
    ASSERT_EQ(route.Plan({a.x, a.y}, {{e.x, e.y}}), 0);
    ASSERT_EQ(route.ShapeLinks(), 3);
    route.display.catalog = KeyedCatalog;
    g_fail_at = -1;
    g_keys.clear();
    block.head = {static_cast<int32_t>(sizeof(Block)), 20, 3, static_cast<int32_t>(offsetof(Block, records))};
    PutRecord(block, 0, 5, 0x3);    // no shape link carries key 5
    PutRecord(block, 1, 10, 0x11);  // shape links 0-1
    PutRecord(block, 2, 20, 0x82);  // shape link 2
  }
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  Block block;
};

TEST_F(StyledRoute, RebuildMatchesSortsAndReadsBack) {
  ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, sizeof(Block), &block.head), 0);
  EXPECT_EQ(block.head.count, 2);
  EXPECT_EQ(tmq_tile_GetRouteSegmentStyleCount(&route.display), 2);
  const auto* r = reinterpret_cast<const TmqRouteSegmentStyle*>(block.records);
  EXPECT_EQ(r[0].key, 10u);
  EXPECT_EQ(r[0].first, 0);
  EXPECT_EQ(r[0].last, 1);
  EXPECT_EQ(r[1].key, 20u);
  EXPECT_EQ(r[1].first, 2);
  EXPECT_EQ(r[2].key, 5u);  // unmatched records go last
  EXPECT_EQ(r[2].first, kStyleNoRange);
  EXPECT_EQ(tmq_tile_RouteStyleOfShapeLink(&route.display, 1), 1);
  EXPECT_EQ(tmq_tile_RouteStyleOfShapeLink(&route.display, 2), 2);

  int32_t start = -9;
  TmqRouteStyleInfo info{};
  ASSERT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, 0, &start, &info, route.area.data()), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(info.key, 10u);
  EXPECT_EQ(info.word & 0x1FFFF, 0x11u);
  EXPECT_NE(info.word & (1u << 17), 0u);  // the next range starts right after
  const int32_t first_length = static_cast<int32_t>((info.word >> 18) & 0x1FFF);
  ASSERT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, 1, &start, &info, route.area.data()), 0);
  EXPECT_EQ(start, first_length);
  EXPECT_EQ(info.word & (1u << 17), 0u);
  // a-c is two thirds of a-e.
  const int32_t second_length = static_cast<int32_t>((info.word >> 18) & 0x1FFF);
  EXPECT_NEAR(first_length, 2 * second_length, 3);

  EXPECT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, 2, &start, &info, route.area.data()), -7);
  EXPECT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, -1, &start, &info, route.area.data()), -7);
}

TEST_F(StyledRoute, RemovalShrinkingAndFailures) {
  ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 0, sizeof(Block), &block.head), 0);
  EXPECT_EQ(route.display.styleCount, 3);
  // A block of 16 bytes (or none) removes the list.
  EXPECT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, 16, &block.head), 0);
  EXPECT_EQ(route.display.styles, nullptr);
  EXPECT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, 0, nullptr, nullptr, route.area.data()), -2);
  // A given size below the declared one holds two records: key 20 is not among them.
  const int32_t two = static_cast<int32_t>(offsetof(Block, records)) + 2 * 20;
  ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, two, &block.head), 0);
  EXPECT_EQ(block.head.count, 1);
  EXPECT_EQ(tmq_tile_RouteStyleOfShapeLink(&route.display, 2), -1);
  // A failing catalogue read leaves no list installed.
  g_fail_at = 2;
  block.head.count = 3;
  EXPECT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, sizeof(Block), &block.head), 7);
  EXPECT_EQ(route.display.styleCount, 0);
  // Stride below 16.
  g_fail_at = -1;
  block.head.stride = 12;
  EXPECT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, sizeof(Block), &block.head), -1);
}

// Keys on the route that a plain match gets wrong: a key met in two groups of
// shape links, and keys half the unsigned range apart.
TEST_F(StyledRoute, RepeatedAndLargeKeysMatchOneRecordEach) {
  struct Case {
    const char* name;
    std::vector<uint32_t> route;  // the key of shape links 0, 1, 2
    uint32_t keys[3];             // the block's records, ascending
    int32_t matched;              // records with a range
    uint16_t first[3], last[3];   // by record key order after the sort
  } cases[] = {
      // Road 10 again after road 20: its record takes the later range and is counted once.
      {"repeated", {10, 20, 10}, {10, 20, 30}, 2, {1, 2, kStyleNoRange}, {1, 2, 0}},
      {"large", {0x90000000u, 0x90000000u, 5}, {5, 0x90000000u, 0xF0000000u}, 2, {0, 2, kStyleNoRange}, {1, 2, 0}},
  };
  for (const Case& k : cases) {
    g_keys = k.route;
    block.head.count = 3;
    for (int i = 0; i < 3; ++i) PutRecord(block, i, k.keys[i], static_cast<uint32_t>(i + 1));
    ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, sizeof(Block), &block.head), 0) << k.name;
    EXPECT_EQ(block.head.count, k.matched) << k.name;
    EXPECT_EQ(tmq_tile_GetRouteSegmentStyleCount(&route.display), k.matched) << k.name;
    const auto* r = reinterpret_cast<const TmqRouteSegmentStyle*>(block.records);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r[i].first, k.first[i]) << k.name << " record " << i;
      if (k.first[i] != kStyleNoRange) {
        EXPECT_EQ(r[i].last, k.last[i]) << k.name << " record " << i;
      }
    }
    // No installed record lacks a range.
    for (int32_t i = 0; i < route.display.styleCount; ++i)
      EXPECT_NE(route.display.styles[i].first, kStyleNoRange) << k.name << " installed " << i;
    EXPECT_EQ(tmq_tile_GetRouteSegmentStyle(&route.display, k.matched, nullptr, nullptr, route.area.data()), -7)
        << k.name;
  }
}

// A header that counts more records than the given size holds: neither the
// rebuild nor the plain install reaches past that size.
TEST_F(StyledRoute, RecordCountStopsAtTheGivenSize) {
  struct Guarded {
    Block b;
    uint8_t guard[256];
  } g;
  std::memcpy(&g.b, &block, sizeof(Block));
  std::memset(g.guard, 0x5A, sizeof g.guard);
  const int32_t holds20 = static_cast<int32_t>((sizeof(Block) - offsetof(Block, records)) / 20);
  const int32_t holds16 = static_cast<int32_t>((sizeof(Block) - offsetof(Block, records)) / 16);
  g.b.head.count = 12;  // declared size and given size agree, the count does not
  ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 1, sizeof(Block), &g.b.head), 0);
  EXPECT_LE(g.b.head.count, holds20);
  for (uint8_t byte : g.guard) ASSERT_EQ(byte, 0x5A) << "the rebuild wrote past the block";

  g.b.head.count = 12;
  ASSERT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 0, sizeof(Block), &g.b.head), 0);
  EXPECT_EQ(route.display.styleCount, holds16);
  // An offset outside the block installs nothing.
  g.b.head.offset = static_cast<int32_t>(sizeof(Block));
  EXPECT_EQ(tmq_tile_SetRouteSegmentStyles(&route.display, 0, sizeof(Block), &g.b.head), -1);
  EXPECT_EQ(route.display.styles, nullptr);
  EXPECT_EQ(route.display.styleCount, 0);
}

// Stretches of the route by distance become styled ranges of whole shape
// links: a link takes the kind of the stretch that holds its middle, and
// neighbouring links of one kind are one range. The route a-b-c-e has three
// shape links of about equal length; e0, e1 and e2 are their end distances.
TEST_F(StyledRoute, StretchesByDistanceBecomeRangesOfShapeLinks) {
  TmqRouteShapeReader rd;
  ASSERT_EQ(tmq_tile_BindShapeReader(&route.display, &rd, 0, route.area.data(), false), 0);
  int32_t ends[3];
  for (int32_t k = 0; k < 3; ++k)
    ends[k] = tmq_tile_CalcRouteDistance(&rd, tmq_tile_GetRouteCutRecords(route.area.data()),
                                         tmq_tile_GetRouteDistanceCache(route.area.data()), k);
  const int32_t e0 = ends[0], e1 = ends[1], e2 = ends[2];
  ASSERT_GT(e0, 10);
  ASSERT_GT(e1, e0 + 10);
  ASSERT_GT(e2, e1 + 10);
  struct Range {
    uint16_t first, last;
    uint32_t kind;
  };
  struct Case {
    const char* name;
    std::vector<TmqRouteStretch> stretches;
    std::vector<Range> ranges;
  };
  const Case cases[] = {
      {"one link's middle", {{e0 + 5, e1 - 5, 2}}, {{1, 1, 2}}},
      {"the whole route", {{0, e2, 3}}, {{0, 2, 3}}},
      {"two stretches of one kind join", {{0, e0, 2}, {e0, e1, 2}}, {{0, 1, 2}}},
      {"kinds apart", {{0, e0, 1}, {e0, e2, 2}}, {{0, 0, 1}, {1, 2, 2}}},
      {"less than half a link", {{e0 + (e1 - e0) * 3 / 5, e2, 2}}, {{2, 2, 2}}},
      {"a gap between", {{0, e0, 2}, {e1 + 1, e2 + 50, 2}}, {{0, 0, 2}, {2, 2, 2}}},
      {"beyond the route", {{e2 + 10, e2 + 100, 2}}, {}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TmqRouteSegmentStyle> out{{1, 2, 3, 4, 5}};
    ASSERT_EQ(tmq_tile_StyleRouteStretches(&route.display, c.stretches.data(), static_cast<int32_t>(c.stretches.size()),
                                           route.area.data(), &out),
              0);
    ASSERT_EQ(out.size(), c.ranges.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].first, c.ranges[i].first);
      EXPECT_EQ(out[i].last, c.ranges[i].last);
      EXPECT_EQ(out[i].style, c.ranges[i].kind);
    }
  }
  // Without a work area or a built shape buffer nothing is styled.
  std::vector<TmqRouteSegmentStyle> out{{1, 2, 3, 4, 5}};
  const TmqRouteStretch all{0, e2, 2};
  EXPECT_EQ(tmq_tile_StyleRouteStretches(&route.display, &all, 1, nullptr, &out), -1);
  EXPECT_TRUE(out.empty());
  TmqRouteDisplay unbuilt = route.display;
  TmqShapeBufferHeader empty = *route.display.shapes;
  empty.built = 0;
  unbuilt.shapes = &empty;
  EXPECT_EQ(tmq_tile_StyleRouteStretches(&unbuilt, &all, 1, route.area.data(), &out), -1);
}

TEST(RouteCellLookup, CoarserCellHoldsTheLinkCell) {
  // A level-1 cell and the level-2 cell that holds it.
  const int32_t fine = tmq_dal_cell_id_at(1, 409000000, 81000000, nullptr);
  const int32_t coarse = tmq_dal_cell_id_at(2, 409000000, 81000000, nullptr);
  const int32_t other = tmq_dal_cell_id_at(1, 409000000 + 4000000, 81000000, nullptr);
  ASSERT_NE(fine, coarse);
  ASSERT_NE(fine, other);
  const int32_t list[] = {other, coarse};
  EXPECT_EQ(tmq_tile_FindRouteLink(fine, list, 2), 2);
  EXPECT_EQ(tmq_tile_FindLinkInList(fine, list, 1), 0);
  const int32_t same[] = {fine};
  EXPECT_EQ(tmq_tile_FindLinkInList(fine, same, 1), 1);
}

}  // namespace
