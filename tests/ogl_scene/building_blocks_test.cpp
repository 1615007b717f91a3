// The block slots of the building blocks: cells of the view take slots, the
// least recently drawn slot out of view goes to a new cell, and a view with
// more cells than slots leaves the rest waiting.
#include <gtest/gtest.h>

#include <vector>

#include "tile/ogl/scene/gl_building_blocks.h"

namespace {

int SlotOf(const TmqGlBuildingBlocks& b, int32_t key) {
  for (int i = 0; i < kTmqBlockSlotCount; ++i)
    if (b.slots[i].key == key) return i;
  return -1;
}

TEST(BuildingBlockSlots, NineCellsInViewLeaveTheNinthWaiting) {
  TmqGlBuildingBlocks b;
  std::vector<int32_t> cells = {101, 102, 103, 104, 105, 106, 107, 108, 109};
  tmq_gl_AssignBlockSlots(nullptr, &b, cells.data(), static_cast<int32_t>(cells.size()), 500);
  for (int32_t key = 101; key <= 108; ++key) {
    const int n = SlotOf(b, key);
    ASSERT_GE(n, 0) << key;
    EXPECT_EQ(b.slots[n].flags & (kTmqBlockWanted | kTmqBlockGeometry), kTmqBlockWanted) << key;
    EXPECT_EQ(b.slots[n].levelScale, 500) << key;
    EXPECT_EQ(b.slots[n].Growth(), 0) << key;
  }
  EXPECT_EQ(SlotOf(b, 109), -1);
}

TEST(BuildingBlockSlots, TheLeastRecentlyDrawnSlotOutOfViewGoesToANewCell) {
  TmqGlBuildingBlocks b;
  std::vector<int32_t> first = {1, 2, 3, 4, 5, 6, 7, 8};
  tmq_gl_AssignBlockSlots(nullptr, &b, first.data(), 8, 500);
  // Drawn in the order 8, 7, ... 1: cell 1 last, cell 8 longest ago.
  for (int32_t key = 8; key >= 1; --key) b.slots[SlotOf(b, key)].lastUse = static_cast<uint32_t>(9 - key);
  b.slots[SlotOf(b, 3)].flags |= kTmqBlockGeometry;
  // The view moves: cells 1-6 stay, 7 and 8 leave, 20 and 21 come.
  std::vector<int32_t> second = {1, 2, 3, 4, 5, 6, 20, 21};
  const int slot8 = SlotOf(b, 8), slot7 = SlotOf(b, 7);
  tmq_gl_AssignBlockSlots(nullptr, &b, second.data(), 8, 500);
  EXPECT_EQ(SlotOf(b, 20), slot8);
  EXPECT_EQ(SlotOf(b, 21), slot7);
  // Served cells keep their slots and what they hold; the list marks them served.
  EXPECT_TRUE((b.slots[SlotOf(b, 3)].flags & kTmqBlockGeometry) != 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(second[static_cast<size_t>(i)], -1) << i;
}

TEST(BuildingBlockSlots, AnotherScaleBuildsTheCellAgain) {
  TmqGlBuildingBlocks b;
  std::vector<int32_t> cells = {1};
  tmq_gl_AssignBlockSlots(nullptr, &b, cells.data(), 1, 500);
  b.slots[SlotOf(b, 1)].flags |= kTmqBlockGeometry;
  cells = {1};
  tmq_gl_AssignBlockSlots(nullptr, &b, cells.data(), 1, 1000);
  // The old block is out of the view's scale; the cell takes a free slot anew.
  int wanted = 0, stale = 0;
  for (const TmqBuildingBlockSlot& s : b.slots) {
    if (s.key != 1) continue;
    if (s.levelScale == 1000 && (s.flags & kTmqBlockWanted) != 0 && (s.flags & kTmqBlockGeometry) == 0) ++wanted;
    if (s.levelScale == 500 && (s.flags & kTmqBlockWanted) == 0) ++stale;
  }
  EXPECT_EQ(wanted, 1);
  EXPECT_EQ(stale, 1);
  EXPECT_TRUE(tmq_gl_BuildingBlocksPending(b) == false);  // not started: nothing pending
}

}  // namespace

namespace {

// Leaving the tilted view while a block is on its way: the flat view lists
// no cells, so no slot is wanted and the scene waits for none.
TEST(BuildingBlockSlots, AFlatViewWaitsForNoBlock) {
  TmqGlBuildingBlocks b;
  b.started = true;
  std::vector<int32_t> cells = {1, 2};
  tmq_gl_AssignBlockSlots(nullptr, &b, cells.data(), 2, 500);
  b.slots[SlotOf(b, 1)].flags |= kTmqBlockGeometry;
  EXPECT_TRUE(tmq_gl_BuildingBlocksPending(b));  // cell 2 still waits
  int32_t none = 0;
  tmq_gl_AssignBlockSlots(nullptr, &b, &none, 0, 0);
  EXPECT_FALSE(tmq_gl_BuildingBlocksPending(b));
  // Its slot stays, out of view, for the cell's return.
  EXPECT_GE(SlotOf(b, 2), 0);
}

}  // namespace
