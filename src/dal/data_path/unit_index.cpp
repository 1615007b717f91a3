// Where a cell's unit of a layer lies: the update overlay tables, the partition
// index (partition form) and the level index of the layer's file object
// (map-file form).
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/base/grid.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"

namespace {

// Kind code of the file object that serves a base layer; -1 none.
int kind_of_layer_in(int32_t base) {
  switch (base) {
    case 0: case 1: return 0;
    // Layers that share a kind are parts of one index entry in the same file object. With part
    // sizes 100, 40 and 60, from_file_object reads layer 2 at the entry's offset, layer 3 at +100
    // and layer 4 or 5 at +140.
    case 2: case 3: case 4: case 5: return 1;
    case 6: return 2;
    case 7: return 3;
    case 8: return 4;
    case 20: case 32: case 40: return 9;
    case 22: case 41: return 17;
    case 23: return 18;
    case 24: return 19;
    case 30: return 30;
    case 33: return 33;
    case 38: return 38;
    case 39: return 39;
    case 47: return 47;
    case 48: return 48;
    default: return -1;
  }
}

// The switch numbers do not follow the letters: A/B use switch 1, C/D switch 0, E/F switch 2, and
// other letters are always on. from_updates in the unit cache repeats this mapping, so change both
// together.
bool letter_enabled(const TmqDalWork* w, char letter) {
  switch (letter) {
    case 'A': case 'B': return w->update_switch[1] != 0;
    case 'C': case 'D': return w->update_switch[0] != 0;
    case 'E': case 'F': return w->update_switch[2] != 0;
    default: return true;
  }
}

}  // namespace

int tmq_dal_layer_kind(int32_t base) { return kind_of_layer_in(base); }

// The answer does two jobs in the unit cache: it picks which of a partition's files is opened, and
// a 0 also lets a level-0/1 cell without its own unit fall back to its level-2 parent.
int tmq_dal_layer_in_second_file(int32_t layer) {
  switch (layer) {
    case 2: case 3: case 5: case 6: case 7: case 13: case 16: case 30: case 33: case 38: case 39: return 1;
    default: return 0;
  }
}

TmqDalFileObject* tmq_dal_layer_file(TmqDalWork* w, int32_t layer) {
  if (w == nullptr) return nullptr;
  int32_t base;
  int set = tmq_dal_split_set_layer(layer, &base);
  // The set number is the second subscript of slot_by_kind, so it must be checked before the
  // lookup below.
  if (set < 0 || set > 3) return nullptr;
  int kind = kind_of_layer_in(base);
  if (kind < 0) return nullptr;
  int o = w->slot_by_kind[kind][set];
  if (o < 0 || o >= w->object_count) return nullptr;
  return &w->objects[o];
}

// Returns the unpacked size without loading the unit; later slots win over earlier ones.
int32_t tmq_dal_find_unit_in_updates(TmqDalWork* w, int32_t cell, int32_t layer) {
  if (w == nullptr) return 0;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, cell, layer);
  for (int i = w->state.update_count - 1; i >= 0; --i) {
    const TmqDalUpdateSlot& u = w->state.updates[i];
    if (u.table == nullptr || !letter_enabled(w, u.letter)) continue;
    if (tmq_cdt_find_key(u.table, key) == nullptr) continue;
    uint8_t raw[4];
    // A row whose second column does not yield four bytes is passed over and the search goes on to
    // earlier slots. A value of 0 or less there gives the stored size instead: 0 with 900 stored
    // bytes returns 900.
    if (tmq_cdt_get_column_size(u.table, 2) > 0 && tmq_cdt_get_column(u.table, 2, raw, 4) == 4) {
      int32_t unpacked = rd_i32(raw);
      if (unpacked > 0) return unpacked;
      return tmq_cdt_get_column_size(u.table, 1);
    }
  }
  return 0;
}

// The index is keyed by level-2 cells, so a level-0/1 cell is first mapped to the level-2 cell
// over its corner. On success with via_parent set, res describes that parent's unit, and the
// caller must cache the block under parent_id, not under cell.
int tmq_dal_lookup_unit_entry(TmqDalWork* w, TmqDalFileObject* o, int32_t cell, TmqDalIndexResult* res,
                              int* via_parent, int32_t* parent_id) {
  if (via_parent) *via_parent = 0;
  if (parent_id) *parent_id = cell;
  if (o == nullptr || o->index == nullptr || o->handle == nullptr) return kTmqDalNoData;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  if (level < 0) return kTmqDalNoData;
  int32_t target = cell;
  if (level < 2) tmq_dal_get_cell_id(&w->state, 2, x0, y0, &target);
  int rc = tmq_dal_load_level_index(&w->state, target, o->handle, o->index);
  if (rc != 0) return rc;
  int column, row;
  if (!tmq_dal_level_index_cell_position(o->index, &w->state, target, &column, &row)) return kTmqDalNoData;
  rc = tmq_dal_lookup_level_index(o->index, column, row, res);
  if (rc != 0 || level >= 2) return rc;
  if (parent_id) *parent_id = target;
  // Without last_flag the parent entry has no finer index to descend into, so its own unit serves
  // the cell.
  if (!res->last_flag) {
    if (via_parent) *via_parent = 1;
    return 0;
  }
  int32_t px0, py0, px1, py1;
  tmq_dal_get_cell_rect(&w->state, target, &px0, &py0, &px1, &py1);
  // Level-1 cell sizes are used for level 0 too, so a level-0 cell gets the entry of the level-1
  // cell around its corner: 2.5 widths from the parent's edge gives column 2. The subtraction is
  // widened to 64 bits so that it cannot overflow.
  int sub_col = static_cast<int>((static_cast<int64_t>(x0) - px0) / kTmqCellWidth[1]);
  int sub_row = static_cast<int>((static_cast<int64_t>(y0) - py0) / kTmqCellHeight[1]);
  return tmq_dal_lookup_level_index_ex(o->index, o->handle, res->last_offset, res->last_size, sub_col, sub_row, res);
}

int32_t tmq_dal_find_cell_unit(TmqDalWork* w, int32_t cell, int32_t layer) {
  if (w == nullptr) return 0;
  if (w->form == kTmqFormPartition) {
    TmqDalUnitPlace place;
    if (tmq_dal_find_unit_in_index(w, cell, layer, &place) == 0) {
      // A size from the partition's update table takes precedence over the one in the partition
      // index.
      if (w->partitions_with_updates > 0) {
        int32_t size = tmq_dal_find_unit_in_partition_update(w, place.partition, cell, layer);
        if (size > 0) return size;
      }
      if (place.unpacked > 0) return place.unpacked;
    }
  }
  TmqDalFileObject* o = tmq_dal_layer_file(w, layer);
  int32_t from_updates = tmq_dal_find_unit_in_updates(w, cell, layer);
  if (o == nullptr || from_updates > 0) return from_updates;
  TmqDalIndexResult r;
  int via_parent = 0;
  int32_t parent = cell;
  if (tmq_dal_lookup_unit_entry(w, o, cell, &r, &via_parent, &parent) != 0) return from_updates;
  // A cell served by its parent has no unit of its own to report here, although loading it would
  // succeed with the parent's block.
  if (via_parent) return from_updates;
  int32_t base;
  tmq_dal_split_set_layer(layer, &base);
  int level = tmq_dal_get_cell_level_shifted(cell);
  int32_t x0, y0, x1, y1;
  level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  switch (base) {
    case 1: case 3: case 40: return r.value[1];
    case 4: case 5: return r.last_flag && level == 2 ? 0 : r.value[2];
    case 6:
      // The result can be negative here, so test for a size with > 0, not with != 0.
      if (level == 2 && r.last_flag) return -1;
      return r.value[0];
    case 0: case 2: case 7: case 8: case 20: case 22: case 23: case 24: case 30: case 32: case 33: return r.value[0];
    default: return 0;
  }
}
