// Junction-view items and their exits (kind-9 cells written by the fixture
// writer, served through the outside cell provider).
#include "dal/road_network/junction_items.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"
#include "support/junction_fixture.h"

namespace {

namespace jf = junction_fixture;

struct JunctionItems : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  int32_t cell = 0;
  void SetUp() override { cell = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr); }
  void TearDown() override { road_fixture::remove(); }
  void install(const std::vector<jf::Item>& items) {
    road_fixture::install_blocks({{{cell, jf::kLayer}, jf::junction_block(items)}});
  }
};

TEST_F(JunctionItems, ExitCodesOfAnItem) {
  std::vector<jf::Exit> many;
  for (int i = 0; i < 17; ++i) many.push_back({100 + i, i});
  install({{5, 1, {{71, 3}, {72, 4}, {73, 5}}}, {6, 0, {}}, {7, 0, many}});
  int32_t codes[20], n = 20;
  ASSERT_EQ(tmq_dal_get_junction_picture_ids(cell, 1, &n, codes), 0);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + n), (std::vector<int32_t>{71, 72, 73}));
  TmqJunctionItem it;
  ASSERT_EQ(tmq_dal_read_junction_item(cell, 1, &it), 0);
  EXPECT_EQ(it.first_view, 5);
  EXPECT_EQ(it.flag, 1);
  EXPECT_EQ(it.exit_selectors[2], 5);
  struct Case {
    int32_t item, capacity;
    int status, count;
  } cases[] = {
      {1, 2, kTmqDalNoMemory, 2},        // the capacity is reached
      {0, 20, kTmqDalBadArgument, 0},    // items count from 1
      {4, 20, kTmqDalBadArgument, 0},    // beyond the item count
      {2, 20, kTmqDalNoData, 0},         // no exits
      {3, 20, kTmqDalInvalidRecord, 0},  // more than 16 exits
  };
  for (const Case& c : cases) {
    n = c.capacity;
    EXPECT_EQ(tmq_dal_get_junction_picture_ids(cell, c.item, &n, codes), c.status) << c.item << "/" << c.capacity;
    EXPECT_EQ(n, c.count) << c.item;
  }
  road_data::expect_nothing_held(engine.work);
}

// Exit positions and counts from the map data are checked against the block.
TEST_F(JunctionItems, ExitsOutsideTheBlockAreRefused) {
  const int none = std::numeric_limits<int>::min();
  const int32_t none32 = std::numeric_limits<int32_t>::min();
  const jf::Item cases[] = {
      {1, 0, {{1, 1}}, 3, none32},         // more exits than the table holds
      {1, 0, {{1, 1}}, none, 0x7FFFFFF0},  // first exit far past the end
      {1, 0, {{1, 1}}, none, -1},          // before the exit table
  };
  for (const jf::Item& c : cases) {
    install({c});
    int32_t codes[4], n = 4;
    EXPECT_EQ(tmq_dal_get_junction_picture_ids(cell, 1, &n, codes), kTmqDalBadData);
    EXPECT_EQ(n, 0);
  }
  // An item count larger than the items the block holds.
  std::vector<uint8_t> b = jf::junction_block({{1, 0, {{1, 1}}}});
  b.resize(b.size() - 20);
  road_fixture::install_blocks({{{cell, jf::kLayer}, b}});
  int32_t codes[4], n = 4;
  EXPECT_EQ(tmq_dal_get_junction_picture_ids(cell, 1, &n, codes), kTmqDalBadData);
}

}  // namespace
