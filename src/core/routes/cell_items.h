// Cell operations of the engine instance: the link items of a cell's record
// group, the cell of another level that holds a cell, and the records of a
// record block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/geo_types.h"

// One link item of a cell (8 bytes): a 16-bit value, bits 16-18 of the second
// half-word carrying the direction bits of the cell record, a 32-bit value.
struct TmqCellLinkItem {
  uint32_t directionWord;  // bits 0-15 the item's value, 16-18 direction bits
  uint32_t value;
};
static_assert(sizeof(TmqCellLinkItem) == 8);

// The link items of group `group` (1 .. group count) of the kind-24 cell (the
// finer links that make up a coarse link): up to *itemCapacity items (the
// group's item count goes back in *itemCapacity) and up to *pointCapacity of
// its n + 1 points, the junctions of the finer links in travel order read from
// their shapes (*pointCapacity receives n + 1). Returns n + 1 (0 for an empty
// group), or -1 when the cell cannot be had, the group is out of range or,
// with points asked for, a finer link's shape cannot be read.
int32_t tmq_hc_ParseItemList(int32_t cell, int32_t group, int32_t* itemCapacity, TmqCellLinkItem* items,
                             int32_t* pointCapacity, TmqMapPoint* points);

// The data engine's cell-has-data test (0 with *flag set, or its status).
int tmq_hc_CellHasData(int32_t cell, int* flag);

// The cell itself when it is of that level, else the level's cell holding the
// cell's first corner; out receives the same id.
int32_t tmq_hc_CellAtLevel(int32_t level, int32_t cell, int32_t* out);

// Record block: at least 32 bytes, kind word 11 at +4, record count at +24,
// record size at +28, the records from +32. With items, min(capacity, count)
// records go into 88-byte items (each cleared, at most 88 bytes of a record
// taken). 0 for a short block, another kind or records beyond the block; else
// the number copied, or the count when no items are given.
inline constexpr int kTmqRecordBlockItemSize = 88;
int32_t tmq_hc_ParseRecordBlock(const void* block, int32_t blockSize, int32_t capacity, void* items);

// The cells of a level whose rectangles touch the polygon (3 to 4,000 points
// with a box of some width and height), column by column: their number, or
// -1. With cells, at most *capacity ids are written (the array is cleared
// first) and the number goes back in *capacity; each grid cell adds the cells
// the data lists for it (tmq_dal_add_cells_at), so below level 2 a level-2 cell
// that holds the detail of its area stands once for all its fine cells.
// Without cells, the grid cells are counted. Kind 2 at level 2 is taken at level 1.
int32_t tmq_hc_CellsInPolygon(int32_t kind, int32_t level, int32_t count, const TmqMapPoint* points,
                              int32_t* capacity, int32_t* cells);
