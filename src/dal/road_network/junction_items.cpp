// Junction-view items of kind-9 cells.
#include "dal/road_network/junction_items.h"

#include <algorithm>
#include <cstring>

#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/status.h"

// Reads one junction item with its exits from a cell block and copies the exit codes out for
// callers that need only those. The reader clears the result, checks that the record and its exits
// lie inside the block, and sets the exit count last, so a failure leaves that count at 0. The
// copying function relies on this reader for its checks and turns an item without exits into a
// status of its own.
int tmq_dal_read_junction_item(int32_t cell_id, int32_t item, TmqJunctionItem* out) {
  if (out == nullptr) return kTmqDalBadArgument;
  std::memset(out, 0, sizeof *out);
  if (item < 1) return kTmqDalBadArgument;
  TmqDalHeldCell f;
  const int rc = f.get(cell_id, 9);
  if (rc != 0) return rc;
  const TmqDalCell& c = f.cell;
  if (item > c.kind9_count) return kTmqDalBadArgument;
  const uint8_t* e =
      tmq_dal_span_in(c.data, c.size, c.kind9_table, int64_t{item} * junction_item::kSize, junction_item::kSize);
  if (e == nullptr) return kTmqDalBadData;
  out->first_view = junction_item::first_view(e);
  out->flag = junction_item::flag(e);
  const int n = junction_item::exit_count(e);
  if (n > kTmqJunctionMaxExits) return kTmqDalInvalidRecord;
  if (n <= 0) return 0;
  // The item's exits must lie in the block behind the item table.
  const uint8_t* exits =
      tmq_dal_span_in(c.data, c.size, c.kind9_tail, int64_t{junction_item::first_exit(e)} * junction_exit::kSize,
                      int64_t{n} * junction_exit::kSize);
  if (exits == nullptr) return kTmqDalBadData;
  for (int i = 0; i < n; ++i) {
    const uint8_t* x = exits + int64_t{i} * junction_exit::kSize;
    out->exit_codes[i] = junction_exit::code(x);
    out->exit_selectors[i] = junction_exit::selector(x);
  }
  out->exit_count = n;
  return 0;
}

int tmq_dal_get_junction_picture_ids(int32_t cell_id, int32_t item, int32_t* count, int32_t* codes) {
  // Either pointer null, or a negative capacity, gives capacity 0, so the loop below returns
  // before it writes through them.
  const int32_t capacity = count != nullptr && codes != nullptr ? std::max(*count, 0) : 0;
  if (count) *count = 0;
  if (capacity > 0) std::fill(codes, codes + capacity, 0);
  TmqJunctionItem it;
  const int rc = tmq_dal_read_junction_item(cell_id, item, &it);
  if (rc != 0) return rc;
  if (it.exit_count <= 0) return kTmqDalNoData;
  for (int i = 0; i < it.exit_count; ++i) {
    // What fits is kept: with 3 exits and capacity 2, two codes are written, *count is 2 and the
    // status is kTmqDalNoMemory.
    if (i >= capacity) return kTmqDalNoMemory;
    codes[i] = it.exit_codes[i];
    *count = i + 1;
  }
  return 0;
}
