// Link mapping of coarse cells (request kind 24): the finer links that make up
// each link of a coarse cell, as the road-event build merges them.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

// The finer links of link `link` (record group `link`) of the kind-24 cell:
// up to *count references {finer link, direction bits, finer cell} (level code
// 0), the number written in *count. Returns the group's item count plus 1 (0
// for a link without items); -1 when the cell cannot be fetched, is another
// cell, the link is outside 1 .. group count, or the group's items leave the
// block. This is the item list behind the core's tmq_hc_ParseItemList; shape
// points are not read.
int tmq_dal_parse_item_list(int32_t cell_id, int32_t link, int32_t* count, TmqLinkRef* refs);

// Link count of a coarse cell's mapping (its group count); -1 when none.
int32_t tmq_dal_mapped_link_count(int32_t cell_id);
