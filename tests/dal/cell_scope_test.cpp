// The read scope: readers inside it share one hold of each cell, the scope gives
// every idle cell back when it closes, and a cell a reader still holds is never
// given back under it.
#include "dal/data_path/cell_scope.h"

#include <gtest/gtest.h>

#include <vector>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/held_cell.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/work_area_setup.h"
#include "engine_test_util.h"

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

namespace {

constexpr int32_t kRoadKind = 2;

// Cells with a road block, as ids.
std::vector<int32_t> road_cells(const Town& town) {
  std::vector<int32_t> ids;
  for (const auto& [key, blocks] : town.cells) {
    auto it = blocks.layers.find(kRoadKind);
    if (it != blocks.layers.end() && it->second.size() > 72) ids.push_back(Town::id_of(key));
  }
  return ids;
}

int32_t holds(const TmqDalWork* w) {
  int32_t n = 0;
  for (int i = 0; i < w->cache.count; ++i) n += w->cache.entries[i].ref_count > 0 ? w->cache.entries[i].ref_count : 0;
  return n;
}

}  // namespace

TEST(CellScope, ReadersShareOneHoldUntilTheScopeCloses) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("scope_share")));
  Engine e(town.dir, 16 << 20);
  const std::vector<int32_t> ids = road_cells(town);
  ASSERT_FALSE(ids.empty());
  {
    TmqDalCellScope scope;
    {
      TmqDalHeldCell a, b;
      ASSERT_EQ(a.get(ids[0], kRoadKind), 0);
      const int32_t one = holds(e.work);
      EXPECT_GT(one, 0);
      ASSERT_EQ(b.get(ids[0], kRoadKind), 0);
      EXPECT_EQ(holds(e.work), one);  // the second reader got the kept cell
      EXPECT_EQ(a.cell.data, b.cell.data);
      EXPECT_EQ(a.cell.size, b.cell.size);
      b.release();
      a.release();
      EXPECT_EQ(holds(e.work), one);  // kept for the next reader of this scope
    }
    {
      TmqDalCellScope inner;  // a nested scope leaves the cells to the outer one
    }
    EXPECT_GT(holds(e.work), 0);
  }
  EXPECT_EQ(holds(e.work), 0);
  // Without a scope every reader holds and gives back its own.
  {
    TmqDalHeldCell a, b;
    ASSERT_EQ(a.get(ids[0], kRoadKind), 0);
    const int32_t one = holds(e.work);
    ASSERT_EQ(b.get(ids[0], kRoadKind), 0);
    EXPECT_EQ(holds(e.work), 2 * one);
  }
  EXPECT_EQ(holds(e.work), 0);
}

TEST(CellScope, ACellInUseIsNeverGivenBackToMakeRoom) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("scope_room")));
  Engine e(town.dir, 16 << 20);
  const std::vector<int32_t> ids = road_cells(town);
  ASSERT_GT(ids.size(), static_cast<size_t>(kTmqDalScopeCells) + 2);
  TmqDalHeldCell outlives;
  {
    TmqDalCellScope scope;
    TmqDalHeldCell first;
    ASSERT_EQ(first.get(ids[0], kRoadKind), 0);
    const int32_t one = holds(e.work);
    std::vector<uint8_t> bytes(first.cell.data, first.cell.data + first.cell.size);
    // More cells than the scope keeps, each read and put down again.
    for (size_t i = 1; i < ids.size(); ++i) {
      TmqDalHeldCell c;
      ASSERT_EQ(c.get(ids[i], kRoadKind), 0);
    }
    EXPECT_LE(holds(e.work), kTmqDalScopeCells * one);
    // The first reader's cell is still held and still its own bytes.
    EXPECT_EQ(std::vector<uint8_t>(first.cell.data, first.cell.data + first.cell.size), bytes);
    ASSERT_EQ(outlives.get(ids[1], kRoadKind), 0);
  }
  // The reader that outlived the scope still holds its cell, and gives it back.
  EXPECT_GT(holds(e.work), 0);
  outlives.release();
  EXPECT_EQ(holds(e.work), 0);
}

#endif
