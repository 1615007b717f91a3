// The unit cache: the cached block of a (cell, layer) pair, loaded on a miss
// from the first source that has it, read, unscrambled and inflated into the
// data-engine heap. Runs with the data-engine lock held.
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/package_header_layout.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/base/memory_pool.h"
#include "dal/base/unit_unpack.h"
#include "dal/data_path/partition_set.h"
#include "dal/data_path/public_entries.h"
#include "dal/road_events/road_event_table.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/unit_sources.h"
#include "dal/table_store/update_tables.h"

namespace {

constexpr int32_t kUnitDataId = 20083;
constexpr int32_t kInputId = 20084;

// A stored unit: where its bytes lie and how to turn them into the block.
struct StoredUnit {
  TmqFile* file = nullptr;
  int64_t offset = 0;
  int32_t stored = 0;
  int32_t unpacked = 0;
  int scramble = -1;  // descrambling type, -1 none
  bool raw = false;   // copied as is
  uint8_t* bytes = nullptr;  // stored bytes already in memory (tables)
  uint32_t unit_flag = 0;
  int32_t origin = 0;
};

void hold(TmqDalWork* w, TmqDalBlock* b, uint32_t stamp) {
  ++b->ref_count;
  b->flags += 1u << 7;
  b->last_use = stamp;
  (void)w;
}

// Turns a failed load's entry into free room.
void fail_entry(TmqDalWork* w, TmqDalBlock* b) {
  tmq_dal_fragment_block(&w->cache, b);
  b->cell_id = -1;
  b->layer = -1;
}

// Allocates, reads and inflates a stored unit into a new committed block.
int materialise(TmqDalWork* w, int32_t cell, int32_t layer, const StoredUnit& u, uint32_t stamp, TmqDalBlock** out) {
  TmqDalBlockCache* c = &w->cache;
  if (c->pool == nullptr) return kTmqDalNoMemory;
  if (u.stored < 1 || u.unpacked < 1) return kTmqDalNoData;
  // Stored bytes the file does not hold are refused before any room is made.
  if (u.bytes == nullptr && (u.file == nullptr || u.offset < 0 || u.offset + u.stored > tmq_file_size(u.file)))
    return kTmqDalReadFailed;
  bool copy = u.raw || u.stored == u.unpacked;
  int32_t data_size = copy ? u.stored : u.unpacked;
  if (static_cast<int64_t>(data_size) + u.stored >= c->pool->area_size) return kTmqDalNoMemory;
  uint8_t* input = nullptr;
  if (!copy && u.bytes == nullptr) {
    int status = 0;
    input = static_cast<uint8_t*>(tmq_pool_alloc(c->pool, u.stored, 1, kInputId, &status));
    if (input == nullptr && tmq_dal_make_room(c, u.stored + data_size + 65536))
      input = static_cast<uint8_t*>(tmq_pool_alloc(c->pool, u.stored, 1, kInputId, &status));
    if (input == nullptr) return kTmqDalNoMemory;
  }
  TmqDalBlock* b = tmq_dal_alloc_block(c, cell, layer, data_size);
  if (b == nullptr) {
    if (input) tmq_pool_free(c->pool, input, kInputId);
    return kTmqDalNoMemory;
  }
  int rc = 0;
  int32_t length = data_size;
  if (copy) {
    if (u.bytes != nullptr) std::memcpy(b->data, u.bytes, static_cast<size_t>(u.stored));
    else if (!tmq_dal_read_at(b->data, u.file, u.offset, u.stored)) rc = kTmqDalReadFailed;
  } else {
    uint8_t* src = u.bytes;
    if (src == nullptr) {
      ++w->unit_reads;
      if (!tmq_dal_read_at(input, u.file, u.offset, u.stored)) rc = kTmqDalReadFailed;
      src = input;
    }
    // Units already in memory come from tables and are not scrambled.
    if (rc == 0)
      rc = tmq_dal_unpack_unit(TmqDalPackedUnit{src, u.stored, u.bytes == nullptr ? u.scramble : 0, data_size}, b->data,
                               data_size, &length);
  }
  if (input) tmq_pool_free(c->pool, input, kInputId);
  if (rc != 0) {
    fail_entry(w, b);
    return rc;
  }
  b->length = length;
  if (layer == 18 && length >= 4) wr_i32(b->data, length / 4);
  b->flags = u.unit_flag & 0xF;
  b->origin = u.origin;
  tmq_dal_trim_block(w, b, length, 2048);
  tmq_dal_commit_block(c, b, stamp);
  *out = b;
  return 0;
}

// The unit in the row a table has found: its stored column (`stored` bytes, at
// least one) is read into the heap's upper end, then inflated to the size of
// its second column (the stored size when that is missing).
int from_table_row(TmqDalWork* w, TmqCdtTable* t, int32_t stored, uint32_t unit_flag, int32_t origin, int32_t cell,
                   int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  uint8_t raw[4] = {};
  int32_t unpacked = tmq_cdt_get_column(t, 2, raw, 4) == 4 ? rd_i32(raw) : 0;
  if (unpacked <= 0) unpacked = stored;
  int status = 0;
  auto* input = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, stored, 1, kInputId, &status));
  if (input == nullptr) return kTmqDalNoMemory;
  int rc = kTmqDalBadData;
  if (tmq_cdt_get_column(t, 1, input, stored) == stored) {
    const StoredUnit u{.stored = stored, .unpacked = unpacked, .bytes = input, .unit_flag = unit_flag, .origin = origin};
    rc = materialise(w, cell, layer, u, stamp, out);
  }
  tmq_pool_free(w->cache.pool, input, kInputId);
  return rc;
}

// Unit of (cell, layer) from the update overlay tables; 213 when none holds it.
int from_updates(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, cell, layer);
  for (int i = w->state.update_count - 1; i >= 0; --i) {
    const TmqDalUpdateSlot& slot = w->state.updates[i];
    if (slot.table == nullptr) continue;
    char l = slot.letter;
    if (((l == 'A' || l == 'B') && !w->update_switch[1]) || ((l == 'C' || l == 'D') && !w->update_switch[0]) ||
        ((l == 'E' || l == 'F') && !w->update_switch[2]))
      continue;
    if (tmq_cdt_find_key(slot.table, key) == nullptr) continue;
    const int32_t stored = tmq_cdt_get_column_size(slot.table, 1);
    if (stored <= 0) continue;
    const uint32_t unit_flag = (l == 'A' || l == 'B') ? 1 : (l == 'E' || l == 'F') ? 3 : 2;
    return from_table_row(w, slot.table, stored, unit_flag, 0, cell, layer, stamp, out);
  }
  return kTmqDalRefused;
}

int hit(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  TmqDalBlock* b = tmq_dal_find_block(&w->cache, cell, layer);
  if (b == nullptr) return 0;
  hold(w, b, stamp);
  *out = b;
  return 1;
}

// The file object that holds a layer: the data set's own, or the current
// map-file update folder's.
using ObjectOfLayer = TmqDalFileObject* (*)(TmqDalWork*, int32_t);

int from_file_object(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out, int depth,
                     ObjectOfLayer object_of = tmq_dal_layer_file);

// A level-0/1 cell served by its level-2 parent's block, kept under the parent's key.
int from_parent(TmqDalWork* w, int32_t parent, int32_t layer, uint32_t stamp, TmqDalBlock** out, int depth,
                ObjectOfLayer object_of) {
  if (hit(w, parent, layer, stamp, out)) return 0;
  if (depth > 0) return kTmqDalNoData;
  return from_file_object(w, parent, layer, stamp, out, depth + 1, object_of);
}

int from_file_object(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out, int depth,
                     ObjectOfLayer object_of) {
  TmqDalFileObject* o = object_of(w, layer);
  if (o == nullptr) return kTmqDalNoData;
  int32_t base;
  int set = tmq_dal_split_set_layer(layer, &base);
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  if (level < 0) return kTmqDalNoData;
  TmqDalIndexResult r;
  int via_parent = 0;
  int32_t parent = cell;
  int rc = tmq_dal_lookup_unit_entry(w, o, cell, &r, &via_parent, &parent);
  if (rc != 0) return rc == kTmqDalBadArgument ? kTmqDalNoData : rc;
  if (via_parent) return from_parent(w, parent, layer, stamp, out, depth, object_of);
  int64_t offset = 0;
  int32_t input = 0, data = 0;
  int32_t s1 = r.size[0], s2 = r.size[1], s3 = r.size[2];
  switch (base) {
    case 0: case 2: case 20: case 22: case 23: case 24: case 30:
      input = s1, data = r.value[0];
      break;
    case 1: case 3: case 40: case 41: case 47: case 48:
      offset = s1 > 0 ? s1 : 0, input = s2, data = r.value[1];
      break;
    case 4: case 5:
      if (level == 2 && r.last_flag) return kTmqDalNoData;
      if (base == 5 && level == 2 && s3 == r.value[2]) return kTmqDalNoData;
      offset = static_cast<int64_t>(s1 > 0 ? s1 : 0) + (s2 > 0 ? s2 : 0), input = s3, data = r.value[2];
      break;
    case 6: case 7: case 8: case 33: case 38: case 39:
      if (base == 6 && level == 2 && r.last_flag) return kTmqDalNoData;
      input = s1, data = r.value[0];
      if (s1 == r.value[0]) {
        if (s1 < 1) return kTmqDalNoData;
        if (level == 2) {
          if (base != 39) return kTmqDalNoData;
          input = s2, data = r.value[1];
        }
      }
      break;
    default:
      return kTmqDalNoData;
  }
  if (input < 1 || data < 1) return kTmqDalNoData;
  StoredUnit u;
  u.file = o->handle;
  if (o->kind == 1 && o->header != nullptr && o->header[package_header::kRoadLevel1File] != 0 && level == 1) {
    // An update folder's level-1 road file is not opened.
    if (w->rd1 == nullptr || object_of != tmq_dal_layer_file) return kTmqDalNoData;
    u.file = w->rd1;
  }
  u.offset = static_cast<int64_t>(static_cast<uint32_t>(r.data_offset)) + offset;
  u.stored = input;
  u.unpacked = data;
  u.scramble = o->header != nullptr ? package_header::scramble_type(o->header) : -1;
  (void)set;
  return materialise(w, cell, layer, u, stamp, out);
}

// A unit of a partition set: the partition's table first (update table or
// unit table, `UnitFlag` 2), then its partition file.
int from_partition(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, int32_t layer, uint32_t stamp,
                   TmqDalBlock** out) {
  TmqDalUnitPlace place;
  int rc = tmq_dal_set_find_unit(w, s, cell, layer, &place);
  if (rc != 0) return rc;
  if (TmqCdtTable* t = tmq_dal_set_unit_table(w, s, place.partition)) {
    uint8_t key[unit_row_key::kSize];
    unit_row_key::make(key, cell, layer);
    if (tmq_cdt_find_key(t, key) != nullptr) {
      const int32_t stored = tmq_cdt_get_column_size(t, 1);
      if (stored <= 0) return kTmqDalBadData;
      return from_table_row(w, t, stored, 2, place.partition, cell, layer, stamp, out);
    }
  }
  TmqFile* f = tmq_dal_set_open_file(w, s, place.partition, tmq_dal_layer_in_second_file(layer));
  if (f == nullptr) return kTmqDalNoData;
  StoredUnit u;
  u.file = f;
  u.offset = place.offset;
  u.stored = place.stored;
  u.unpacked = place.unpacked;
  u.scramble = s->scramble;
  u.origin = place.partition;
  return materialise(w, cell, layer, u, stamp, out);
}

// The partition files of a set after the step before them gave rc (213: go
// on): a level-0/1 cell without its own unit of a P%dM layer is served by its
// level-2 parent, whose block keeps the parent's key; a unit that failed to
// load of a cell the set lists road data for is absent for this cell (217).
int from_partition_set(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, int32_t layer, uint32_t stamp,
                       TmqDalBlock** out, int rc) {
  if (rc == kTmqDalRefused) rc = from_partition(w, s, cell, layer, stamp, out);
  if (rc == 0) return 0;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  if (rc == kTmqDalNoData && level >= 0 && level < 2 && !tmq_dal_layer_in_second_file(layer)) {
    int32_t parent = cell;
    tmq_dal_get_cell_id(&w->state, 2, x0, y0, &parent);
    if (hit(w, parent, layer, stamp, out)) return 0;
    if (parent != cell && (rc = from_partition(w, s, parent, layer, stamp, out)) == 0) return 0;
  }
  if (rc != 0 && tmq_dal_set_has_subcell_data(w, s, cell, layer) == 1) return kTmqDalLayerAbsent;
  return rc;
}

// The extra data set: the current update folder first, then the others; the
// first folder that lists the unit answers for it.
int from_extra_set(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  int order[kTmqExtraFolderMax];
  int n = tmq_dal_extra_order(w, order);
  for (int k = 0; k < n; ++k) {
    // A folder lately found without the cell is not made current for it again.
    if (tmq_dal_extra_known_absent(w, order[k], cell)) continue;
    if (w->extra_set->folders[order[k]].map_only) {
      // A map-file folder: its file objects, as the map-file form reads its own.
      int rc = tmq_dal_extra_select_map(w, order[k]);
      if (rc == kTmqDalNoMemory) return rc;
      if (rc == 0) rc = from_file_object(w, cell, layer, stamp, out, 0, tmq_dal_extra_layer_file);
      // A miss of one layer says nothing of the cell's other layers.
      if (rc != kTmqDalNoData) return rc;
      continue;
    }
    TmqDalPartitionSet s;
    if (tmq_dal_extra_select(w, order[k], &s) != 0) continue;
    int rc = from_partition_set(w, &s, cell, layer, stamp, out, kTmqDalRefused);
    if (rc != kTmqDalNoData) return rc;
    if (tmq_dal_set_lists_cell(w, &s, cell) == 0) tmq_dal_extra_note_absent(w, order[k], cell);
  }
  return kTmqDalNoData;
}

int from_package_store(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  if (w->state.nv == nullptr) return kTmqDalNoData;
  uint8_t key[8];
  int32_t size = tmq_nv_find_unit(w->state.nv, cell, layer, key);
  if (size <= 0) return kTmqDalNoData;
  int status = 0;
  auto* input = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, size, 1, kInputId, &status));
  if (input == nullptr) return kTmqDalNoMemory;
  int rc;
  if (tmq_nv_read_unit(w->state.nv, key, input, size) != size) {
    rc = kTmqDalNoData;
  } else {
    StoredUnit u;
    u.stored = size;
    u.unpacked = size;
    u.raw = true;
    u.bytes = input;
    int32_t order = 0, l = 0, c = 0;
    tmq_nv_split_unit_key(key, &c, &order, &l);
    u.origin = tmq_nv_get_district_id(w->state.nv, order);
    rc = materialise(w, cell, layer, u, stamp, out);
  }
  tmq_pool_free(w->cache.pool, input, kInputId);
  return rc;
}

// A unit received from the online service, kept in "NaviDBuf" under (cell, layer).
int from_download_table(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  int32_t unpacked = 0;
  int32_t stored = tmq_dal_dbuf_read(w, cell, static_cast<uint32_t>(layer), nullptr, 0, &unpacked);
  if (stored <= 4) return kTmqDalNoData;
  int scramble = -1;
  bool estimated = unpacked == 0;
  if (estimated) {
    unpacked = tmq_dal_unit_buffer_size(stored);
    scramble = package_header::scramble_type(w->state.header[0]);
  }
  int status = 0;
  auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, stored, 1, kInputId, &status));
  if (in == nullptr) return kTmqDalNoMemory;
  int rc = 0;
  if (tmq_dal_dbuf_read(w, cell, static_cast<uint32_t>(layer), in, stored, nullptr) != stored) {
    rc = kTmqDalNoData;
  } else if (unpacked == stored) {
    // Stored as it came (no compressor on the receiving side).
    StoredUnit u;
    u.stored = stored;
    u.unpacked = stored;
    u.bytes = in;
    u.raw = true;
    rc = materialise(w, cell, layer, u, stamp, out);
  } else {
    TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, cell, layer, unpacked);
    if (b == nullptr) {
      rc = kTmqDalNoMemory;
    } else {
      // A row without its unpacked size has an estimate as room.
      TmqDalPackedUnit unit{in, stored, scramble, estimated ? kTmqDalSizeUnstated : unpacked};
      int32_t length = 0;
      bool damaged = false;
      if (tmq_dal_unpack_unit(unit, b->data, unpacked, &length, &damaged) != 0) {
        fail_entry(w, b);
        if (damaged) {
          TmqFeatureKey key{};
          key.id = cell;
          tmq_dal_unpack_feature_key(cell, static_cast<uint32_t>(layer), &key);
          tmq_dal_delete_key_block(w, &key);
        }
        rc = kTmqDalInflateFailed;
      } else {
        tmq_dal_keep_inflated_block(w, b, length, 2048, stamp);
        *out = b;
      }
    }
  }
  tmq_pool_free(w->cache.pool, in, kInputId);
  return rc;
}

int from_outside(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  int32_t size = w->outside_size(cell, layer);
  if (size < 1) return kTmqDalNoData;
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, cell, layer, size);
  if (b == nullptr) return kTmqDalNoMemory;
  if (w->outside_fetch(cell, layer, b->data, size) != 0) {
    fail_entry(w, b);
    return kTmqDalNoData;
  }
  b->length = size;
  b->flags = 5;
  tmq_dal_commit_block(&w->cache, b, stamp);
  *out = b;
  return 0;
}

}  // namespace

// Gives the tail of a block that inflated much smaller than its room back as a
// fragment right behind it (the block is the newest entry, at the table's end).
void tmq_dal_trim_block(TmqDalWork* w, TmqDalBlock* b, int32_t length, int32_t threshold) {
  TmqDalBlockCache* c = &w->cache;
  int32_t keep = (length + 3) & ~3;
  if (b->size - keep <= threshold || c->count >= kTmqBlockCapacity || b != &c->entries[c->count - 1]) return;
  int32_t rest = 0;
  void* tail = tmq_pool_split(c->pool, b->data, keep, kUnitDataId, &rest);
  if (tail == nullptr) return;
  b->size = keep;
  TmqDalBlock* f = &c->entries[c->count++];
  *f = TmqDalBlock{-1, -1, 1, 0, rest, 0, static_cast<uint8_t*>(tail), c->use_counter, c->use_counter, 0, 0, -1, 0};
  c->table_changed = 1;
}

void tmq_dal_keep_inflated_block(TmqDalWork* w, TmqDalBlock* b, int32_t length, int32_t threshold, uint32_t stamp) {
  b->length = length;
  b->flags = 0;
  tmq_dal_trim_block(w, b, b->length, threshold);
  tmq_dal_commit_block(&w->cache, b, stamp);
}

int tmq_dal_compare_keys(int32_t ca, int32_t la, int32_t cb, int32_t lb) {
  if (ca != cb) return ca < cb ? -1 : 1;
  if (la != lb) return la < lb ? -1 : 1;
  return 0;
}

namespace {

int from_sources(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out);

bool failed_before(const TmqDalBlockCache* c, int32_t cell, int32_t layer, int* status) {
  const uint32_t h = tmq_dal_failed_unit_hash(cell, layer);
  if ((c->failed_bits[h / 64] >> (h % 64) & 1) == 0) return false;
  for (int i = 0; i < c->failed_count; ++i)
    if (c->failed[i].cell_id == cell && c->failed[i].layer == layer) {
      *status = c->failed[i].status;
      return true;
    }
  return false;
}

// A failure that holds while the data set stays open: the unit is absent or
// its stored bytes are bad. Not a full heap, a busy lock, a part that may be
// installed, a unit that a download or an outside source may still bring, nor
// the 3-D and model layers, whose tables and switch change at run time. Nor
// with extra folders: their partition files are opened for each unit and may
// be replaced while the set stays open.
bool lasting_failure(const TmqDalWork* w, int32_t layer, int rc) {
  if (w->dbuf != nullptr || w->extra_set != nullptr) return false;
  switch (layer) {
    case 25: case 26: case 27: case 28: case 29: case 31: case 42: case 43:
      return false;
    default:
      break;
  }
  switch (rc) {
    case kTmqDalNoData:
    case kTmqDalReadFailed:
    case kTmqDalCheckFailed:
    case kTmqDalInvalidRecord:
    case kTmqDalBadFormat:
    case kTmqDalInflateFailed:
    case kTmqDalBadData:
    case kTmqDalLayerAbsent:
      return true;
    default:
      return false;
  }
}

void remember_failure(TmqDalBlockCache* c, int32_t cell, int32_t layer, int rc) {
  c->failed[c->failed_next] = TmqDalFailedUnit{cell, layer, rc};
  const uint32_t h = tmq_dal_failed_unit_hash(cell, layer);
  c->failed_bits[h / 64] |= uint64_t{1} << (h % 64);
  c->failed_next = (c->failed_next + 1) % kTmqFailedUnitCapacity;
  if (c->failed_count < kTmqFailedUnitCapacity) ++c->failed_count;
}

}  // namespace

int tmq_dal_load_unit(TmqDalWork* w, int32_t cell, int32_t layer, TmqDalBlock** out) {
  if (out == nullptr) return kTmqDalBadArgument;
  *out = nullptr;
  if (w == nullptr) return kTmqDalNoData;
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  if (cell == 0 || cell == -1) return kTmqDalNoData;
  if (hit(w, cell, layer, stamp, out)) return 0;
  if (w->cache.pool == nullptr) return kTmqDalNoMemory;
  // Layer 43 comes from its table when one is hung; data sets that store it as
  // an ordinary unit are read through the cascade below.
  if (layer == 43 && w->unit_tables.layer43 != nullptr) return tmq_dal_load_layer43_unit(w, cell, stamp, out);
  int rc = 0;
  if (failed_before(&w->cache, cell, layer, &rc)) return rc;
  rc = from_sources(w, cell, layer, stamp, out);
  if (rc != 0 && lasting_failure(w, layer, rc)) remember_failure(&w->cache, cell, layer, rc);
  return rc;
}

namespace {

int from_sources(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  int rc = kTmqDalNoData;
  if (w->form == kTmqFormPartition) {
    TmqDalPartitionSet main_set = tmq_dal_main_partition_set(w);
    rc = from_partition_set(w, &main_set, cell, layer, stamp, out, from_updates(w, cell, layer, stamp, out));
    if (rc == 0 || rc == kTmqDalLayerAbsent) return rc;
  }
  if (w->extra_set != nullptr && w->form != kTmqFormPackageStore) {
    int extra = from_extra_set(w, cell, layer, stamp, out);
    if (extra == 0 || extra == kTmqDalLayerAbsent) return extra;
    if (extra != kTmqDalNoData) rc = extra;
  }
  if (layer == 42) return tmq_dal_load_trex_unit(w, cell, layer, stamp, out);
  if ((layer == 28 || layer == 29) && w->outside_size != nullptr && w->outside_fetch != nullptr)
    return from_outside(w, cell, layer, stamp, out);
  if (layer == 25 || layer == 26 || layer == 27 || layer == 31) {
    rc = tmq_dal_load_model_unit(w, cell, layer, stamp, out);
    if (rc == 0 || rc == kTmqDalNoMemory || rc == kTmqDalInflateFailed) return rc;
  }
  if (w->dbuf != nullptr) {
    rc = from_download_table(w, cell, layer, stamp, out);
    if (rc == 0) return 0;
  }
  if (w->form == kTmqFormMapFile) {
    rc = from_updates(w, cell, layer, stamp, out);
    if (rc == kTmqDalRefused) rc = from_file_object(w, cell, layer, stamp, out, 0);
  } else if (w->form == kTmqFormPackageStore) {
    rc = from_package_store(w, cell, layer, stamp, out);
  }
  return rc;
}

}  // namespace

int tmq_dal_give_back(TmqDalWork* w, int32_t cell, int32_t layer) {
  if (w == nullptr) return kTmqDalNotFound;
  TmqDalBlockCache* c = &w->cache;
  TmqDalBlock* b = tmq_dal_find_block(c, cell, layer);
  if (b != nullptr) {
    if (b->ref_count > 0) --b->ref_count;
    tmq_dal_drop_if_marked(w, b);
    return 0;
  }
  if (cell == 0 && layer == 0) return 0;
  if (c->count == 0) return kTmqDalNotFound;
  bool listed = false;
  for (int i = 0; i < c->count; ++i)
    if (!c->entries[i].is_fragment && c->entries[i].cell_id == cell && c->entries[i].layer == layer) listed = true;
  if (!listed) return kTmqDalNotFound;
  // The sorted order is stale: compact, rebuild it and look again.
  tmq_dal_compact_heap(c, c->compaction_limit);
  tmq_dal_sort_blocks(w);
  b = tmq_dal_find_block(c, cell, layer);
  if (b == nullptr) return kTmqDalBadData;
  if (b->ref_count > 0) --b->ref_count;
  tmq_dal_drop_if_marked(w, b);
  return 0;
}

void tmq_dal_sort_blocks(TmqDalWork* w) {
  TmqDalBlockCache* c = &w->cache;
  c->order_count = 0;
  for (int i = 0; i < c->count; ++i) c->entries[i].order = -1;
  for (int i = 0; i < c->count; ++i) {
    const TmqDalBlock& e = c->entries[i];
    if (!e.is_fragment && e.data != nullptr && e.size > 0) tmq_dal_order_insert(c, i);
  }
}

int tmq_dal_drop_unheld(TmqDalWork* w) {
  if (w == nullptr) return 0;
  TmqDalBlockCache* c = &w->cache;
  int dropped = 0;
  for (int i = 0; i < c->count; ++i) {
    TmqDalBlock* b = &c->entries[i];
    if (!b->is_fragment && b->ref_count < 1) {
      tmq_dal_fragment_block(c, b);
      ++dropped;
    }
  }
  tmq_dal_compact_heap(c, c->compaction_limit);
  return dropped;
}
