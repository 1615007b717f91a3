// Road chains: every link of one road, collected across nodes and cell
// borders from a start cell.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

// Collects the links of road `road` into list: *count holds the capacity on
// entry and the number of references on return. The walk starts at the first
// link of the road in the cell (for a level-1 cell without its own road data,
// in its level-2 parent), runs forwards, then the list is reversed and the
// walk runs on from the start link's other end, so the list is one chain in
// travel order. margin > 0 keeps the walk to links with an end inside the
// cell's rectangle grown by margin; -1 walks without a box; -2 also takes the
// other link at a node with at most two links whatever its road.
// 0; 1 the road has no link in the cell; 210 capacity below 1; 208 the list
// filled up (*count references kept); the fetch status.
int tmq_dal_collect_road_links_in_box(int32_t cell_id, int32_t road, TmqLinkRef* list, int32_t* count, int32_t margin);
// The same without a box. The list is cleared first, so the references end at
// the first zero entry when fewer than capacity were found.
int tmq_dal_collect_road_links(int32_t cell_id, int32_t road, TmqLinkRef* list, int32_t capacity);
