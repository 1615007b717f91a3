// Link expansion across levels: the links of a lower level that make up a link
// of a coarse level, in the travel direction of the expanded link.
//
// Expansion table (request kind 7, the main block of a cell of level 3, 4 or
// 5): at the block's item-table offset, 8-byte entries indexed by link number
// (1 .. the block's item count): +0 int32 count, +4 int32 first position (below
// 1: no expansion). The expansion is `count` 8-byte entries from entry index
// first position + link count + 1 of the same table: +0 uint16 link number,
// +3 int8 whose low 3 bits are the direction code, +4 int32 cell id. Every
// position and count is checked against the block before it is read.
//
// Reversal rule: a reference with a non-zero direction code is expanded in
// reverse order with every direction code reversed.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

// One (cell id, road id) pair of tmq_dal_get_link_road_ids.
struct TmqCellRoadId {
  int32_t cell_id;
  int32_t road_id;
};

// The expansion of a link as {link, direction, cell}, level code 0. 0 (count 0
// when the link has none); 210 capacity below 1 or link out of range; 208 more
// entries than the capacity; 211 a count or position that leaves the block;
// the fetch status.
int tmq_dal_get_expansion_refs(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);

// The links of the next lower level: the link itself (direction 0, its own
// level) when the cell holds its own road data; for level 2 the level-1 chain
// (tmq_dal_get_link_refs); otherwise the expansion table, with level code L - 1.
int tmq_dal_expand_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);

// The level-1 links (level code 1, in travel order) of a level-2 link; the link
// itself when the cell holds its own road data. 0; -1 when no level-1 link
// could be found; read and fetch statuses.
int tmq_dal_get_link_refs(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int16_t* count);

// Acceptor of the level-1 walks: the candidate belongs to the level-2 link
// {link, cell_id} of the context (a TmqChildLinkContext).
struct TmqChildLinkContext {
  int32_t link;
  int32_t cell_id;
};
int tmq_dal_is_child_of_link(const TmqDalCell* cell, const uint8_t* arriving_record, const uint8_t* candidate_record,
                             const TmqNodeRec* node, void* context);

// The level-1 chain of the level-2 link holding the given level-1 link, in
// travel order; a link of a level-2 cell is returned as itself (level code 2).
int tmq_dal_get_child_links(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int16_t* count);

// 1 when A's level-1 chain starts at the position of B's start node (also when
// A has no chain or a node lookup fails); else 0.
int tmq_dal_links_connected(int32_t cell_a, int32_t link_a, int32_t cell_b, int32_t link_b);

// Level-2 references (level code 2) of a level-4 link, or of a level-5 link
// through its level-4 links. -1 when the cell has another level; 3 when the
// work buffer cannot be had; else the status of the inner expansions.
int tmq_dal_expand_level4_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);
int tmq_dal_expand_level5_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);

// The link itself at levels 1 and 2 (level code its level), its level-2 links
// at levels 4 and 5; -1 at any other level.
int tmq_dal_get_base_links(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);

// The (cell, road id) pairs of the level-1 links under the link in travel
// order, a pair equal to the one before it skipped; the number written.
int32_t tmq_dal_get_link_road_ids(int32_t cell_id, int32_t link, TmqCellRoadId* pairs, int32_t capacity);

// The link mapped to the level of the target cell: nothing when the target's
// level is above the link's, the link itself at the same level, else the
// expansions, level by level, of the references lying in the target's cells.
// The number of references written.
int32_t tmq_dal_map_link_to_level(int32_t target_cell, int32_t cell_id, int32_t link, TmqLinkRef* refs,
                                  int32_t capacity);

// The cell of `level` that contains the cell (its lower-left corner); the cell
// itself at its own level; -1 for an invalid cell.
int32_t tmq_dal_cell_at_level(int level, int32_t cell_id);
// Level of a cell id (1 the finest road level); -1 when invalid.
int tmq_dal_link_cell_level(int32_t cell_id);
