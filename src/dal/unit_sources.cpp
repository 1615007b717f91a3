// The layer-43 table and the 3-D model table as sources of the unit cache.
#include "dal/unit_sources.h"

#include <zlib.h>

#include <cstring>

#include "dal/block_cache.h"
#include "dal/byte_io.h"
#include "dal/data_files.h"
#include "dal/engine.h"
#include "dal/memory_pool.h"
#include "dal/table_store.h"
#include "formats/scramble.h"

namespace {

constexpr int32_t kTableInputId = 20084;
constexpr int kCityModelFlag = 5;  // availability flag of "NAVI3DC.QVD"

// Reads the current row's stored unit (column `data_column`) into a new block:
// copied when it is as long as the unpacked size, else descrambled and inflated.
int read_row_unit(TmqDalWork* w, TmqCdtTable* t, int data_column, int32_t unpacked, int scramble, int32_t cell,
                  int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  // An unpacked size below 1 means the caller knows none, and the unit is then taken as stored
  // plain. The layer-43 loader relies on this by passing 0.
  int32_t stored = tmq_cdt_get_column_size(t, data_column);
  if (stored < 1) return kTmqDalNoData;
  if (unpacked < 1) unpacked = stored;
  int status = 0;
  auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, stored, 1, kTableInputId, &status));
  if (in == nullptr) return kTmqDalNoMemory;
  int rc = 0;
  TmqDalBlock* b = nullptr;
  // The cache block is requested only after the row has been read in full, so a damaged row never
  // takes one.
  if (tmq_cdt_get_column(t, data_column, in, stored) != stored) {
    rc = kTmqDalBadData;
  } else if ((b = tmq_dal_alloc_block(&w->cache, cell, layer, stored == unpacked ? stored : unpacked)) == nullptr) {
    rc = kTmqDalNoMemory;
  } else if (stored == unpacked) {
    std::memcpy(b->data, in, static_cast<size_t>(stored));
    b->length = stored;
  } else {
    if (scramble > 0) tmq_fmt_descramble_unit(in, static_cast<size_t>(stored), scramble);
    uLongf room = static_cast<uLongf>(unpacked);
    if (uncompress(b->data, &room, in, static_cast<uLong>(stored)) != Z_OK) {
      // The block already carries this cell and layer, so a failed inflate gives it back and
      // clears both to -1. Otherwise half-written data would keep the identity of a real unit.
      tmq_dal_fragment_block(&w->cache, b);
      b->cell_id = -1, b->layer = -1;
      rc = kTmqDalInflateFailed;
    } else {
      // uncompress has replaced room with the bytes really written, which may be fewer than the
      // declared size.
      b->length = static_cast<int32_t>(room);
    }
  }
  // Every path after the allocation meets here, so the input buffer is released on success and on
  // failure alike.
  tmq_pool_free(w->cache.pool, in, kTableInputId);
  if (rc != 0) return rc;
  b->flags = 0;
  b->origin = 0;
  tmq_dal_commit_block(&w->cache, b, stamp);
  *out = b;
  return 0;
}


// Layer 27 without city models: every kind-3 row of the cell and the current
// variant (byte 7 of the key numbers the part) inflated one after another
// behind a 260-byte head: the value kept from layer 25, then {part id, size}
// of each part, at most 32.
int gather_model_parts(TmqDalWork* w, int32_t cell, uint32_t stamp, TmqDalBlock** out) {
  TmqDalUnitTables& u = w->unit_tables;
  constexpr int kMaxParts = 32;
  constexpr int32_t kHead = 4 + 8 * kMaxParts;
  struct Part {
    uint8_t id;
    int32_t stored;
    int32_t unpacked;
  } parts[kMaxParts];
  int count = 0;
  uint8_t key[8];
  tmq_dal_model_row_key(cell, 3, u.model_variant, key);
  int64_t total = kHead;
  // A first pass collects ids and sizes, because the block must be allocated at its full size
  // before any part is inflated. The 7-byte prefix leaves the part number open. Parts of 1000 and
  // 500 bytes give a total of 260 + 1000 + 500 = 1760.
  for (const uint8_t* row = tmq_cdt_find_prefix(u.model, key, 7); row != nullptr && count < kMaxParts;
       row = tmq_cdt_next_prefix(u.model)) {
    uint8_t raw[4] = {};
    Part& p = parts[count];
    p.id = row[7];
    p.stored = tmq_cdt_get_column_size(u.model, 2);
    p.unpacked = tmq_cdt_get_column(u.model, 3, raw, 4) == 4 ? rd_i32(raw) : 0;
    // Skipping without raising count lets the next row reuse this slot, so empty parts leave no
    // gap in the list.
    if (p.stored < 1) continue;
    if (p.unpacked < 1) p.unpacked = p.stored;
    total += p.unpacked;
    ++count;
  }
  if (count == 0) return kTmqDalNoData;
  // The sum is kept in 64 bits, so 32 large sizes cannot wrap before this check against the 32-bit
  // block length.
  if (total > 0x7FFFFFFF) return kTmqDalNoMemory;
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, cell, 27, static_cast<int32_t>(total));
  if (b == nullptr) return kTmqDalNoMemory;
  std::memset(b->data, 0, kHead);
  // This is the value stored by the last layer-25 load that had one, so layer 25 of the same cell
  // has to be loaded first.
  wr_i32(b->data, u.model_value);
  int scramble = static_cast<int8_t>(w->state.header[0][322]);
  int32_t at = kHead;
  int rc = 0;
  for (int i = 0; i < count && rc == 0; ++i) {
    const Part& p = parts[i];
    // The other seven key bytes still hold the cell, kind and variant from the first pass; setting
    // the part number makes the key exact.
    key[7] = p.id;
    int status = 0;
    auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, p.stored, 1, kTableInputId, &status));
    if (in == nullptr) {
      rc = kTmqDalNoMemory;
      break;
    }
    int32_t length = p.unpacked;
    if (tmq_cdt_find_key(u.model, key) == nullptr || tmq_cdt_get_column(u.model, 2, in, p.stored) != p.stored) {
      rc = kTmqDalBadData;
    } else if (p.stored == p.unpacked) {
      std::memcpy(b->data + at, in, static_cast<size_t>(p.stored));
    } else {
      if (scramble > 0) tmq_fmt_descramble_unit(in, static_cast<size_t>(p.stored), scramble);
      uLongf room = static_cast<uLongf>(p.unpacked);
      if (uncompress(b->data + at, &room, in, static_cast<uLong>(p.stored)) != Z_OK) rc = kTmqDalInflateFailed;
      // The write position advances by the real length, so parts stay adjacent even when one
      // inflates to less than it declared. Each part is limited to its declared size, which keeps
      // the sum within the allocation.
      length = static_cast<int32_t>(room);
    }
    tmq_pool_free(w->cache.pool, in, kTableInputId);
    wr_i32(b->data + 4 + 8 * i, p.id);
    wr_i32(b->data + 8 + 8 * i, length);
    at += length;
  }
  // One unreadable part discards the whole block; a partial model is not committed.
  if (rc != 0) {
    tmq_dal_fragment_block(&w->cache, b);
    b->cell_id = -1, b->layer = -1;
    return rc;
  }
  b->length = at;
  b->flags = 0;
  b->origin = 0;
  tmq_dal_commit_block(&w->cache, b, stamp);
  *out = b;
  return 0;
}

}  // namespace

void tmq_dal_model_row_key(int32_t cell, int kind, const uint8_t variant[2], uint8_t key[8]) {
  wr_i32(key, cell);
  key[4] = static_cast<uint8_t>(kind);
  key[5] = variant[0];
  key[6] = variant[1];
  key[7] = 0;
}

// Kind 3 serves two layers: 27 without city models and 31 with them. The availability flag must
// therefore match the installed table, or a row of the wrong layer is fetched. 0 marks a layer
// that has no model rows.
int tmq_dal_model_kind(int32_t layer, bool city_models) {
  switch (layer) {
    case 25: return 1;
    case 26: return 2;
    case 27: return city_models ? 5 : 3;
    case 31: return city_models ? 3 : 4;
    default: return 0;
  }
}

int tmq_dal_load_layer43_unit(TmqDalWork* w, int32_t cell, uint32_t stamp, TmqDalBlock** out) {
  TmqCdtTable* t = w->unit_tables.layer43;
  if (t == nullptr) return kTmqDalNoData;
  uint8_t key[8];
  wr_i32(key, cell);
  // 43 << 24 is 0x2B000000, which puts the layer number in the last key byte and zeros in the
  // three before it.
  wr_i32(key + 4, static_cast<int32_t>(43u << 24));
  if (tmq_cdt_find_key(t, key) == nullptr) return kTmqDalRefused;
  int rc = read_row_unit(w, t, 1, 0, -1, cell, 43, stamp, out);
  // An empty row is a row that cannot be used.
  return rc == kTmqDalNoData ? kTmqDalBadData : rc;
}

int tmq_dal_load_model_unit(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  TmqDalUnitTables& u = w->unit_tables;
  if (!u.model_switch || u.model == nullptr) return kTmqDalNoData;
  // Only a data set with update tables or the 3-D file object carries models.
  if (w->state.update_count <= 0 && w->slot_by_kind[9][0] < 0) return kTmqDalNoData;
  bool city = w->availability[kCityModelFlag] != 0;
  int kind = tmq_dal_model_kind(layer, city);
  if (kind == 0) return kTmqDalNoData;
  // Only this case is spread over several rows; with city models layer 27 is a single kind-5 row
  // and takes the path below.
  if (layer == 27 && !city) return gather_model_parts(w, cell, stamp, out);
  uint8_t key[8];
  tmq_dal_model_row_key(cell, kind, u.model_variant, key);
  if (tmq_cdt_find_key(u.model, key) == nullptr) {
    // Layer 31 is also stored for every variant at once (variant bytes 0).
    const uint8_t none[2] = {0, 0};
    // With a variant of 0, 0 the shared key equals the one just tried, so a second search could
    // find nothing new.
    if (layer != 31 || (u.model_variant[0] == 0 && u.model_variant[1] == 0)) return kTmqDalNoData;
    tmq_dal_model_row_key(cell, kind, none, key);
    if (tmq_cdt_find_key(u.model, key) == nullptr) return kTmqDalNoData;
  }
  uint8_t raw[4] = {};
  if (tmq_cdt_get_column(u.model, 3, raw, 4) != 4) return kTmqDalBadData;
  int32_t unpacked = rd_i32(raw);
  // The value is kept for the head of a later gathered layer-27 block. If the column is not 4
  // bytes long, the previous value stays.
  if (layer == 25) {
    uint8_t v[4] = {};
    if (tmq_cdt_get_column(u.model, 1, v, 4) == 4) u.model_value = rd_i32(v);
  }
  int scramble = static_cast<int8_t>(w->state.header[0][322]);
  return read_row_unit(w, u.model, 2, unpacked, scramble, cell, layer, stamp, out);
}
