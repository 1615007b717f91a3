// Link mapping of coarse cells (kind 24).
#include "dal/road_network/link_mapping.h"

#include "dal/data_path/cell_listing.h"
#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_layout.h"

int tmq_dal_parse_item_list(int32_t cell_id, int32_t link, int32_t* count, TmqLinkRef* refs) {
  // The capacity has to be read before *count is cleared; with either pointer null it is 0, so
  // nothing is stored but the return value still tells the size.
  const int32_t capacity = count != nullptr && refs != nullptr ? *count : 0;
  if (count) *count = 0;
  TmqDalHeldCell f;
  if (f.get(cell_id, 24) != 0) return -1;
  TmqDalCell& c = f.cell;
  if (c.cell_id != cell_id || link < 1 || link > c.group_count) return -1;
  // Links count from 1 and the selector from 0, so link 1 selects index 0.
  if (tmq_dal_select_group(link - 1, &c) != 0) return -1;
  const int32_t n = c.group.count;
  if (n <= 0) return 0;
  // The group's items must lie in the block before any is read.
  const uint8_t* items = tmq_dal_span_in(c.data, c.size, c.data, c.group.first, int64_t{n} * link_map_item::kSize);
  if (items == nullptr) return -1;
  int32_t written = 0;
  for (int32_t i = 0; i < n && written < capacity; ++i) {
    const uint8_t* e = items + int64_t{i} * link_map_item::kSize;
    refs[written++] = TmqLinkRef{
        static_cast<uint32_t>(link_map_item::link(e)) | (static_cast<uint32_t>(link_map_item::direction(e)) << 16),
        link_map_item::cell(e)};
  }
  if (count) *count = written;
  // Reports the whole group, not what fitted: 5 items with room for 3 set *count to 3 and return
  // 6.
  return n + 1;
}

int32_t tmq_dal_mapped_link_count(int32_t cell_id) {
  TmqDalHeldCell f;
  if (f.get(cell_id, 24) != 0) return -1;
  // A fetched cell with another id also gives -1.
  return f.cell.cell_id == cell_id ? f.cell.group_count : -1;
}
