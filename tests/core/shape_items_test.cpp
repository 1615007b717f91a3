// The link items of coarse cells and the shape buffer built from them, over
// roads of the compiled Sha Tin extract: a level-4 cell's link mapping names
// links of one of its level-2 road cells, whose blocks the data engine serves
// as compiled.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/routes/cell_items.h"
#include "core/routes/shape_buffer.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/road_data_util.h"
#include "dal/road_network/road_records.h"
#include "support/link_map_fixture.h"
#include "support/shared_data.h"
#endif

namespace {

#ifdef NAVI_HAVE_MAPC

namespace lm = link_map_fixture;

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

class ShaTinShapeItems : public ::testing::Test {
 protected:
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
    engine_ = std::make_unique<engine_test::Engine>(road_data::compile_network(model, "shape_items_shatin"), 48 << 20);
    // A level-2 road cell of the extract with three links at least.
    road_data::for_each_road_cell(
        road_data::model_box(model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
          int32_t x0, y0, x1, y1;
          if (fine_ == 0 && rc.link_count >= 3 && tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) == 2) fine_ = id;
        });
    ASSERT_NE(fine_, 0) << "no level-2 road cell";
    for (int link = 1; link <= 3; ++link) {
      std::vector<TmqMapPoint> pts(256);
      int32_t n = 256;
      ASSERT_GT(tmq_dal_get_road_shape(fine_, link, &n, pts.data()), 0) << link;
      ASSERT_GE(n, 2) << link;
      pts.resize(static_cast<size_t>(n));
      shapes_.push_back(pts);
    }
    // The road cell's blocks as compiled, and the coarse cell's mapping.
    road_fixture::Blocks blocks;
    for (const auto& [kind, layer] : {std::pair{12, 2}, std::pair{6, 3}}) {
      TmqDalCell c;
      ASSERT_EQ(tmq_dal_get_cell(fine_, kind, &c), 0) << kind;
      blocks[{fine_, layer}] = std::vector<uint8_t>(c.data, c.data + c.size);
      tmq_dal_release_cell(&c);
    }
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(fine_, &x0, &y0, &x1, &y1);
    coarse_ = tmq_dal_cell_id_at(4, x0, y0, nullptr);
    // Coarse link 1: fine link 1, link 2 driven against its digitising, link
    // 3; coarse link 2 has no finer links; coarse link 3 names a link the
    // road cell does not have.
    blocks[{coarse_, lm::kLayer}] =
        lm::mapping_block({{{{1, 0, fine_}, {2, 1, fine_}, {3, 0, fine_}}}, {}, {{{60000, 0, fine_}}}});
    road_fixture::install_blocks(blocks);
  }
  void TearDown() override { road_fixture::remove(); }

  // Where coarse link 1 starts and where each of its finer links ends.
  std::vector<TmqMapPoint> Junctions() const {
    return {shapes_[0].front(), shapes_[0].back(), shapes_[1].front(), shapes_[2].back()};
  }

  std::unique_ptr<engine_test::Engine> engine_;
  int32_t fine_ = 0, coarse_ = 0;
  std::vector<std::vector<TmqMapPoint>> shapes_;
};

TEST_F(ShaTinShapeItems, ItemListCarriesTheJunctionsOfTheFinerLinks) {
  TmqCellLinkItem items[8];
  TmqMapPoint points[8];
  int32_t itemCap = 8, pointCap = 8;
  ASSERT_EQ(tmq_hc_ParseItemList(coarse_, 1, &itemCap, items, &pointCap, points), 4);
  EXPECT_EQ(itemCap, 3);
  ASSERT_EQ(pointCap, 4);
  const std::vector<TmqMapPoint> want = Junctions();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(Same(points[k], want[k])) << k;
  EXPECT_EQ(items[1].directionWord, 2u | (1u << 16));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(items[k].value, static_cast<uint32_t>(fine_)) << k;

  // Capacities smaller than the group: as many as fit, the group's counts out.
  itemCap = 1, pointCap = 2;
  std::fill(std::begin(points), std::end(points), TmqMapPoint{-1, -1});
  ASSERT_EQ(tmq_hc_ParseItemList(coarse_, 1, &itemCap, items, &pointCap, points), 4);
  EXPECT_EQ(itemCap, 3);
  EXPECT_EQ(pointCap, 4);
  EXPECT_TRUE(Same(points[1], want[1]));
  EXPECT_TRUE(Same(points[2], TmqMapPoint{-1, -1})) << "beyond the capacity nothing is touched";

  // An empty group, groups out of range, a cell without mapping.
  itemCap = 8, pointCap = 8;
  EXPECT_EQ(tmq_hc_ParseItemList(coarse_, 2, &itemCap, items, &pointCap, points), 0);
  EXPECT_EQ(pointCap, 0);
  for (int32_t bad : {0, 4, -1}) EXPECT_EQ(tmq_hc_ParseItemList(coarse_, bad, &itemCap, items, &pointCap, points), -1);
  EXPECT_EQ(tmq_hc_ParseItemList(fine_, 1, &itemCap, items, &pointCap, points), -1);
  // A finer link without a shape: the items alone are still had, the points not.
  itemCap = 8;
  EXPECT_EQ(tmq_hc_ParseItemList(coarse_, 3, &itemCap, items, nullptr, nullptr), 2);
  EXPECT_EQ(items[0].directionWord, 60000u);
  pointCap = 8;
  EXPECT_EQ(tmq_hc_ParseItemList(coarse_, 3, &itemCap, items, &pointCap, points), -1);
  EXPECT_EQ(pointCap, 0);
}

TEST_F(ShaTinShapeItems, ShapeBufferJoinsCoarseAndDetailedLinks) {
  // The coarse link, then link 4 of the road cell (which carries its own
  // data: the route link's own ends).
  const std::vector<TmqMapPoint> j = Junctions();
  const TmqMapPoint far{j[3].x + 500, j[3].y + 500};
  for (uint8_t reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    std::vector<TmqShapeRouteLink> links = {{coarse_, 1, reverse, 4, {}, {}, 1},
                                            {fine_, 4, 0, 2, reverse ? j[0] : j[3], far, 4}};
    const int32_t segments[] = {2};
    const TmqShapeRoute route{1, segments, 2, links.data()};
    std::vector<uint64_t> block(8192);
    const uint32_t size = static_cast<uint32_t>(block.size() * sizeof(uint64_t));
    auto* b = tmq_hc_ShapeBufferInit(block.data(), size);
    ASSERT_EQ(tmq_hc_BuildShapeBuffer(nullptr, &route, b, size), 0);
    ASSERT_EQ(b->pointCount, 5u);  // 4 + 2 - the shared junction
    ASSERT_EQ(b->recordCount, 4u);
    const TmqMapPoint* p = tmq_hc_ShapePointArea(b);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Same(p[k], j[reverse ? 3 - k : k])) << k;
    EXPECT_TRUE(Same(p[4], far));
    const TmqShapeLinkEntry* e = tmq_hc_ShapeLinks(b);
    EXPECT_EQ(e[0].recordCount, 3);
    EXPECT_EQ(e[1].linkNumber, 4);
    EXPECT_EQ(e[1].firstPoint, 3);
    EXPECT_EQ(e[1].firstRecord, 3);
    // Records name the finer links with their cell's level; a reversed link
    // has them in reverse and its end items directed.
    const TmqShapeRecord* r = tmq_hc_ShapeRecordArea(b);
    const uint32_t first = reverse ? 3 : 1, last = reverse ? 1 : 3, dir = reverse ? 1u << 16 : 0;
    EXPECT_EQ(r[0].word1, first | dir | (2u << 19));
    EXPECT_EQ(r[1].word1, 2u | (1u << 16) | (2u << 19));
    EXPECT_EQ(r[2].word1, last | dir | (2u << 19));
    EXPECT_EQ(r[0].word0, 0x7FFFFC00u);
    EXPECT_EQ(r[0].linkRef, static_cast<uint32_t>(fine_));
    // The road cell's own link is a link reference too: its number and level
    // code, then its cell.
    EXPECT_EQ(r[3].word1, 4u | (2u << 19));
    EXPECT_EQ(r[3].linkRef, static_cast<uint32_t>(fine_));
  }
  // A coarse link whose finer link has no shape fails the build.
  std::vector<TmqShapeRouteLink> bad = {{coarse_, 3, 0, 4, {}, {}, 3}};
  const int32_t one[] = {1};
  const TmqShapeRoute route{1, one, 1, bad.data()};
  std::vector<uint64_t> block(8192);
  auto* b = tmq_hc_ShapeBufferInit(block.data(), 8192 * 8);
  EXPECT_EQ(tmq_hc_BuildShapeBuffer(nullptr, &route, b, 8192 * 8), -1);
  EXPECT_EQ(b->built, 0);
  EXPECT_EQ(b->recordCount, 0u);
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
