// Junction turns along road chains and branch offsets.
#include "loc/geometry/branch_turns.h"

#include <gtest/gtest.h>

#include "loc/geometry/turn_geometry.h"

namespace {

TEST(BranchTurns, RoadWidthAndBranchOffset) {
  EXPECT_EQ(tmq_loc_RoadWidthByClass(-1), 8);
  EXPECT_EQ(tmq_loc_RoadWidthByClass(2), 15);
  EXPECT_EQ(tmq_loc_RoadWidthByClass(3), 10);
  EXPECT_EQ(tmq_loc_RoadWidthByClass(4), 8);
  struct Case {
    int16_t cls;
    int32_t before, turn, dist;
    int32_t total, offset, result;
  } cases[] = {
      {2, 10, 30, 100, 40, 43, 2},   // 100 x sin 30 = 50, less half of 15
      {3, 0, -45, 100, -45, 65, 1},  // (int)70.7 - 5
      {4, 5, 4, 100, 9, 2, 0},       // (int)6.97 - 4; a small total is no turn
      {0, 0, 2, 50, 2, 0, 0},        // the offset never goes below 0
  };
  for (const Case& c : cases) {
    int32_t total = 0, offset = 0;
    EXPECT_EQ(tmq_loc_BranchOffset(c.cls, c.before, c.turn, c.dist, &total, &offset), c.result) << c.turn;
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(offset, c.offset) << c.turn;
  }
}

// A path drawn as two links meeting at B = (1000, 0):
//
//   A ---- B
//           \      the second link turns 45 degrees to the right at B
//            C
TEST(BranchTurns, JunctionTurnBetweenChainLinks) {
  const TmqMapPoint first[] = {{-500, 0}, {0, 0}, {1000, 0}};
  const TmqMapPoint second[] = {{1000, 0}, {2000, -1000}, {2500, -1500}};
  const TmqMapPoint second_reversed[] = {{2500, -1500}, {2000, -1000}, {1000, 0}};
  TmqLocChainBlock block = {};
  block.count = 2;
  block.entries[0] = {1, 0, 0, 1, 3, 0, 0, 0, 0, 0, first, 0};
  block.entries[1] = {1, 1, 1, 2, 3, 0, 0, 0, 0, 0, second, 1414};
  int32_t angle = 99, value = 99;
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(&block, 1, &angle, &value), kTurnRight);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(value, 1414);
  // The same link stored the other way round and travelled reversed.
  block.entries[1].points = second_reversed;
  block.entries[1].reversed = 1;
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(&block, 1, &angle, &value), kTurnRight);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(&block, 0, &angle, &value), 0);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(&block, -1, &angle, &value), -1);
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(&block, 2, &angle, &value), -1);
  EXPECT_EQ(tmq_loc_ChainJunctionTurn(nullptr, 1, &angle, &value), -1);
}

}  // namespace
