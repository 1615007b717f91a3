// Cell preparation: renumbering of higher-level link ids, merging of sub-layer
// marks, and the layer callbacks the engine calls during a fetch.
#include "dal/road_network/cell_preparation.h"

#include <cstring>

#include "util/byte_io.h"
#include "dal/road_network/link_layout.h"
#include "dal/base/data_files.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/part_table.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"

namespace {

constexpr int32_t kMarkArea = 148;
constexpr int32_t kRenumberLayer = 18;
constexpr int32_t kRenumberKind = 10;

// Decoding constants of descriptors built without the engine's fetch.
constexpr TmqDalLevelStep kSteps[8] = {{14062, 9375, 15}, {14062, 9375, 13}, {14062, 9375, 11}, {14062, 9375, 9},
                                       {14062, 9375, 7},  {14062, 9375, 5},  {17578, 11718, 3}, {19775, 8789, 0}};

// The size test comes first because the extended flag is itself read from the header; a shorter
// block is rejected unread.
bool extended(const uint8_t* b, int32_t size) {
  return b != nullptr && size >= cell_block::kFullHeaderSize && cell_block::has_extended(b);
}

// The network table of a network block and its link count; false when absent.
bool network_table(const uint8_t* b, int32_t size, int32_t* offset, int32_t* links) {
  // The outputs stay untouched when there is no extended header, but are written even if they then
  // prove zero, so callers may use them only after a true result.
  if (!extended(b, size)) return false;
  *offset = ext_header::first_table_of(b);
  *links = ext_header::link_count_of(b);
  return *offset > 0 && *links > 0;
}

// Entry count of a renumbering table, limited to the elements present.
int32_t table_count(const uint8_t* table, int32_t size, bool size_counts) {
  if (table == nullptr || size < 4) return 0;
  int64_t n = rd_i32(table);
  // Example with size_counts: a 40-byte table whose element 0 is zero gives n = 10, which the
  // limit below cuts to 9, because element 0 is no entry itself.
  if (n == 0 && size_counts) n = size / 4;
  if (n < 0) n = 0;
  const int64_t max = size / 4 - 1;
  return static_cast<int32_t>(n < max ? n : max);
}

bool has_update_tables(const TmqDalWork* w) { return w->state.update_count > 0 || w->partitions_with_updates > 0; }

// The next network level above level L (1 -> 2, 2 -> 4, 4 -> 5), or -1.
int parent_level(int level) {
  switch (level) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 5;
    // Without a parent level the parent indices of a network block stay as stored and no table is
    // loaded.
    default: return -1;
  }
}

// A renumbering table: through the block loader, or from the outside provider.
struct Table {
  const uint8_t* data = nullptr;
  int32_t size = 0;
  // Set only for a table that came through the block loader and must be given back; the provider's
  // memory is merely pointed at.
  TmqDalBlock* held = nullptr;
};

// Finds the cell of the given level at x, y and fetches its renumbering table. Failure shows only
// as a null data pointer, so callers test that, and they call give_table in either case.
Table load_table(TmqDalWork* w, int level, int32_t x, int32_t y) {
  Table t;
  // Starts as "no cell", so a lookup that writes nothing ends in the empty table below.
  int32_t id = -1;
  tmq_dal_get_cell_id(&w->state, level, x, y, &id);
  if (id == 0 || id == -1) return t;
  if (w->state.cell_provider != nullptr) {
    w->state.cell_provider(id, kRenumberLayer, &t.data, &t.size);
    if (t.data == nullptr || t.size <= 0) t = Table{};
    return t;
  }
  const int32_t layer = tmq_dal_layer_for_set(w->state.multi_set, kRenumberKind, kRenumberLayer);
  TmqDalBlock* b = nullptr;
  if (tmq_dal_load_unit(w, id, layer, &b) != 0 || b == nullptr) return t;
  // Recorded before the contents are checked, so that give_table returns the block even when its
  // data turns out to be unusable.
  t.held = b;
  if (b->cell_id == id && b->data != nullptr) t.data = b->data, t.size = b->length;
  return t;
}

void give_table(TmqDalWork* w, Table* t) {
  if (t->held != nullptr) tmq_dal_give_back(w, t->held->cell_id, t->held->layer);
  *t = Table{};
}

bool marker_set(const uint8_t* b, int32_t size) {
  return b != nullptr && size >= cell_block::kHeaderSize && cell_block::marker(b) == -1;
}

void set_marker(uint8_t* b, int32_t size) {
  if (b != nullptr && size >= cell_block::kHeaderSize) wr_i32(b + cell_block::kMarker, -1);
}

// Sets network word 0 bit `bit` of every link whose value in the sub-layer's
// per-link array (right behind its entries) is positive.
void merge_sublayer(uint8_t* net, int32_t net_size, const uint8_t* sub, int32_t sub_size, const uint8_t* values,
                    int bit) {
  int32_t offset = 0, links = 0;
  if (sub == nullptr || values == nullptr || !network_table(net, net_size, &offset, &links)) return;
  if (values < sub || values > sub + sub_size) return;
  // Elements from the start of the per-link array to the end of the sub-layer. Links count from 1
  // and element 0 is skipped, so with 10 elements at most links 1 to 9 are merged.
  const int64_t available = (sub + sub_size - values) / 4;
  for (int32_t k = 1; k <= links && k < available; ++k) {
    // A value of zero or less leaves the bit as it was; merging sets bits and does not clear them.
    if (rd_i32(values + 4 * static_cast<int64_t>(k)) <= 0) continue;
    const int64_t at = offset + static_cast<int64_t>(k) * net_entry::kSize + net_entry::kWord0;
    if (at + 4 > net_size) break;
    wr_u32(net + at, rd_u32(net + at) | (1u << bit));
  }
}

// Network and topology blocks of a cell of the given kind (null when none).
struct CellBlocks {
  // These point into the cell's own blocks and own nothing; rewriting through them changes the
  // block bytes in place.
  uint8_t* net = nullptr;
  int32_t net_size = 0;
  uint8_t* topo = nullptr;
  int32_t topo_size = 0;
};

// A kind 6 cell carries the network as its second block and the topology as its third, while kinds
// 4 and 29 have the network as main block and no topology.
CellBlocks blocks_of(int32_t kind, const TmqDalCell* c) {
  CellBlocks b;
  if (kind == 6) {
    b.net = const_cast<uint8_t*>(c->second_data);
    b.net_size = c->second_size;
    b.topo = const_cast<uint8_t*>(c->third_data);
    b.topo_size = c->third_size;
  } else if (kind == 4 || kind == 29) {
    b.net = const_cast<uint8_t*>(c->data);
    b.net_size = c->size;
  }
  return b;
}

// Lower-left corner and level of the cell whose blocks the descriptor holds.
int block_level(const TmqDalWork* w, const TmqDalCell* c, int32_t* x0, int32_t* y0) {
  int32_t x1, y1;
  return tmq_dal_get_cell_rect(&w->state, c->cell_id, x0, y0, &x1, &y1);
}

// Rewrites the level 2, 4 and 5 ids of the topology records, one table per level, taken from the
// higher-level cell at x0, y0. Provider blocks have no cache entries, so that caller passes null
// references and the refresh is skipped.
void renumber_topology_ids(TmqDalWork* w, const TmqDalCell* c, int32_t x0, int32_t y0, const CellBlocks& b,
                           TmqDalBlock** topo_ref, const TmqDalBlock* topo_saved, TmqDalBlock** net_ref,
                           const TmqDalBlock* net_saved) {
  int32_t offset = 0, links = 0;
  // The topology pass runs over the link count of the network block, so without a network table
  // there is nothing to go by.
  if (!network_table(b.net, b.net_size, &offset, &links)) return;
  (void)c;
  const struct {
    int level;
    int field;
  } steps[3] = {{2, topo_rec::kLevel2Id}, {4, topo_rec::kLevel4Id}, {5, topo_rec::kLevel5Id}};
  for (const auto& s : steps) {
    // Each step works on a field of its own, so no id passes through two tables.
    Table t = load_table(w, s.level, x0, y0);
    if (topo_ref != nullptr) {
      // Loading a table can compact the cache, so both references are found again before the
      // caller reads flags through them.
      tmq_dal_refresh_block_ref(w, topo_ref, topo_saved);
      tmq_dal_refresh_block_ref(w, net_ref, net_saved);
    }
    if (t.data != nullptr)
      tmq_dal_renumber_topology(b.topo, b.topo_size, links, s.field, t.data, t.size, w->state.cell_provider != nullptr);
    give_table(w, &t);
  }
}

// Brings cached blocks to the prepared state, with the entry flags deciding what is still to do.
// The flags matter because renumbering cannot be repeated: if a table maps 5 to 9 and 9 to 3, a
// second pass would turn the correct 9 into 3. Table loads may shift cache entries, so references
// are refreshed after them and checked for null before use.
void prepare_cached(TmqDalWork* w, int32_t kind, TmqDalCell* c) {
  TmqDalBlock* saved_refs[4] = {c->held[0], c->held[1], c->held[2], c->held47};
  // Copies of the entries, not pointers: after a compaction the old address may describe another
  // block, and these copies tell which block was meant.
  TmqDalBlock saved[4] = {};
  for (int i = 0; i < 4; ++i)
    if (saved_refs[i] != nullptr) saved[i] = *saved_refs[i];
  TmqDalBlock** net_ref = kind == 6 ? &c->held[1] : &c->held[0];
  const TmqDalBlock* net_saved = kind == 6 ? &saved[1] : &saved[0];
  TmqDalBlock** topo_ref = kind == 6 ? &c->held[2] : nullptr;
  const TmqDalBlock* topo_saved = kind == 6 ? &saved[2] : nullptr;
  const CellBlocks b = blocks_of(kind, c);
  const bool network = kind == 4 || kind == 6 || kind == 29;
  int32_t x0 = 0, y0 = 0;
  const int level = block_level(w, c, &x0, &y0);
  const bool updates = has_update_tables(w);
  // Blocks rewritten here get a new contents stamp at the end.
  bool net_rewritten = false, topo_rewritten = false;

  // Topology comes before the network block; it needs only the link count and table offset of the
  // network, which renumbering parents does not alter.
  if (kind == 6 && updates && *topo_ref != nullptr && !((*topo_ref)->flags & kTmqBlockRenumbered)) {
    renumber_topology_ids(w, c, x0, y0, b, topo_ref, topo_saved, net_ref, net_saved);
    if (*topo_ref != nullptr) (*topo_ref)->flags |= kTmqBlockRenumbered;
    topo_rewritten = true;
  }
  if (network && *net_ref != nullptr && !((*net_ref)->flags & kTmqBlockRenumbered)) {
    const int up = parent_level(level);
    // When there are no update tables or no parent level the flag stays clear, and the next
    // preparation merely repeats this cheap test.
    if (updates && up > 0) {
      Table t = load_table(w, up, x0, y0);
      tmq_dal_refresh_block_ref(w, net_ref, net_saved);
      if (topo_ref != nullptr) tmq_dal_refresh_block_ref(w, topo_ref, topo_saved);
      // Here a zero count element means an empty table, unlike in prepare_provided, where the
      // table size then supplies the count.
      if (t.data != nullptr) net_rewritten |= tmq_dal_renumber_parents(b.net, b.net_size, t.data, t.size, false);
      give_table(w, &t);
      // Set even when no table was found, so the search is not repeated while this entry stays in
      // the cache.
      if (*net_ref != nullptr) (*net_ref)->flags |= kTmqBlockRenumbered;
    }
  }
  if ((kind == 4 || kind == 29) && *net_ref != nullptr) {
    // Bit 1 of the cell flags goes with the second block and network bit 12, bit 2 with the third
    // block and network bit 13. The cache flag keeps a later fetch of the same block from merging
    // and restamping again.
    if ((c->flags & (1 << 1)) && !((*net_ref)->flags & kTmqBlockSub39Merged)) {
      merge_sublayer(b.net, b.net_size, c->second_data, c->second_size, c->sub39_end, 12);
      (*net_ref)->flags |= kTmqBlockSub39Merged;
      net_rewritten = true;
    }
    if ((c->flags & (1 << 2)) && !((*net_ref)->flags & kTmqBlockSub42Merged)) {
      merge_sublayer(b.net, b.net_size, c->third_data, c->third_size, c->sub42_end, 13);
      (*net_ref)->flags |= kTmqBlockSub42Merged;
      net_rewritten = true;
    }
  }
  // The stamp must go to the entry that holds the rewritten block now, so the references are
  // refreshed once more before restamping.
  tmq_dal_refresh_block_ref(w, net_ref, net_saved);
  if (topo_ref != nullptr) tmq_dal_refresh_block_ref(w, topo_ref, topo_saved);
  if (net_rewritten && *net_ref != nullptr) tmq_dal_restamp_block(&w->cache, *net_ref);
  if (topo_rewritten && topo_ref != nullptr && *topo_ref != nullptr) tmq_dal_restamp_block(&w->cache, *topo_ref);
  // All four references held by the cell are brought up to date, including those not used above. A
  // reference already cleared stays null, so refreshing one twice does no harm.
  tmq_dal_refresh_block_ref(w, &c->held[0], &saved[0]);
  tmq_dal_refresh_block_ref(w, &c->held[1], &saved[1]);
  tmq_dal_refresh_block_ref(w, &c->held[2], &saved[2]);
  tmq_dal_refresh_block_ref(w, &c->held47, &saved[3]);
}

// Does the work of prepare_cached on provider blocks, which have no entry flags or stamps. The
// marker word in the block itself prevents a second renumbering, and tables are asked for without
// checking for update tables.
void prepare_provided(TmqDalWork* w, int32_t kind, TmqDalCell* c) {
  const CellBlocks b = blocks_of(kind, c);
  int32_t x0 = 0, y0 = 0;
  const int level = block_level(w, c, &x0, &y0);
  if (kind == 6 && b.topo != nullptr && !marker_set(b.topo, b.topo_size)) {
    renumber_topology_ids(w, c, x0, y0, b, nullptr, nullptr, nullptr, nullptr);
    set_marker(b.topo, b.topo_size);
  }
  if ((kind == 4 || kind == 6 || kind == 29) && b.net != nullptr && !marker_set(b.net, b.net_size)) {
    const int up = parent_level(level);
    if (up > 0) {
      Table t = load_table(w, up, x0, y0);
      if (t.data != nullptr) tmq_dal_renumber_parents(b.net, b.net_size, t.data, t.size, true);
    }
    // Written even if no table or parent level existed, so the block counts as prepared from here
    // on.
    set_marker(b.net, b.net_size);
  }
  if ((kind == 4 || kind == 29) && b.net != nullptr) {
    // The marker does not cover merging, so this runs on each call; setting the same bits again
    // leaves the word unchanged.
    if (c->flags & (1 << 1)) merge_sublayer(b.net, b.net_size, c->second_data, c->second_size, c->sub39_end, 12);
    if (c->flags & (1 << 2)) merge_sublayer(b.net, b.net_size, c->third_data, c->third_size, c->sub42_end, 13);
  }
}

// A mark field: the word of the mark area and its bit range.
struct MarkField {
  // A byte offset within the mark area, not an index of words.
  int32_t word;
  int shift;
  uint32_t mask;
};

bool mark_field(int32_t layer, MarkField* f) {
  // Fields share words: layers 39 and 42 use bits 0-13 and 16-27 of the word at 12, layers 50 and
  // 47 use bits 2-5 and 17-31 of the word at 8. A writer must therefore keep the bits outside its
  // own field.
  switch (layer) {
    case 39: *f = {12, 0, 0x3FFF}; return true;
    case 42: *f = {12, 16, 0xFFF}; return true;
    case 47: *f = {8, 17, 0x7FFF}; return true;
    case 50: *f = {8, 2, 0xF}; return true;
    default: return false;
  }
}

// Both values fit the narrowest field they are stored in, the 12 bits of layer 42, whose largest
// value is 4095.
constexpr uint32_t kMarkAttached = 909;
constexpr uint32_t kMarkAbsent = 1216;

// Offset of the mark area of a network block, or -1.
int32_t mark_area(const uint8_t* b, int32_t size) {
  // The size must reach past the stored offset of the second table before that offset is read.
  if (b == nullptr || size < ext_header::kSecondTableInBlock + 4 || cell_block::layer(b) != 3 || !cell_block::has_extended(b))
    return -1;
  return ext_header::second_table_of(b);
}

// The blocks of a descriptor built from the outside provider: the main block
// and sub-layers 39, 42 and 47.
struct Provided {
  // Index 0 is the main block; 1 to 3 follow the order of the sub-layer list in
  // build_from_provider, hence its i + 1.
  const uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t size[4] = {0, 0, 0, 0};
};

// Accepts null because tmq_dal_get_network_cell calls it even without a work area.
void clear_mask(TmqDalWork* w) {
  if (w != nullptr) w->wanted_sublayers = 0;
}

// Assembles a kind 4 descriptor under the lock. A stored descriptor is reused if it matches;
// otherwise the blocks are requested, the descriptor is filled, sub-layer marks are written, the
// blocks are prepared and the result is copied to the store slot.
int build_from_provider(TmqDalWork* w, int32_t id, int32_t mask, TmqDalCell* c) {
  TmqDalState* s = &w->state;
  w->wanted_sublayers = mask;
  std::memset(c, 0, sizeof *c);
  int rc = tmq_dal_lock(s);
  if (rc != 0) {
    clear_mask(w);
    return rc;
  }
  // Common exit for the early returns after locking: the mask is cleared while the lock is still
  // held.
  auto finish = [&](int status) {
    clear_mask(w);
    tmq_dal_unlock(s);
    return status;
  };
  uint8_t* slot = nullptr;
  if (s->descriptor_store != nullptr && s->descriptor_store(id, 4 + 108, &slot, kTmqDalCellSlotSize) == 0 &&
      slot != nullptr) {
    int32_t stored_id, stored_kind;
    std::memcpy(&stored_id, slot + offsetof(TmqDalCell, cell_id), sizeof stored_id);
    std::memcpy(&stored_kind, slot + offsetof(TmqDalCell, kind), sizeof stored_kind);
    // A slot with another id or kind is treated as empty and overwritten at the end. A match needs
    // no preparation, since descriptors are stored only after prepare_provided has run.
    if (stored_id == id && stored_kind == 4) {
      std::memcpy(c, slot, sizeof *c);
      return finish(c->data != nullptr && c->size > 0 ? 0 : kTmqDalNoData);
    }
  } else {
    // Dropped so that the copy at the end cannot write through a pointer from a failed request.
    slot = nullptr;
  }
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int level = tmq_dal_get_cell_rect(s, id, &x0, &y0, &x1, &y1);
  Provided p;
  s->cell_provider(id, 3, &p.data[0], &p.size[0]);
  if (p.data[0] == nullptr || p.size[0] <= 0) return finish(kTmqDalNoData);
  if (!extended(p.data[0], p.size[0])) return finish(kTmqDalBadData);
  const struct {
    int bit;
    int32_t layer;
  } subs[3] = {{0, 39}, {1, 42}, {3, 47}};
  bool asked[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    // Layers already marked absent in the main block are not requested again. Example: mask 9 has
    // bits 0 and 3 set, so layers 39 and 47 are considered and 42 is passed over.
    if (!(mask & (1 << subs[i].bit)) || tmq_dal_has_sublayer_block(p.data[0], p.size[0], subs[i].layer)) continue;
    asked[i] = true;
    s->cell_provider(id, subs[i].layer, &p.data[i + 1], &p.size[i + 1]);
    if (p.data[i + 1] == nullptr || p.size[i + 1] <= 0) p.data[i + 1] = nullptr, p.size[i + 1] = 0;
  }
  tmq_dal_fill_cell_from_blocks(c, 4, p.data, p.size);
  c->cell_id = id;
  c->kind = 4;
  c->level = level;
  c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1;
  // For a level outside the table the step fields keep the zeros of the initial memset.
  if (level >= 0 && level < 8) {
    c->x_step = kSteps[level].x_step;
    c->y_step = kSteps[level].y_step;
    c->shift = static_cast<int16_t>(kSteps[level].shift);
  }
  c->wanted = mask;
  // Record which sub-layers were attached and which were asked for in vain.
  uint8_t* net = const_cast<uint8_t*>(p.data[0]);
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1 << subs[i].bit))) continue;
    // A layer skipped above because of its absent mark has asked[i] false and gets mode 1 again,
    // which leaves its mark as it was.
    tmq_dal_mark_sublayer_block(net, p.size[0], subs[i].layer, asked[i] && p.data[i + 1] != nullptr ? 0 : 1);
  }
  clear_mask(w);
  prepare_provided(w, 4, c);
  if (slot != nullptr) std::memcpy(slot, c, sizeof *c);
  tmq_dal_unlock(s);
  return 0;
}

// Prepares a cell fetched outside the installed callback, under the lock.
int prepare_after_fetch(TmqDalWork* w, int32_t kind, TmqDalCell* c) {
  // With the callback installed the fetch has already prepared the cell, so nothing remains to be
  // done.
  if (w == nullptr || w->prepare == tmq_dal_prepare_cell) return 0;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) {
    // The fetch had succeeded, so the cell is released here; a caller that gets an error status
    // holds nothing.
    tmq_dal_release_cell(c);
    return rc;
  }
  tmq_dal_prepare_cell(kind, c);
  tmq_dal_unlock(&w->state);
  return 0;
}

}  // namespace

int32_t tmq_dal_record_size(int32_t kind, int32_t group_code, const uint8_t* record) {
  (void)record;
  // The size depends on the pair alone: kind 6 with group code 5 gives 24, kind 6 with group code
  // 6 gives 0.
  switch (kind) {
    case 4: return group_code == 6 ? 16 : 0;
    case 5: case 6: case 12: return group_code == 5 ? 24 : 0;
    case 9: return group_code == 10 ? 16 : 0;
    case 13: return group_code == 12 ? 24 : 0;
    case 25: return group_code == 25 ? 44 : 0;
    case 26: return group_code == 26 ? 32 : 0;
    case 47: return group_code == 47 ? 28 : 0;
    default: return 0;
  }
}

TmqDalLayerCallbacks tmq_dal_layer_callbacks() {
  return {tmq_dal_record_size, tmq_dal_prepare_cell, tmq_dal_mark_sublayer, tmq_dal_has_sublayer};
}

void tmq_dal_install_callbacks(TmqDalWork* w) {
  if (w == nullptr) return;
  tmq_dal_open_data_set(w);
  const TmqDalLayerCallbacks cb = tmq_dal_layer_callbacks();
  w->record_size[1] = cb.record_size;
  // From here on prepare_after_fetch returns at once, because it compares this pointer with
  // tmq_dal_prepare_cell.
  w->prepare = cb.prepare;
  w->sublayer_mark = cb.sublayer_mark;
  w->sublayer_query = cb.sublayer_query;
}

bool tmq_dal_renumber_topology(uint8_t* topo, int32_t topo_size, int32_t links, int field, const uint8_t* table,
                               int32_t table_size, bool size_counts) {
  if (!extended(topo, topo_size) ||
      (field != topo_rec::kLevel2Id && field != topo_rec::kLevel4Id && field != topo_rec::kLevel5Id))
    return false;
  const int32_t offset = ext_header::first_table_of(topo);
  if (offset <= 0 || offset > topo_size) return false;
  const int32_t n = table_count(table, table_size, size_counts);
  for (int32_t k = 1; k <= links; ++k) {
    const int64_t at = offset + static_cast<int64_t>(k) * topo_rec::kSize + field;
    // Offsets grow with k, so once a record does not fit, none of the later ones do.
    if (at + 2 > topo_size) break;
    const int16_t id = rd_i16(topo + at);
    // With n = 9 and id 5, the new number is read at byte 20 of the table and its low 16 bits are
    // stored. Ids 0, 10 or negative are left alone.
    if (id >= 1 && id <= n) wr_i16(topo + at, static_cast<int16_t>(rd_i32(table + 4 * static_cast<int64_t>(id))));
  }
  return true;
}

bool tmq_dal_renumber_parents(uint8_t* net, int32_t net_size, const uint8_t* table, int32_t table_size,
                              bool size_counts) {
  int32_t offset = 0, links = 0;
  if (!network_table(net, net_size, &offset, &links) || offset > net_size) return false;
  const int32_t n = table_count(table, table_size, size_counts);
  for (int32_t k = 1; k <= links; ++k) {
    const int64_t at = offset + static_cast<int64_t>(k) * net_entry::kSize + net_entry::kWord0;
    if (at + 4 > net_size) break;
    const uint32_t w0 = rd_u32(net + at);
    // Example: word 0x000A0003 has parent 5 and low bits 3. If table element 5 is 12, the word
    // becomes 12 << 17 | 3 = 0x00180003.
    const uint32_t parent = w0 >> 17;
    if (parent < 1 || parent > static_cast<uint32_t>(n)) continue;
    const uint32_t renumbered = static_cast<uint32_t>(rd_i32(table + 4 * static_cast<int64_t>(parent))) & 0x7FFF;
    wr_u32(net + at, (w0 & 0x1FFFFu) | (renumbered << 17));
  }
  return true;
}

void tmq_dal_prepare_cell(int32_t kind, TmqDalCell* c) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || c == nullptr || c->data == nullptr) return;
  if (w->state.cell_provider != nullptr) prepare_provided(w, kind, c);
  else prepare_cached(w, kind, c);
}

bool tmq_dal_mark_sublayer_block(uint8_t* b, int32_t size, int32_t layer, int mode) {
  MarkField f;
  // The block must reach past the mark's word: 164 bytes for layers 39 and 42, 160 for layers 47
  // and 50.
  if (mark_area(b, size) != kMarkArea || !mark_field(layer, &f) || kMarkArea + f.word + 4 > size) return false;
  uint32_t value;
  if (layer == 50) {
    if (mode != 1 && mode != 2) return false;
    value = static_cast<uint32_t>(mode);
  } else {
    if (mode != 0 && mode != 1) return false;
    value = mode == 0 ? kMarkAttached : kMarkAbsent;
  }
  uint8_t* p = b + kMarkArea + f.word;
  const uint32_t word = rd_u32(p);
  // Only the field's own bits are replaced. Mode 2 of layer 50 clears bits 2-5 and sets bit 3,
  // leaving the layer 47 mark in the same word intact.
  const uint32_t marked = (word & ~(f.mask << f.shift)) | ((value & f.mask) << f.shift);
  wr_u32(p, marked);
  return marked != word;
}

int tmq_dal_has_sublayer_block(const uint8_t* b, int32_t size, int32_t layer) {
  MarkField f;
  // Reading accepts a mark area at whatever offset the block states, whereas marking insists on
  // the fixed one.
  const int32_t area = mark_area(b, size);
  if (area < 0 || !mark_field(layer, &f) || static_cast<int64_t>(area) + f.word + 4 > size) return 0;
  const uint32_t v = (rd_u32(b + area + f.word) >> f.shift) & f.mask;
  if (layer == 50) return v == 1 || v == 2 ? 1 : 0;
  // An attached mark and an unmarked field both give 0; only recorded absence keeps a layer from
  // being requested.
  return v == kMarkAbsent ? 1 : 0;
}

void tmq_dal_mark_sublayer(TmqDalCell* c, int32_t layer, int mode) {
  if (c == nullptr || !tmq_dal_mark_sublayer_block(const_cast<uint8_t*>(c->data), c->size, layer, mode)) return;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->state.cell_provider != nullptr) return;
  // The cell knows its block only by data pointer, so the cache entry to restamp is found by
  // comparing pointers.
  for (int i = 0; i < w->cache.count; ++i)
    if (!w->cache.entries[i].is_fragment && w->cache.entries[i].data == c->data)
      tmq_dal_restamp_block(&w->cache, &w->cache.entries[i]);
}

int tmq_dal_has_sublayer(const TmqDalCell* c, int32_t layer) {
  return c == nullptr ? 0 : tmq_dal_has_sublayer_block(c->data, c->size, layer);
}

int tmq_dal_get_cell_ex(int32_t id, int32_t kind, TmqDalCell* c) {
  int rc = tmq_dal_get_cell(id, kind, c);
  if (rc != 0) return rc;
  return prepare_after_fetch(tmq_dal_current(), kind, c);
}

int tmq_dal_get_network_cell(int32_t id, int32_t mask, TmqDalCell* c) {
  TmqDalWork* w = tmq_dal_current();
  // The mask reaches the fetch through the work area, so it is set just before the call and
  // cleared right after it, whatever the status.
  if (w != nullptr) w->wanted_sublayers = mask;
  int rc = tmq_dal_get_cell(id, 4, c);
  clear_mask(w);
  if (rc != 0) return rc;
  return prepare_after_fetch(w, 4, c);
}

int tmq_dal_build_network_cell(int32_t id, int32_t mask, TmqDalCell* c) {
  // Zeroed ahead of the argument check, so the caller gets an empty descriptor for a bad cell id
  // too.
  if (c != nullptr) std::memset(c, 0, sizeof *c);
  if (c == nullptr || id == 0 || id == -1) return kTmqDalBadArgument;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  if (w->state.cell_provider == nullptr) return tmq_dal_get_network_cell(id, mask, c);
  return build_from_provider(w, id, mask, c);
}

void tmq_dal_refresh_block_ref(TmqDalWork* w, TmqDalBlock** ref, const TmqDalBlock* saved) {
  if (w == nullptr || ref == nullptr || *ref == nullptr || saved == nullptr) return;
  const TmqDalBlock* b = *ref;
  // Cell id, layer and size must all match, because after a compaction the same address can hold a
  // different entry.
  if (b->cell_id == saved->cell_id && b->layer == saved->layer && b->size == saved->size && !b->is_fragment) return;
  *ref = tmq_dal_find_block(&w->cache, saved->cell_id, saved->layer);
}
