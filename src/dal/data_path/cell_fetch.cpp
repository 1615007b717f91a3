// Fetching and releasing cells: the blocks of a request kind are found or
// loaded through the unit cache, held, and described by pointers into them.
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/cell_block_layout.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/part_table.h"

namespace {

// A main block of this size or smaller is treated as empty: tmq_dal_get_cell_in gives it back and
// answers kTmqDalNoData.
constexpr int32_t kMinMainBlock = 72;

// One unit taken for a request. The block's own cell id can differ from the cell asked for when a
// parent cell serves it, so both are kept.
struct Taken {
  TmqDalBlock* block = nullptr;
  int32_t cell = 0;
  int32_t layer = 0;
  int status = kTmqDalNoData;
};

// Fetch and release both turn a base layer into the stored one through here; if they differed, a
// hold would be given back under the wrong key.
int32_t shifted(const TmqDalWork* w, int32_t kind, int32_t base) {
  return tmq_dal_layer_for_set(w->state.multi_set, kind, base);
}

// Offset 0 stands for a table that is not there. Only the start is checked against the block, so
// readers must still bound the table's length themselves.
const uint8_t* at_offset(const uint8_t* data, int32_t size, int32_t offset) {
  if (offset <= 0 || offset >= size) return nullptr;
  return data + offset;
}

// The block is cleared first, so after a failure a later give has nothing to return.
bool take(TmqDalWork* w, int32_t cell, int32_t layer, Taken* t) {
  t->cell = cell;
  t->layer = layer;
  t->block = nullptr;
  t->status = tmq_dal_load_unit(w, cell, layer, &t->block);
  return t->status == 0;
}

// Returns the hold under the block's own cell id, because that is the key it is cached by.
// Clearing the pointer makes a second call do nothing.
void give(TmqDalWork* w, Taken* t) {
  if (t->block != nullptr) {
    int rc = tmq_dal_give_back(w, t->block->cell_id, t->layer);
    (void)rc;
  }
  t->block = nullptr;
}

// Fills the descriptor from the main block's bytes (kind by kind).
void fill_from(TmqDalCell* c, const uint8_t* d, int32_t size) {
  c->data = d;
  c->size = size;
  // A missing block or one shorter than the header sets only data and size, and the other fields
  // keep what the caller put there.
  if (d == nullptr || size < cell_block::kHeaderSize) return;
  c->x0 = cell_block::x0(d);
  c->y0 = cell_block::y0(d);
  c->x1 = cell_block::x1(d);
  c->y1 = cell_block::y1(d);
  c->group_count = cell_block::group_count(d);
  c->points = at_offset(d, size, cell_block::points(d));
  c->text = at_offset(d, size, cell_block::text(d));
  // The extended part is read only when the header announces it and the block is long enough to
  // contain it; otherwise each extended table comes out null.
  const bool ext = cell_block::has_extended(d) && size >= cell_block::kFullHeaderSize;
  const uint8_t* e = cell_block::extended(d);
  auto ext_table = [&](int field) { return ext ? at_offset(d, size, ext_header::table(e, field)) : nullptr; };
  const uint8_t* item_table = at_offset(d, size, cell_block::item_table(d));
  int16_t header_items = cell_block::item_count(d);
  switch (c->kind) {
    case 2: case 5: case 12: case 23:
      c->items = item_table;
      c->item_count = header_items;
      break;
    case 4: case 6: case 29:
      if (!ext) break;
      c->item_count = ext_header::i16_at(e, ext_header::kItemCount, 0);
      for (int k = 0; k < 3; ++k) c->ext_counts[k] = ext_header::i16_at(e, ext_header::kCounts, k);
      c->ext_counts[3] = ext_header::i16_at(e, ext_header::kFurtherCount, 0);
      for (int k = 0; k < 4; ++k) c->ext_values[k] = ext_header::value(e, k);
      for (int k = 0; k < 4; ++k) c->ext_counts2[k] = ext_header::i16_at(e, ext_header::kCounts2, k);
      for (int k = 0; k < 4; ++k) c->ext_bytes[k] = ext_header::byte_value(e, k);
      for (int k = 0; k < 4; ++k) c->ext_values2[k] = ext_header::i16_at(e, ext_header::kValues2, k);
      c->first_table = ext_table(ext_header::kFirstTable);
      c->second_table = ext_table(ext_header::kSecondTable);
      c->third_table = ext_table(ext_header::kThirdTable);
      c->fourth_table = ext_table(ext_header::kFourthTable);
      c->value_table = ext_table(ext_header::kValueTable);
      c->last_table = ext_table(ext_header::kLastTable);
      c->items = item_table;
      break;
    case 7: case 24: {
      c->item_count = header_items;
      c->fixed_table = item_table;
      int stride = c->kind == 7 ? 8 : 12;
      if (c->fixed_table != nullptr) {
        // The area covers one entry more than the count and is cut off at the block's end. For
        // kind 7 with the table at 80 and 10 items it ends at 80 + 80 + 8 = 168. The sum is made
        // in 64 bits so that a bad offset cannot overflow it.
        int64_t end = (c->fixed_table - d) + static_cast<int64_t>(stride) * (header_items > 0 ? header_items : 0) + stride;
        c->fixed_end = end <= size ? d + end : d + size;
      }
      break;
    }
    case 9:
      c->kind9_count = header_items;
      c->kind9_table = item_table;
      if (c->kind9_table != nullptr && header_items > 0) {
        // The tail begins after the counted entries of 16 bytes and one more: with the table at 80
        // and 4 entries, at 80 + 64 + 16 = 160. If that lies past the block, there is no tail.
        int64_t end = (c->kind9_table - d) + 16LL * header_items + 16;
        c->kind9_tail = end <= size ? d + end : nullptr;
      }
      break;
    case 17:
      c->kind17_count = header_items;
      c->kind17_table = item_table;
      break;
    case 26: case 28: case 31:
      if (ext) c->item_count = ext_header::i16_at(e, ext_header::kItemCount, 0);
      break;
    case 47: case 48: {
      // These kinds derive their count from the block size. With 1000 bytes and 10 header items it
      // is (1000 - 280 - 80) / 4 = 160 words, limited to what 16 bits can hold.
      int64_t words = (static_cast<int64_t>(size) - 28LL * header_items - 80) / 4;
      c->item_count = static_cast<int16_t>(words < 0 ? 0 : words > 32767 ? 32767 : words);
      c->items = item_table;
      break;
    }
    default:
      c->items = item_table;
      c->item_count = header_items;
      break;
  }
}

// Fills the descriptor from the main block of the cache.
void fill_main(const TmqDalWork* w, TmqDalCell* c, const TmqDalBlock* b) {
  (void)w;
  // This is the cell the block belongs to, which may be a parent of the one asked for.
  // fix_foreign_block compares the two, and the release needs this id to find the block.
  c->cell_id = b->cell_id;
  c->unit_flag = static_cast<int32_t>(b->flags & 0xF);
  c->block_source = b->origin;
  fill_from(c, b->data, b->length);
}

// Table of a sub-layer block: start and end of its entries; false when the
// directory does not fit the block.
bool sublayer_table(const uint8_t* d, int32_t size, int32_t layer, const uint8_t** start, const uint8_t** end) {
  if (d == nullptr || size < cell_block::kHeaderSize) return false;
  int32_t dir = sublayer_dir::start(d);
  if (dir + sublayer_dir::kSize > size) return false;
  int32_t count = sublayer_dir::count(d + dir), offset = sublayer_dir::table(d + dir);
  int32_t stride = layer == 47 ? sublayer_dir::kEntrySize47 : sublayer_dir::kEntrySize;
  // The product is made in 64 bits and compared with the space left after the offset, so a large
  // count cannot wrap round and pass. Layer 47 has an entry size of its own.
  if (count < 0 || offset < 0 || offset > size || static_cast<int64_t>(count) * stride > size - offset) return false;
  *start = d + offset;
  *end = d + offset + static_cast<int64_t>(count) * stride;
  return true;
}

void set_rect_and_steps(TmqDalWork* w, int32_t id, TmqDalCell* c) {
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, id, &x0, &y0, &x1, &y1);
  c->level = level;
  c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1;
  // For an unknown cell the level is negative, and the steps are left at the zeros that the
  // cleared descriptor holds.
  if (level >= 0 && level < 8) {
    c->x_step = w->state.level_table[level].x_step;
    c->y_step = w->state.level_table[level].y_step;
    c->shift = static_cast<int16_t>(w->state.level_table[level].shift);
  }
}

// After the fill: a block held under another cell id (a parent serving a
// finer cell) brings its own rectangle and, for the finest levels, its steps.
void fix_foreign_block(TmqDalWork* w, int32_t asked, TmqDalCell* c) {
  if (c->cell_id == asked) return;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, c->cell_id, &x0, &y0, &x1, &y1);
  if (level < 0) return;
  c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1;
  // c->level is still the level asked for, not that of the block's cell. On the other levels the
  // steps set for the asked cell stay, though the rectangle is now that of the block.
  if (c->level == 0 || c->level == 1) {
    c->x_step = w->state.level_table[level].x_step;
    c->y_step = w->state.level_table[level].y_step;
    c->shift = static_cast<int16_t>(w->state.level_table[level].shift);
  }
}

// Kind 4 and 29: the layer-3 block with the wanted sub-layers.
int fetch_sublayers(TmqDalWork* w, int32_t id, int32_t kind, TmqDalCell* c, Taken* main, Taken* s39,
                    Taken* s42, Taken* s47) {
  int32_t l3 = shifted(w, kind, 3), l39 = shifted(w, kind, 39);
  // Bit 0 asks for layer 39, bit 1 for 42 and bit 3 for 47. Kind 4 takes its mask from the work
  // area, while kind 29 always wants the first two.
  int32_t wanted = kind == 4 ? w->wanted_sublayers : 0x3;
  // Kept in the descriptor because the work area's mask may change before the cell is released,
  // and the release must return just what was taken.
  c->wanted = kind == 4 ? wanted : 0;
  if (kind == 4 && wanted == 0) return take(w, id, l3, main) ? 0 : main->status;
  int status = 0;
  // Loading one unit can compact the cache and move the blocks taken before it. When that happens
  // everything is given back and taken again; by then the units are usually cached and nothing
  // moves. After three passes the request fails.
  for (int pass = 0; pass < 3; ++pass) {
    w->cache.table_changed = 0;
    status = 0;
    // Nothing else is held at this point, since a failed pass gives back all its blocks, so
    // returning directly leaks no hold.
    if (!take(w, id, l3, main)) return main->status;
    // Set before the sub-layers are looked at, because sublayer_query and sublayer_mark are handed
    // this descriptor.
    c->cell_id = main->block->cell_id;
    c->data = main->block->data;
    c->size = main->block->length;
    struct Sub {
      int bit;
      int32_t layer;
      Taken* t;
    } subs[3] = {{0, l39, s39}, {1, 42, s42}, {3, 47, s47}};
    for (const Sub& s : subs) {
      if (!(wanted & (1 << s.bit))) continue;
      // An answer of 1 skips the sub-layer, so one marked as absent need not be looked for again.
      if (kind == 4 && w->sublayer_query != nullptr && w->sublayer_query(c, s.layer) == 1) continue;
      if (!take(w, id, s.layer, s.t)) {
        // A missing sub-layer is no error: the cell is delivered without it, and for kind 4 it is
        // marked absent. Other failures make the pass count as failed.
        if (s.t->status == kTmqDalNoData || s.t->status == kTmqDalLayerAbsent) {
          if (kind == 4 && w->sublayer_mark != nullptr) w->sublayer_mark(c, s.layer, 1);
        } else {
          status = s.t->status;
        }
      }
    }
    if (status == 0 && !w->cache.table_changed) break;
    give(w, main);
    give(w, s39);
    give(w, s42);
    give(w, s47);
    status = kTmqDalNoMemory;
  }
  if (status != 0) return status;
  // All blocks must come from one cell. A main block from a parent with a sub-layer of the finer
  // cell would mix tables that do not belong together.
  for (Taken* t : {s39, s42, s47})
    if (t->block != nullptr && t->block->cell_id != main->block->cell_id) {
      give(w, main);
      give(w, s39);
      give(w, s42);
      give(w, s47);
      return kTmqDalBadData;
    }
  return 0;
}

// Where a sublayer's block goes in the cell: the bounds of its sublayer table,
// its data and size, the holder of the block and the flag bit saying it is held.
struct SublayerPlace {
  const uint8_t** start;
  const uint8_t** end;
  const uint8_t** data;
  int32_t* size;
  TmqDalBlock** held;
  int bit;
};

// A taken sublayer block attached to the cell: marked (as mark_layer) for the
// caller, its table of table_layer found, the block held at place.
void attach_sublayer(TmqDalWork* w, TmqDalCell* c, const Taken& s, int mark_layer, int table_layer,
                     const SublayerPlace& place) {
  // A sub-layer that was not wanted or not found leaves its fields zero and its flag clear.
  if (!s.block) return;
  const uint8_t *start, *end;
  if (w->sublayer_mark) w->sublayer_mark(c, mark_layer, 0);
  // When the table does not fit the block, start and end stay null, but the block is still
  // attached and held, so the release has to return it.
  if (sublayer_table(s.block->data, s.block->length, table_layer, &start, &end)) *place.start = start, *place.end = end;
  *place.data = s.block->data;
  *place.size = s.block->length;
  *place.held = s.block;
  c->flags |= 1 << place.bit;
}

void attach_sublayers(TmqDalWork* w, TmqDalCell* c, Taken* s39, Taken* s42, Taken* s47) {
  // Layer 39 may be stored under another number, so the mark uses the layer really taken, as the
  // query did, while the table format is still that of 39.
  attach_sublayer(w, c, *s39, s39->layer, 39,
                  {&c->sub39_start, &c->sub39_end, &c->second_data, &c->second_size, &c->held[1], 1});
  attach_sublayer(w, c, *s42, 42, 42, {&c->sub42_start, &c->sub42_end, &c->third_data, &c->third_size, &c->held[2], 2});
  attach_sublayer(w, c, *s47, 47, 47, {&c->sub47_start, &c->sub47_end, &c->sub47_data, &c->sub47_size, &c->held47, 3});
}

// Kind 6: the road network needs layers 3, 2 and 5 of one cell.
int fetch_network(TmqDalWork* w, int32_t id, TmqDalCell* c, Taken* l3, Taken* l2, Taken* l5) {
  int32_t a = shifted(w, 6, 3), b = shifted(w, 6, 2), e = shifted(w, 6, 5);
  int status = 0;
  for (int pass = 0; pass < 3; ++pass) {
    w->cache.table_changed = 0;
    status = 0;
    // All three are taken even if one fails, so the loop below can tell missing layers from real
    // errors. A missing layer does not cause another pass; an error or a moved table does.
    take(w, id, a, l3);
    take(w, id, b, l2);
    take(w, id, e, l5);
    for (Taken* t : {l3, l2, l5})
      if (t->status != 0 && t->status != kTmqDalNoData && t->status != kTmqDalLayerAbsent) status = t->status;
    if (status == 0 && !w->cache.table_changed) break;
    give(w, l3);
    give(w, l2);
    give(w, l5);
    // This also replaces a lasting load error, so after the third pass the caller sees
    // kTmqDalNoMemory whatever went wrong.
    status = kTmqDalNoMemory;
  }
  if (status != 0) return status;
  // Unlike a sub-layer of kind 4, no layer is optional here: if one is missing, the others are
  // given back and the cell counts as having no data.
  if (l2->block == nullptr || l3->block == nullptr || l5->block == nullptr) {
    give(w, l3);
    give(w, l2);
    give(w, l5);
    return kTmqDalNoData;
  }
  if (l3->block->cell_id != l2->block->cell_id || l5->block->cell_id != l2->block->cell_id) {
    give(w, l3);
    give(w, l2);
    give(w, l5);
    return kTmqDalBadData;
  }
  (void)c;
  return 0;
}

}  // namespace

// Describes a cell from bytes that the caller owns, without the cache: no block is held, and the
// bytes must outlive the descriptor. The data order is layers 3, 2, 5 for kind 6, and main, 39,
// 42, 47 for kinds 4 and 29. The descriptor is not cleared here, so it should arrive zeroed.
void tmq_dal_fill_cell_from_blocks(TmqDalCell* c, int32_t kind, const uint8_t* const data[4], const int32_t size[4]) {
  c->kind = kind;
  if (kind == 6) {
    // Network block (layer 3): extended fields and node tables; display block
    // (layer 2): records, points, text, groups; topology block (layer 5).
    const uint8_t *l3 = data[0], *l2 = data[1], *l5 = data[2];
    int32_t n3 = size[0], n2 = size[1], n5 = size[2];
    fill_from(c, l3, n3);
    // fill_from has just described layer 3. From here the main data switches to layer 2, and the
    // tables taken from layer 3 are cleared so that none is left pointing into the wrong block.
    c->data = l2;
    c->size = n2;
    c->items = c->points = c->text = nullptr;
    c->group_count = 0;
    if (l2 != nullptr && n2 >= cell_block::kHeaderSize) {
      c->group_count = cell_block::group_count(l2);
      c->items = at_offset(l2, n2, cell_block::item_table(l2));
      c->points = at_offset(l2, n2, cell_block::points(l2));
      c->text = at_offset(l2, n2, cell_block::text(l2));
    }
    c->second_data = l3;
    c->second_size = n3;
    c->third_data = l5;
    c->third_size = n5;
    if (l3 != nullptr && n3 >= cell_block::kFullHeaderSize && cell_block::has_extended(l3)) {
      const uint8_t* e = cell_block::extended(l3);
      c->node_count = ext_header::i16_at(e, ext_header::kCounts, 0);
      c->node_table = at_offset(l3, n3, ext_header::table(e, ext_header::kSecondTable));
      c->node_links = at_offset(l3, n3, ext_header::table(e, ext_header::kThirdTable));
    }
    if (l5 != nullptr && n5 >= cell_block::kFullHeaderSize && cell_block::has_extended(l5)) {
      const uint8_t* e = cell_block::extended(l5);
      c->topology_table = at_offset(l5, n5, ext_header::table(e, ext_header::kFirstTable));
      c->extra_table = at_offset(l5, n5, ext_header::table(e, ext_header::kFurtherTable));
    }
    return;
  }
  fill_from(c, data[0], size[0]);
  if (kind != 4 && kind != 29) return;
  const uint8_t *start, *end;
  if (data[1] != nullptr) {
    if (sublayer_table(data[1], size[1], 39, &start, &end)) c->sub39_start = start, c->sub39_end = end;
    c->second_data = data[1];
    c->second_size = size[1];
    // The same flag bits as attach_sublayers sets, so readers need not know how the cell was
    // filled.
    c->flags |= 1 << 1;
  }
  if (data[2] != nullptr) {
    if (sublayer_table(data[2], size[2], 42, &start, &end)) c->sub42_start = start, c->sub42_end = end;
    c->third_data = data[2];
    c->third_size = size[2];
    c->flags |= 1 << 2;
  }
  if (kind == 4 && data[3] != nullptr) {
    if (sublayer_table(data[3], size[3], 47, &start, &end)) c->sub47_start = start, c->sub47_end = end;
    c->sub47_data = data[3];
    c->sub47_size = size[3];
    c->flags |= 1 << 3;
  }
}

// Gives the base layer of a request kind, or -1 for a kind without one, such as 15, 16 or 18. When
// is_shifted comes back as 1 (kinds 0 to 14 and 29), the layer must still go through
// tmq_dal_layer_for_set before it is used as a key; the others are used as they are. is_shifted
// may be null.
int32_t tmq_dal_kind_layer(int32_t kind, int* is_shifted) {
  int s = 1;
  int32_t layer;
  switch (kind) {
    case 0: layer = 0; break;
    case 1: layer = 1; break;
    case 2: case 5: case 12: layer = 2; break;
    case 3: case 14: layer = 6; break;
    case 4: case 6: case 29: layer = 3; break;
    case 7: layer = 4; break;
    case 8: case 13: layer = 8; break;
    case 9: layer = 7; break;
    case 10: layer = 18; break;
    case 11: layer = 5; break;
    case 17: layer = 20, s = 0; break;
    case 19: layer = 28, s = 0; break;
    case 20: layer = 29, s = 0; break;
    case 21: layer = 22, s = 0; break;
    case 22: layer = 23, s = 0; break;
    case 23: layer = 24, s = 0; break;
    case 24: layer = 30, s = 0; break;
    case 25: layer = 33, s = 0; break;
    case 26: layer = 38, s = 0; break;
    case 27: layer = 40, s = 0; break;
    case 28: layer = 39, s = 0; break;
    case 30: layer = 41, s = 0; break;
    case 31: layer = 42, s = 0; break;
    case 32: layer = 43, s = 0; break;
    case 47: layer = 47, s = 0; break;
    case 48: layer = 48, s = 0; break;
    default: layer = -1, s = 0; break;
  }
  if (is_shifted) *is_shifted = s;
  return layer;
}

int tmq_dal_get_cell_in(TmqDalWork* w, int32_t id, int32_t kind, TmqDalCell* c) {
  if (c == nullptr) return kTmqDalBadArgument;
  // Cleared before anything can fail, so a descriptor from a failed fetch holds no blocks and
  // releasing it does nothing.
  std::memset(c, 0, sizeof *c);
  if (id == 0 || id == -1) return kTmqDalBadArgument;
  if (w == nullptr) return kTmqDalNoData;
  // A cell provider replaces the whole path below: no data set is opened, no lock is taken here
  // and no cache block is held.
  if (w->state.cell_provider != nullptr) return tmq_dal_get_cell_from_provider(&w->state, id, kind, c, w->prepare);
  tmq_dal_open_data_set(w);
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  w->cache.table_changed = 0;
  int32_t x0, y0, x1, y1;
  int asked_level = tmq_dal_get_cell_rect(&w->state, id, &x0, &y0, &x1, &y1);
  if (kind == 6) {
    int answer = 1;
    bool ok = asked_level >= 0 && asked_level <= 2;
    // The road network exists only for levels 0 to 2, and on 1 and 2 the cell must also be found
    // to hold detail. Other cells are refused before anything is loaded.
    if (ok && (asked_level == 1 || asked_level == 2)) ok = tmq_dal_cell_holds_detail(&w->state, id, 0, &answer) == 0 && answer;
    if (!ok) {
      tmq_dal_unlock(&w->state);
      return kTmqDalNoData;
    }
  }
  w->assembly_marker = 0;
  c->cell_id = id;
  c->kind = kind;
  set_rect_and_steps(w, id, c);
  int level = c->level;
  int is_shifted = 0;
  int32_t base = tmq_dal_kind_layer(kind, &is_shifted);
  Taken main, a, b, d;
  int status = 0;
  if (kind == 15 || kind == 16) {
    // These kinds need no block: the call succeeds with the rectangle, level and steps alone, and
    // data stays null.
    status = 0;
  } else if (kind == 4 || kind == 29) {
    w->assembly_marker = kind == 4 ? 1 : 0;
    status = fetch_sublayers(w, id, kind, c, &main, &a, &b, &d);
    if (status == 0) {
      fill_main(w, c, main.block);
      c->level = level;
      fix_foreign_block(w, id, c);
      // For kind 4 the counts and tables come from the extended header, so a block without it is
      // of no use. The descriptor is wiped because it already points into blocks that have just
      // been given back.
      if (kind == 4 && main.block->length >= cell_block::kHeaderSize && !cell_block::has_extended(main.block->data)) {
        give(w, &main);
        give(w, &a);
        give(w, &b);
        give(w, &d);
        std::memset(c, 0, sizeof *c);
        status = kTmqDalBadData;
      } else {
        c->held[0] = main.block;
        attach_sublayers(w, c, &a, &b, &d);
      }
    }
  } else if (kind == 6) {
    status = fetch_network(w, id, c, &main, &a, &b);
    if (status == 0) {
      // The network block (layer 3) gives the extended fields and the node
      // tables; the display block (layer 2) the records, points, text and
      // groups; the topology block (layer 5) its topology and extra tables.
      const TmqDalBlock* l3 = main.block;
      fill_main(w, c, l3);
      const TmqDalBlock* l2 = a.block;
      // From here the cell is described by layer 2, so its data, flag and source replace those
      // that fill_main took from layer 3. The cell id is the same, as fetch_network has checked.
      c->cell_id = l2->cell_id;
      c->data = l2->data;
      c->size = l2->length;
      c->unit_flag = static_cast<int32_t>(l2->flags & 0xF);
      c->block_source = l2->origin;
      if (l2->length >= cell_block::kHeaderSize) {
        c->group_count = cell_block::group_count(l2->data);
        c->items = at_offset(l2->data, l2->length, cell_block::item_table(l2->data));
        c->points = at_offset(l2->data, l2->length, cell_block::points(l2->data));
        c->text = at_offset(l2->data, l2->length, cell_block::text(l2->data));
      }
      c->level = level;
      fix_foreign_block(w, id, c);
      c->second_data = l3->data;
      c->second_size = l3->length;
      c->third_data = b.block->data;
      c->third_size = b.block->length;
      if (l3->length >= cell_block::kFullHeaderSize && cell_block::has_extended(l3->data)) {
        const uint8_t* e = cell_block::extended(l3->data);
        c->node_count = ext_header::i16_at(e, ext_header::kCounts, 0);
        c->node_table = at_offset(l3->data, l3->length, ext_header::table(e, ext_header::kSecondTable));
        c->node_links = at_offset(l3->data, l3->length, ext_header::table(e, ext_header::kThirdTable));
      }
      const uint8_t* n = b.block->data;
      if (b.block->length >= cell_block::kFullHeaderSize && cell_block::has_extended(n)) {
        const uint8_t* e = cell_block::extended(n);
        c->topology_table = at_offset(n, b.block->length, ext_header::table(e, ext_header::kFirstTable));
        c->extra_table = at_offset(n, b.block->length, ext_header::table(e, ext_header::kFurtherTable));
      }
      // Checked once the fields are filled, so a failure has to wipe them along with giving the
      // three blocks back.
      if (l3->length < cell_block::kFullHeaderSize || !cell_block::has_extended(l3->data)) {
        give(w, &main);
        give(w, &a);
        give(w, &b);
        std::memset(c, 0, sizeof *c);
        status = kTmqDalBadData;
      } else {
        // held[0] must be the block that c->data points into, here layer 2, because
        // tmq_dal_cell_stamp compares the two.
        c->held[0] = a.block;
        c->held[1] = main.block;
        c->held[2] = b.block;
      }
    }
  } else if (base >= 0) {
    int32_t layer = is_shifted ? shifted(w, kind, base) : base;
    if (take(w, id, layer, &main)) {
      fill_main(w, c, main.block);
      c->level = level;
      fix_foreign_block(w, id, c);
      c->held[0] = main.block;
    } else {
      status = main.status;
      int32_t keep_id = c->cell_id;
      (void)keep_id;
    }
  } else {
    status = kTmqDalNoData;
  }
  // Runs while the lock is still held, so the blocks cannot move under the hook; kinds without
  // data are passed over.
  if (status == 0 && c->data != nullptr && w->prepare != nullptr) w->prepare(kind, c);
  w->assembly_marker = 0;
  tmq_dal_unlock(&w->state);
  // Done after the unlock, as the release takes the lock itself. For kind 6 the size tested is
  // that of the layer-2 block.
  if (status == 0 && c->data != nullptr && c->size <= kMinMainBlock) {
    tmq_dal_release_cell_in(w, c);
    std::memset(c, 0, sizeof *c);
    return kTmqDalNoData;
  }
  if (status != 0) {
    // Only the kind survives a failure, so the caller can still see what was asked for.
    int32_t k = c->kind;
    std::memset(c, 0, sizeof *c);
    c->kind = k;
  }
  return status;
}

// Gives back one hold for each block the fetch took, finding them by cell id and layer and not
// through the held pointers. The descriptor is left as it is, so a cell must be released only once
// for each fetch. With several blocks, the status is that of the last one returned.
int tmq_dal_release_cell_in(TmqDalWork* w, TmqDalCell* c) {
  if (c == nullptr || w == nullptr) return kTmqDalBadArgument;
  if (w->state.cell_provider != nullptr) {
    std::memset(c, 0, sizeof *c);
    return 0;
  }
  // Covers failed fetches and the kinds that succeed without a block.
  if (c->data == nullptr && c->size < 1) return 0;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int status = 0;
  auto back = [&](int32_t layer) { status = tmq_dal_give_back(w, c->cell_id, layer); };
  int8_t key_kind = static_cast<int8_t>(c->key[1] & 0xFF);
  // Cells with such a key, or with a kind this large, are cached under the kind itself as the
  // layer, so the kind table is not consulted.
  if ((key_kind > 0 && key_kind != 7) || c->kind >= 400000) {
    back(c->kind);
  } else {
    int is_shifted = 0;
    int32_t base = tmq_dal_kind_layer(c->kind, &is_shifted);
    switch (c->kind) {
      case 4:
        back(shifted(w, 4, 3));
        // Both tests are needed: the mask says that the sub-layer was asked for, the pointer that
        // it was found.
        if ((c->wanted & 1) && c->second_data) back(shifted(w, 4, 39));
        if ((c->wanted & 2) && c->third_data) back(42);
        if ((c->wanted & 8) && c->sub47_data) back(47);
        break;
      case 29:
        back(shifted(w, 29, 3));
        // Kind 29 keeps no mask, as wanted is 0 for it, so the flags set on attaching tell which
        // blocks are held.
        if (c->flags & 2) back(shifted(w, 29, 39));
        if (c->flags & 4) back(42);
        break;
      case 6:
        back(shifted(w, 6, 3));
        back(shifted(w, 6, 2));
        back(shifted(w, 6, 5));
        break;
      case 15: case 16:
        break;
      default:
        if (base >= 0) back(is_shifted ? shifted(w, c->kind, base) : base);
        else back(c->kind);
        break;
    }
  }
  tmq_dal_unlock(&w->state);
  return status;
}

int tmq_dal_get_cell(int32_t id, int32_t kind, TmqDalCell* c) { return tmq_dal_get_cell_in(tmq_dal_current(), id, kind, c); }
int tmq_dal_release_cell(TmqDalCell* c) { return tmq_dal_release_cell_in(tmq_dal_current(), c); }

// Stamps the contents of the cell's main block, so that a reader can tell whether what it derived
// from them still applies. The answer is 0 when no cache block matches, for instance after the
// block was evicted or its bytes moved; 0 must therefore never count as a match.
uint64_t tmq_dal_cell_stamp(const TmqDalCell* c) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || c == nullptr || c->data == nullptr || w->state.cell_provider != nullptr) return 0;
  const TmqDalBlockCache& cache = w->cache;
  const auto holds = [&](const TmqDalBlock* b) {
    // The range is tested before the entry is read, which also rules out a null pointer. Data and
    // cell id must both agree, since the slot may by now belong to another block.
    return b >= cache.entries && b < cache.entries + cache.count && !b->is_fragment && b->data == c->data &&
           b->cell_id == c->cell_id;
  };
  // Entries move within the table as the cache keeps its order (under the
  // lock): look the block up by its data when the descriptor's pointer went
  // stale.
  if (tmq_dal_lock(&w->state) != 0) return 0;
  uint64_t stamp = 0;
  if (holds(c->held[0])) {
    stamp = tmq_dal_block_stamp(&cache, c->held[0]);
  } else {
    for (int i = 0; i < cache.count && stamp == 0; ++i)
      if (holds(&cache.entries[i])) stamp = tmq_dal_block_stamp(&cache, &cache.entries[i]);
  }
  tmq_dal_unlock(&w->state);
  return stamp;
}
int tmq_dal_free_cell(TmqDalCell* c) { return tmq_dal_release_cell_in(tmq_dal_current(), c); }

void tmq_dal_decode_point(const TmqDalCell* c, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  if (x) {
    // Scales the 16-bit offset by the cell's step: with x0 = 1000, x_step = 3, shift = 2 and u =
    // 10, 30 >> 2 gives 7 and x is 1007. The product is unsigned because signed overflow would be
    // undefined. The value 0xFFFF is set aside for the far edge, so neighbouring cells meet
    // exactly there despite rounding.
    int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(c->x_step) * u);
    *x = u == 0xFFFF ? c->x1 : static_cast<int32_t>(static_cast<uint32_t>(c->x0) + static_cast<uint32_t>(prod >> c->shift));
  }
  if (y) {
    int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(c->y_step) * v);
    *y = v == 0xFFFF ? c->y1 : static_cast<int32_t>(static_cast<uint32_t>(c->y0) + static_cast<uint32_t>(prod >> c->shift));
  }
}

void tmq_dal_decode_level_point(uint16_t u, uint16_t v, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t* x, int32_t* y) {
  // The level table is built anew on each call, so for many points of one cell it is cheaper to
  // fill a descriptor once and use tmq_dal_decode_point.
  TmqDalLevelStep table[8];
  tmq_dal_build_level_table(table);
  // A level outside 0 to 7 is decoded with the steps of level 0.
  if (level < 0 || level > 7) level = 0;
  TmqDalCell c{};
  c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
  c.x_step = table[level].x_step;
  c.y_step = table[level].y_step;
  c.shift = static_cast<int16_t>(table[level].shift);
  tmq_dal_decode_point(&c, u, v, x, y);
}
