// Link mapping of coarse cells (kind 24): blocks written by the fixture writer
// (support/link_map_fixture.h), served through the outside cell provider.
#include "dal/road_network/link_mapping.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"
#include "support/link_map_fixture.h"

namespace {

namespace lm = link_map_fixture;

struct LinkMapping : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  int32_t coarse = 0, fine = 0;
  void SetUp() override {
    coarse = tmq_dal_cell_id_at(4, 407700000, 83100000, nullptr);
    fine = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
  }
  void TearDown() override { road_fixture::remove(); }
  void install(const std::vector<lm::Link>& links) {
    road_fixture::install_blocks({{{coarse, lm::kLayer}, lm::mapping_block(links)}});
  }
};

TEST_F(LinkMapping, ItemsOfEachCoarseLink) {
  install({{{{7, 0, fine}, {9, 1, fine}, {2, 0, fine + 1}}}, {}});
  EXPECT_EQ(tmq_dal_mapped_link_count(coarse), 2);
  TmqLinkRef r[8];
  int32_t n = 8;
  ASSERT_EQ(tmq_dal_parse_item_list(coarse, 1, &n, r), 4);
  ASSERT_EQ(n, 3);
  std::vector<std::tuple<int, int, int32_t>> got;
  for (int32_t i = 0; i < n; ++i) got.push_back({tmq_link_ref_link(r[i]), tmq_link_ref_direction(r[i]), r[i].cell_id});
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int32_t>>{{7, 0, fine}, {9, 1, fine}, {2, 0, fine + 1}}));
  n = 2;  // the capacity: two written, the item count still in the result
  EXPECT_EQ(tmq_dal_parse_item_list(coarse, 1, &n, r), 4);
  EXPECT_EQ(n, 2);
  n = 8;
  EXPECT_EQ(tmq_dal_parse_item_list(coarse, 2, &n, r), 0);  // no items
  for (int32_t bad : {0, 3, -1}) EXPECT_EQ(tmq_dal_parse_item_list(coarse, bad, &n, r), -1) << bad;
  EXPECT_EQ(tmq_dal_parse_item_list(fine, 1, &n, r), -1);  // no mapping
  EXPECT_EQ(tmq_dal_mapped_link_count(fine), -1);
  road_data::expect_nothing_held(engine.work);
}

// Counts and offsets from the block are checked before any item is read.
TEST_F(LinkMapping, GroupsLeavingTheBlockAreRefused) {
  const int32_t big = 0x7FFFFFF0, none = std::numeric_limits<int32_t>::min();
  const lm::Link cases[] = {
      {{{1, 0, fine}}, 2, none},
      {{{1, 0, fine}}, big, none},
      {{{1, 0, fine}}, none, big},
      {{{1, 0, fine}}, none, -12},
  };
  for (const lm::Link& c : cases) {
    install({c});
    TmqLinkRef r[4];
    int32_t n = 4;
    EXPECT_EQ(tmq_dal_parse_item_list(coarse, 1, &n, r), -1) << c.count_override << " " << c.first_override;
    EXPECT_EQ(n, 0);
  }
}

}  // namespace
