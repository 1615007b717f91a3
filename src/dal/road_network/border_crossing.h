// Stepping across cell borders: a road that leaves a cell ends at a border
// node, and goes on from the matching node of the neighbouring cell.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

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

// ---- connectivity ----

// What a walk along the road ahead starts from and looks for. The start
// direction is 0 along the link, 1 against it, any other value unknown.
struct TmqWalkContext {
  int32_t start_cell;
  int16_t start_link;
  int8_t start_direction;
  int32_t target_cell;
  int16_t target_link;
};

// One node found in a rectangle.
struct TmqNodeHit {
  int32_t cell_id;
  uint16_t node;       // the node's own number
  uint8_t link_count;  // links at the node
  uint8_t value;       // the node's 4-bit value
  int32_t x;
  int32_t y;
};

// Decides whether a walk takes a candidate link at a node: called with the
// cell, the road record of the link the walk arrived by (null after a border
// crossing), the candidate's road record (null when the cell has none for it),
// the node and the caller's context; 1 takes the candidate.
using TmqNodeLinkAcceptor = int (*)(const TmqDalCell* cell, const uint8_t* arriving_record,
                                    const uint8_t* candidate_record, const TmqNodeRec* node, void* context);

// Walks a chain of links from `node`, an end node of `link`: at each node the
// first other link the acceptor takes is appended (direction from its
// orientation at the node, level code from its road record) and the walk goes
// on from its far node; at border nodes it continues in the neighbouring
// cell. Stops at the capacity, where nothing is taken, or where a neighbouring
// cell is missing. 0; 210 for a bad link or node number or a link not at the
// node; the fetch status of the first cell.
int tmq_dal_for_each_node_link(int32_t cell_id, int32_t link, int32_t node, TmqNodeLinkAcceptor acceptor,
                               int32_t capacity, int32_t* count, TmqLinkRef* refs, void* context);

// Every link at a node in node-link table order, as {link, cell} with the
// link's one-way code in the level-code bits (19-20) and no direction code;
// at a border node the links of the matching node follow with the
// neighbouring cell's id. Stops at the capacity. 0; 210 for a node out of
// range; the fetch status of the first cell (a missing neighbouring cell ends
// the list with 0).
int tmq_dal_get_connected_links(int32_t cell_id, int32_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs);

// Finds, among the level-1 and level-2 road cells around (x, y) that overlap
// the given cell, a node exactly at the point on a link that belongs to the
// given link of level L (its own number at level 1, its level-2, -4 or -5 id
// otherwise). 0 found; 1 not found; 210 when L is not 1, 2, 4 or 5.
int tmq_dal_find_link_across_border(int32_t cell_id, int32_t link, int32_t x, int32_t y, int32_t* found_cell,
                                    int32_t* found_node);

// Position of a node of the prepared network cell; both outputs stay -1
// unless the node exists and carries its own number.
void tmq_dal_get_node_position(int32_t cell_id, int32_t node, int32_t* x, int32_t* y);

// Nodes of the level-1 road cells (at most 16) inside the rectangle, edges
// included, in cell and node order. *count: capacity in, hits written out.
// Returns the number of nodes found, also those beyond the capacity.
int32_t tmq_dal_find_nodes_in_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TmqNodeHit* hits,
                                   int32_t* count);

// 1 when the start link lies on the route shape (with its direction when the
// start direction is 0 or 1) and the target link lies on it too or is the
// start link; else 0. tmq_dal_is_link_on_path reads the shape buffer of the
// current route through the route module's service record
// (dal/road_network/route_service.h); tmq_dal_is_link_on_shape takes a list.
int tmq_dal_is_link_on_path(const TmqWalkContext* context);
int tmq_dal_is_link_on_shape(const TmqWalkContext* context, const TmqLinkRef* shape, int32_t shape_count);

// Follows the road straight on from the start link (through nodes of two
// links and across borders): 1 when a junction (three or more links) comes
// before the target link, 0 when the target comes first, the road ends, or
// 20000 metres or 4096 links pass without a junction.
int tmq_dal_walk_links(const TmqWalkContext* context);
