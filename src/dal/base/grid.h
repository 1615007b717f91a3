// The grid of map cells: eight levels over one world rectangle, the two cell-id
// numberings, grid keys, the coarse grid, neighbour cells and cell orderings.
// Positions are signed 32-bit map units (3,600,000 per degree).
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int32_t kTmqWorldMinX = -648000000;
inline constexpr int32_t kTmqWorldMinY = -288000000;
inline constexpr int32_t kTmqWorldMaxX = 648000000;
inline constexpr int32_t kTmqWorldMaxY = 288000000;
inline constexpr int kTmqLevelCount = 8;
inline constexpr int32_t kTmqCoarseCellWidth = 144000000;
inline constexpr int32_t kTmqCoarseCellHeight = 96000000;
inline constexpr int32_t kTmqLastCellId = 1509949405;

// Constant tables of the grid, indexed by level 0 (finest) .. 7 (coarsest).
extern const int32_t kTmqCellWidth[kTmqLevelCount];
extern const int32_t kTmqCellHeight[kTmqLevelCount];
extern const int32_t kTmqLevelColumns[kTmqLevelCount];
extern const int32_t kTmqLevelRows[kTmqLevelCount];
extern const int32_t kTmqLevelBase[kTmqLevelCount];         // base numbering
extern const int32_t kTmqLevelBaseShifted[kTmqLevelCount];  // shifted numbering

int tmq_dal_get_max_level();
void tmq_dal_get_level_cell_size(int level, int32_t* width, int32_t* height);
void tmq_dal_get_grid_key_cell_size(int level, int32_t* width, int32_t* height);

// Cell id of the level's cell holding the point; -1 for a bad level or a point
// outside the world. Points on the world's east or north edge belong to the
// last column or row.
int32_t tmq_dal_point_to_cell(int level, int32_t x, int32_t y);
int32_t tmq_dal_point_to_cell_shifted(int level, int32_t x, int32_t y);

// The level of the id (result) and its rectangle; -1 with the world rectangle
// for an invalid id.
int tmq_dal_cell_to_rect(int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy);
int tmq_dal_cell_to_rect_shifted(int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy);

// Level by the base numbering's ranges: -1 for id <= 0.
int tmq_dal_get_cell_level(int32_t id);
// Level of an id of the shifted numbering; the south-west corner cell of a level
// (whose id falls in the next coarser level's range) is placed on its own level.
// Id 1 is the level-7 cell.
int tmq_dal_get_cell_level_shifted(int32_t id);

int32_t tmq_dal_grid_key(int level, int32_t x, int32_t y);
// Directions 0 north .. 7 north-west clockwise, 8 the cell itself; -1 otherwise
// or beyond the world. Base numbering.
int32_t tmq_dal_get_neighbour_cell(int32_t id, int direction);
void tmq_dal_get_world_rect(int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy);
void tmq_dal_get_coarse_cell_size(int32_t* width, int32_t* height);
// Column and row in the coarse grid; both -1 outside the world.
void tmq_dal_grid_col_row(int32_t x, int32_t y, int32_t* column, int32_t* row);

// Rectangle lookup used by the distance sort (the data engine passes the one that
// honours the data set's numbering); null means the base numbering.
using TmqCellRectFn = int (*)(int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy);
void tmq_dal_sort_cells_by_distance(int32_t x, int32_t y, int32_t* ids, int count, TmqCellRectFn rect = nullptr);

// Reorders ids so that those for which `is_cached` answers true come first, each
// group in its former order.
void tmq_dal_order_cells_cached_first(const std::function<bool(int32_t)>& is_cached, int32_t* ids, int count);
