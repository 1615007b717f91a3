// The layer-43 table and the 3-D model table as sources of the unit cache.
#include "dal/data_path/unit_sources.h"

#include <cstring>

#include "dal/data_path/block_cache.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/memory_pool.h"
#include "dal/base/unit_unpack.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"
#include "formats/model_parts.h"

namespace {

constexpr int32_t kTableInputId = 20084;
constexpr int kCityModelFlag = 5;  // availability flag of "NAVI3DC.QVD"
// Head of a gathered layer-27 block: a word, then {part number, size} pairs.
constexpr int kHeadPairs = 4;
constexpr int kHeadPairSize = 8;
constexpr int kPairTag = 0;
constexpr int kPairSize = 4;
static_assert(kHeadPairs + kHeadPairSize * fmt_model_parts::kMaxParts == fmt_model_parts::kHeadBytes);

}  // namespace

int tmq_dal_read_row_unit(TmqDalWork* w, TmqCdtTable* t, const TmqDalRowUnit& u, uint32_t stamp, TmqDalBlock** out) {
  int32_t stored = tmq_cdt_get_column_size(t, u.data_column);
  if (stored < 1) return kTmqDalNoData;
  const int32_t unpacked = u.unpacked < 1 ? stored : u.unpacked;
  int status = 0;
  auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, stored, 1, u.pool_tag, &status));
  if (in == nullptr) return kTmqDalNoMemory;
  int rc = 0;
  TmqDalBlock* b = nullptr;
  if (tmq_cdt_get_column(t, u.data_column, in, stored) != stored) {
    rc = kTmqDalBadData;
  } else if ((b = tmq_dal_alloc_block(&w->cache, u.cell, u.layer, unpacked)) == nullptr) {
    rc = kTmqDalNoMemory;
  } else if (stored == unpacked) {
    std::memcpy(b->data, in, static_cast<size_t>(stored));
    b->length = stored;
  } else {
    int32_t length = 0;
    rc = tmq_dal_unpack_unit(TmqDalPackedUnit{in, stored, u.scramble, unpacked}, b->data, unpacked, &length);
    if (rc != 0) {
      tmq_dal_fragment_block(&w->cache, b);
      b->cell_id = -1, b->layer = -1;
    } else {
      b->length = length;
    }
  }
  tmq_pool_free(w->cache.pool, in, u.pool_tag);
  if (rc != 0) return rc;
  b->flags = 0;
  if (u.origin >= 0) b->origin = static_cast<uint8_t>(u.origin);
  tmq_dal_commit_block(&w->cache, b, stamp);
  *out = b;
  return 0;
}

namespace {


// A part of a gathered layer-27 block: the key of its row, its sizes and the
// number the block's head gives it.
struct Part {
  uint8_t key[8];
  int32_t stored;
  int32_t unpacked;
  int32_t tag;
};

// Reads the row's stored and unpacked sizes (the row is current).
void row_sizes(TmqCdtTable* t, Part* p) {
  uint8_t raw[4] = {};
  p->stored = tmq_cdt_get_column_size(t, 2);
  p->unpacked = tmq_cdt_get_column(t, 3, raw, 4) == 4 ? rd_i32(raw) : 0;
  if (p->unpacked < 1) p->unpacked = p->stored;
}

// Builds the layer-27 block of a cell from its parts, inflated one after another
// behind the 260-byte head {head word, then {tag, size} per part}.
int build_parts_block(TmqDalWork* w, int32_t cell, uint32_t stamp, const Part* parts, int count, int32_t head_word,
                      TmqDalBlock** out) {
  TmqDalUnitTables& u = w->unit_tables;
  int64_t total = fmt_model_parts::kHeadBytes;
  for (int i = 0; i < count; ++i) total += parts[i].unpacked;
  if (total > 0x7FFFFFFF) return kTmqDalNoMemory;
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, cell, 27, static_cast<int32_t>(total));
  if (b == nullptr) return kTmqDalNoMemory;
  std::memset(b->data, 0, fmt_model_parts::kHeadBytes);
  wr_i32(b->data, head_word);
  int scramble = package_header::scramble_type(w->state.header[0]);
  int32_t at = fmt_model_parts::kHeadBytes;
  int rc = 0;
  for (int i = 0; i < count && rc == 0; ++i) {
    const Part& p = parts[i];
    int status = 0;
    auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->cache.pool, p.stored, 1, kTableInputId, &status));
    if (in == nullptr) {
      rc = kTmqDalNoMemory;
      break;
    }
    int32_t length = p.unpacked;
    if (tmq_cdt_find_key(u.model, p.key) == nullptr || tmq_cdt_get_column(u.model, 2, in, p.stored) != p.stored) {
      rc = kTmqDalBadData;
    } else if (p.stored == p.unpacked) {
      std::memcpy(b->data + at, in, static_cast<size_t>(p.stored));
    } else {
      rc = tmq_dal_unpack_unit(TmqDalPackedUnit{in, p.stored, scramble, p.unpacked}, b->data + at, p.unpacked,
                               &length);
    }
    tmq_pool_free(w->cache.pool, in, kTableInputId);
    uint8_t* pair = b->data + kHeadPairs + kHeadPairSize * i;
    wr_i32(pair + kPairTag, p.tag);
    wr_i32(pair + kPairSize, length);
    at += length;
  }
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

// Finds the row of (id, kind, part) with the current variant, else with the
// variant bytes cleared; the key found is left in key.
const uint8_t* find_with_shared(TmqDalUnitTables& u, int32_t id, int kind, int part, uint8_t key[8]) {
  fmt_model_parts::row_key(id, kind, u.model_variant, part, key);
  if (const uint8_t* row = tmq_cdt_find_key(u.model, key)) return row;
  if (u.model_variant[0] == 0 && u.model_variant[1] == 0) return nullptr;
  const uint8_t none[2] = {0, 0};
  fmt_model_parts::row_key(id, kind, none, part, key);
  return tmq_cdt_find_key(u.model, key);
}

// Layer 27 from the parts the cell's kind-4 row lists.
int gather_listed_parts(TmqDalWork* w, int32_t cell, uint32_t stamp, TmqDalBlock** out) {
  TmqDalUnitTables& u = w->unit_tables;
  uint8_t key[8];
  if (find_with_shared(u, cell, fmt_model_parts::kListRowKind, 0, key) == nullptr) return kTmqDalNoData;
  int32_t size = tmq_cdt_get_column_size(u.model, 2);
  if (size > fmt_model_parts::kMaxListBytes) return kTmqDalNoMemory;
  uint8_t list[fmt_model_parts::kMaxListBytes];
  if (size < 1 || tmq_cdt_get_column(u.model, 2, list, size) != size) return kTmqDalBadData;
  int32_t ids[fmt_model_parts::kMaxParts];
  int n = fmt_model_parts::read_part_list(list, size, ids);
  if (n == 0) return kTmqDalNoData;
  if (n < 0) return kTmqDalBadData;
  Part parts[fmt_model_parts::kMaxParts];
  for (int i = 0; i < n; ++i) {
    Part& p = parts[i];
    if (find_with_shared(u, ids[i], fmt_model_parts::kPartRowKind, 0, p.key) == nullptr) return kTmqDalBadData;
    row_sizes(u.model, &p);
    if (p.stored < 1) return kTmqDalBadData;
    p.tag = i + 1;
  }
  return build_parts_block(w, cell, stamp, parts, n, n, out);
}

// Layer 27 without city models: every kind-3 row of the cell and the current
// variant (byte 7 of the key numbers the part), at most 32, behind a head
// starting with the value kept from layer 25; without such rows, the parts the
// cell's kind-4 row lists.
int gather_model_parts(TmqDalWork* w, int32_t cell, uint32_t stamp, TmqDalBlock** out) {
  TmqDalUnitTables& u = w->unit_tables;
  Part parts[fmt_model_parts::kMaxParts];
  int count = 0;
  uint8_t key[8];
  fmt_model_parts::row_key(cell, fmt_model_parts::kPartRowKind, u.model_variant, 0, key);
  for (const uint8_t* row = tmq_cdt_find_prefix(u.model, key, 7);
       row != nullptr && count < fmt_model_parts::kMaxParts; row = tmq_cdt_next_prefix(u.model)) {
    Part& p = parts[count];
    std::memcpy(p.key, row, 8);
    row_sizes(u.model, &p);
    if (p.stored < 1) continue;
    p.tag = row[7];
    ++count;
  }
  if (count == 0) return gather_listed_parts(w, cell, stamp, out);
  return build_parts_block(w, cell, stamp, parts, count, u.model_value, out);
}

}  // namespace

void tmq_dal_model_row_key(int32_t cell, int kind, const uint8_t variant[2], uint8_t key[8]) {
  fmt_model_parts::row_key(cell, kind, variant, 0, key);
}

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
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, cell, static_cast<int32_t>(43u << 24));
  if (tmq_cdt_find_key(t, key) == nullptr) return kTmqDalRefused;
  int rc = tmq_dal_read_row_unit(w, t, {1, 0, -1, cell, 43, kTableInputId, 0}, stamp, out);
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
  if (layer == 27 && !city) return gather_model_parts(w, cell, stamp, out);
  uint8_t key[8];
  // Layer 31 is also stored for every variant at once (variant bytes 0).
  const uint8_t* row = nullptr;
  if (layer == 31) {
    row = find_with_shared(u, cell, kind, 0, key);
  } else {
    fmt_model_parts::row_key(cell, kind, u.model_variant, 0, key);
    row = tmq_cdt_find_key(u.model, key);
  }
  if (row == nullptr) return kTmqDalNoData;
  uint8_t raw[4] = {};
  if (tmq_cdt_get_column(u.model, 3, raw, 4) != 4) return kTmqDalBadData;
  int32_t unpacked = rd_i32(raw);
  if (layer == 25) {
    uint8_t v[4] = {};
    if (tmq_cdt_get_column(u.model, 1, v, 4) == 4) u.model_value = rd_i32(v);
  }
  int scramble = package_header::scramble_type(w->state.header[0]);
  return tmq_dal_read_row_unit(w, u.model, {2, unpacked, scramble, cell, layer, kTableInputId, 0}, stamp, out);
}
