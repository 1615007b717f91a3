// Road path expansion in a box: from a start link and the node at which the road
// goes on, paths (chain blocks of at most 20 links) grow breadth-first through the
// road network until they leave the box, exceed a distance limit, reach 20 links or
// fill the caller's blocks. Every link's shape goes into the caller's point store.
#pragma once

#include <cstdint>

#include "loc/geometry/branch_turns.h"
#include "util/geo_types.h"

inline constexpr int32_t kLocPointStoreMax = 4094;
inline constexpr int kLocBranchStack = 50;

struct TmqLocBox {
  int32_t xmin, xmax, ymin, ymax;
};

// 1 when the entry's far end lies in the box (shape kept whole); 0 when its shape
// was cut at the box border after the last inside point; -1 when its entry end
// already lies outside. entry_node: the node at which the path enters the entry.
int tmq_loc_ClipEntryToBox(TmqLocChainEntry* entry, TmqMapPoint* store_points, int16_t entry_node,
                           const TmqLocBox& box);
// 1 when the block may grow: not when it ends in more than 3 links of form 4; with
// a limit (metres, -1 none) only while the entries' lengths sum to at most it.
int tmq_loc_ChainMayGrow(int32_t limit, const TmqLocChainBlock* block);
struct TmqLocLinkInfo;
// Fills a path entry from a link read with its shape (n points, in the link's own
// order); the points go into the store at *fill, as far as it has room.
bool tmq_loc_MakeChainEntry(int32_t cell, int16_t link, const TmqLocLinkInfo& info, const TmqMapPoint* pts, int32_t n,
                            uint8_t reversed, TmqMapPoint* store, int32_t* fill, double ux, double uy,
                            TmqLocChainEntry* e);
// Grows the paths. *block_count: capacity in, blocks built out; *point_count: the
// store's fill in and out. 0; -1 for no capacity, no store, or a start link that
// cannot be read, has no points or is closed.
int tmq_loc_ExpandRoadPaths(int32_t cell, int16_t link, int16_t node, const TmqLocBox& box, int32_t limit,
                            TmqLocChainBlock* blocks, int32_t* block_count, TmqMapPoint* store, int32_t* point_count,
                            double units_x, double units_y);
