// Junction-view items of kind-9 cells: the junctions that have views and the
// exits of each, by which the junction-view lookup finds its view records.
#pragma once

#include <cstdint>

inline constexpr int kTmqJunctionMaxExits = 16;

// One item with its exits, as read from the cell.
struct TmqJunctionItem {
  int32_t first_view;
  int32_t flag;
  int32_t exit_count;
  int32_t exit_codes[kTmqJunctionMaxExits];
  int32_t exit_selectors[kTmqJunctionMaxExits];
};

// Reads item `item` (1 .. item count) of the kind-9 cell with its exits. 0;
// 210 an item index outside 1 .. item count; 204 more than 16 exits; 211 an
// item or exit that does not lie inside the block; the fetch status.
int tmq_dal_read_junction_item(int32_t cell_id, int32_t item, TmqJunctionItem* out);

// The exit codes of the item: *count holds the capacity on entry and the
// number written on return; codes are cleared first. 0; 204 more than 16
// exits; 205 no exits; 208 the capacity is reached; 210 a bad item index;
// 211 an item or exit outside the block; the fetch status.
int tmq_dal_get_junction_picture_ids(int32_t cell_id, int32_t item, int32_t* count, int32_t* codes);
