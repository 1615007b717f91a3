// Stepping across cell borders: a road that leaves a cell ends at a border
// node, and goes on from the matching node of the neighbouring cell.
#pragma once

#include <cstdint>

#include "dal/link_records.h"

// The matching node of border node `node` on side 0..3 of the cell, read from
// the cell's own tables: through the border-link table (entry node + side base)
// when the side's flag byte is set and use_side_flags is true, else the side's
// neighbour cell and the border-node table. False when nothing matches.
bool tmq_dal_resolve_border(const TmqRoadCell* rc, int side, int32_t node, bool use_side_flags, int32_t* neighbour_cell,
                            int32_t* neighbour_node);

// The same for a cell id: the neighbour cell (-1 when none) and node (0 when
// none). A cell without road data of its own ignores the side flags. 0, or
// the status of the data check or of the fetch.
int tmq_dal_get_border_link(int32_t cell_id, int side, int32_t node, int32_t* neighbour_cell, int32_t* neighbour_node);
