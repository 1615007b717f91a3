// Cell geometry, the listing of cells in a rectangle, the record-group
// iterator of a fetched cell and the record lookups of layers 47 and 43.
#include <cstdlib>
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/cell_block_layout.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/base/records.h"

namespace {

constexpr int32_t kEdgeMargin = 3;

bool is_cached(TmqDalWork* w, int32_t id) {
  for (int i = 0; i < w->cache.order_count; ++i) {
    const TmqDalBlock& b = w->cache.entries[w->cache.order[i]];
    if (b.cell_id == id && !b.is_fragment) return true;
  }
  return false;
}

int group_entry_size(const uint8_t* block) {
  switch (cell_block::layer(block)) {
    case 22: case 23: case 24: case 25: case 41: case 43: return group_entry::kLongSize;
    default: return group_entry::kShortSize;
  }
}

int32_t record_size(TmqDalWork* w, const TmqDalCell* c) {
  if (w != nullptr)
    for (auto fn : w->record_size)
      if (fn != nullptr) {
        int32_t n = fn(c->kind, c->group.type, c->group.record);
        if (n > 0) return n;
      }
  if (c->kind == 32 || (c->data != nullptr && cell_block::layer(c->data) == 43)) return plus_record::kSize;
  if (c->data != nullptr && (cell_block::layer(c->data) == 47 || cell_block::layer(c->data) == 48))
    return chain_record::kSize;
  return 0;
}

// Adds the cells the data lists for the grid cell of (x, y) at the level, each
// once: for the detailed kinds below level 2 the ones its level index names
// (the fine cell, or the level-2 cell that holds the detail of its area), else
// the grid cell itself. The data engine's lock is held.
void add_cells_at(TmqDalWork* w, int kind, int level, int32_t x, int32_t y, int32_t* ids, int capacity, int* listed) {
  TmqDalState* s = &w->state;
  int32_t cell = -1;
  tmq_dal_get_cell_id(s, level, x, y, &cell);
  const bool via_index = level < 2 && (kind == 0 || kind == 1 || kind == 2 || kind == 7 || kind == 8 || kind == 9);
  if (!via_index) {
    tmq_dal_add_unique_cell(cell, ids, capacity, listed);
    return;
  }
  int32_t level2 = -1, fine = cell;
  tmq_dal_get_cell_id(s, 2, x, y, &level2);
  if (kind == 2) tmq_dal_get_cell_id(s, 1, x, y, &fine);
  if (kind == 0 && w->availability[4] && !w->file_settings[2]) kind = 7;
  tmq_dal_add_listed_cells(s, fine, level2, ids, capacity, listed, kind);
}

}  // namespace

int tmq_dal_scale_to_level(int32_t scale, int* level) {
  TmqDalWork* w = tmq_dal_current();
  bool variant = w == nullptr || w->scale_variant != 0;
  const int32_t limits[6] = {10000, 50000, 200000, 1000000, variant ? 4000000 : 5000000, variant ? 15000000 : 20000000};
  int result = 7;
  for (int i = 0; i < 6; ++i)
    if (scale <= limits[i]) {
      result = i + 1;
      break;
    }
  if (level) *level = result;
  return result;
}

// The cell numbering follows the data set's header, so the set is opened
// first: before it, ids would come in the other numbering.
int32_t tmq_dal_cell_id_at(int level, int32_t x, int32_t y, int32_t* id) {
  TmqDalWork* w = tmq_dal_current();
  tmq_dal_open_data_set(w);
  return tmq_dal_get_cell_id(w ? &w->state : nullptr, level, x, y, id);
}

int tmq_dal_cell_rect(int32_t id, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  TmqDalWork* w = tmq_dal_current();
  tmq_dal_open_data_set(w);
  return tmq_dal_get_cell_rect(w ? &w->state : nullptr, id, x0, y0, x1, y1);
}

int32_t tmq_dal_get_cell_neighbours(int level, int32_t x, int32_t y, int32_t* cell, int32_t* n1, int32_t* n2,
                                    int32_t* n3) {
  int32_t id = tmq_dal_cell_id_at(level, x, y, nullptr);
  if (cell) *cell = id;
  if (n1) *n1 = -1;
  if (n2) *n2 = -1;
  if (n3) *n3 = -1;
  int32_t x0, y0, x1, y1;
  if (tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) < 0) return id;
  int64_t dx = std::llabs(static_cast<int64_t>(x) - x0), dy = std::llabs(static_cast<int64_t>(y) - y0);
  if (dx < kEdgeMargin && dy < kEdgeMargin) {
    if (n1) *n1 = tmq_dal_cell_id_at(level, x0 + 3, y0 - 3, nullptr);
    if (n2) *n2 = tmq_dal_cell_id_at(level, x0 - 3, y0 - 3, nullptr);
    if (n3) *n3 = tmq_dal_cell_id_at(level, x0 - 3, y0 + 3, nullptr);
  } else if (dx < kEdgeMargin) {
    if (n1) *n1 = tmq_dal_cell_id_at(level, x0 - 3, y, nullptr);
  } else if (dy < kEdgeMargin) {
    if (n1) *n1 = tmq_dal_cell_id_at(level, x, y0 - 3, nullptr);
  }
  return id;
}

int tmq_dal_list_cells(int kind, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* count, int32_t* ids,
                       int keep_order) {
  TmqDalWork* w = tmq_dal_current();
  int capacity = 0x7FFFFFFF;
  if (ids != nullptr) {
    if (count == nullptr || *count < 1) return -1;
    capacity = *count;
    std::memset(ids, 0, sizeof(int32_t) * static_cast<size_t>(capacity));
    *count = 0;
  }
  if (level < 0 || level > 7) return -1;
  if (kind == 2 && level == 2) level = 1;
  if (x1 < x0 || y1 < y0) return -1;
  if (w == nullptr) return -1;
  tmq_dal_open_data_set(w);
  if (tmq_dal_lock(&w->state) != 0) return -1;
  TmqDalState* s = &w->state;
  int listed = 0, walked = 0;
  auto offer = [&](int32_t x, int32_t y) {
    ++walked;
    if (ids != nullptr) add_cells_at(w, kind, level, x, y, ids, capacity, &listed);
  };
  if (x0 == x1 && y0 == y1) {
    offer(x0, y0);
    if (ids != nullptr && listed > 1) listed = 1;
    if (count) *count = ids != nullptr ? listed : 1;
    tmq_dal_unlock(s);
    return 1;
  }
  int32_t cw, ch;
  tmq_dal_get_level_cell_size(level, &cw, &ch);
  int32_t start_x = x0 < kTmqWorldMinX ? kTmqWorldMinX : x0;
  int32_t start_y = y0 < kTmqWorldMinY ? kTmqWorldMinY : y0;
  int64_t gx = kTmqWorldMinX + (static_cast<int64_t>(start_x) - kTmqWorldMinX) / cw * cw;
  int64_t gy = kTmqWorldMinY + (static_cast<int64_t>(start_y) - kTmqWorldMinY) / ch * ch;
  bool full = false;
  for (int64_t x = gx; !full && x <= static_cast<int64_t>(x1) - kEdgeMargin && x < kTmqWorldMaxX; x += cw) {
    for (int64_t y = gy; y <= static_cast<int64_t>(y1) - kEdgeMargin && y < kTmqWorldMaxY; y += ch) {
      offer(static_cast<int32_t>(x), static_cast<int32_t>(y));
      if (ids != nullptr && listed >= capacity) {
        full = true;
        break;
      }
    }
  }
  if (ids != nullptr && !keep_order && listed > 1)
    tmq_dal_order_cells_cached_first([&](int32_t id) { return is_cached(w, id); }, ids, listed);
  tmq_dal_unlock(s);
  if (ids == nullptr) return walked;
  *count = listed;
  return listed;
}

int tmq_dal_add_cells_at(int kind, int level, int32_t x, int32_t y, int32_t* ids, int capacity, int* count) {
  if (ids == nullptr || count == nullptr || *count < 0 || capacity < 1 || level < 0 || level > 7) return -1;
  TmqDalWork* w = tmq_dal_current();
  const int before = *count;
  if (w == nullptr) {
    tmq_dal_add_unique_cell(tmq_dal_point_to_cell(level, x, y), ids, capacity, count);
    return *count - before;
  }
  tmq_dal_open_data_set(w);
  if (tmq_dal_lock(&w->state) != 0) return -1;
  add_cells_at(w, kind, level, x, y, ids, capacity, count);
  tmq_dal_unlock(&w->state);
  return *count - before;
}

int tmq_dal_list_cells_in_rect(int kind, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* count,
                               int32_t* ids) {
  return tmq_dal_list_cells(kind, level, x0, y0, x1, y1, count, ids, 0);
}

int tmq_dal_cell_has_data(int32_t id, int* flag) {
  TmqDalWork* w = tmq_dal_current();
  if (flag) *flag = 0;
  if (w == nullptr || flag == nullptr) return kTmqDalBadArgument;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, id, &x0, &y0, &x1, &y1);
  if (w->state.cell_provider != nullptr) {
    if (level > 2 || level < 0) return 0;
    int32_t probe = id;
    if (level == 1) tmq_dal_get_cell_id(&w->state, 2, x0, y0, &probe);
    int32_t px0, py0, px1, py1;
    tmq_dal_get_cell_rect(&w->state, probe, &px0, &py0, &px1, &py1);
    bool hit = false;
    int64_t pw = static_cast<int64_t>(px1) - px0, ph = static_cast<int64_t>(py1) - py0;
    for (int c = 0; c < 4 && !hit; ++c)
      for (int r = 0; r < 4 && !hit; ++r) {
        int32_t fine = -1;
        tmq_dal_get_cell_id(&w->state, 1, static_cast<int32_t>(px0 + pw * c / 4), static_cast<int32_t>(py0 + ph * r / 4),
                            &fine);
        const uint8_t* block = nullptr;
        int32_t size = 0;
        w->state.cell_provider(fine, 2, &block, &size);
        hit = block != nullptr && size > 0;
      }
    *flag = level == 1 ? (hit ? 1 : 0) : (hit ? 0 : 1);
    return 0;
  }
  if (level != 1 && level != 2) return kTmqDalBadArgument;
  tmq_dal_open_data_set(w);
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int answer = 0;
  rc = tmq_dal_cell_holds_detail(&w->state, id, 0, &answer);
  tmq_dal_unlock(&w->state);
  *flag = answer;
  return rc;
}

int tmq_dal_get_group_count(const uint8_t* block, int* count) {
  int n = block != nullptr ? cell_block::group_count(block) : 0;
  if (count) *count = n;
  return n;
}

int tmq_dal_select_group(int index, TmqDalCell* c) {
  if (c == nullptr) return kTmqDalBadArgument;
  c->group.index = -1;
  c->group.record = nullptr;
  if (c->data == nullptr || c->size < cell_block::kHeaderSize) return kTmqDalNoData;
  c->group = TmqDalGroupIterator{-1, -1, 0, -1, -1, -1, 0, 0, -1, nullptr};
  int groups = cell_block::group_count(c->data);
  if (index < 0 || index >= groups) return kTmqDalBadArgument;
  int es = group_entry_size(c->data);
  int64_t at = static_cast<int64_t>(cell_block::group_table(c->data)) + static_cast<int64_t>(index) * es;
  if (at < 0 || at + es > c->size) return kTmqDalBadArgument;
  uint8_t* e = const_cast<uint8_t*>(c->data) + at;
  namespace ge = group_entry;
  c->group.word = rd_i32(e + ge::kWord);
  c->group.type = rd_i16(e + ge::kType);
  c->group.count = rd_i32(e + ge::kCount);
  c->group.value = rd_i32(e + ge::kValue);
  c->group.first = rd_i32(e + ge::kFirst);
  if (es == ge::kShortSize) {
    c->group.attrs16 = rd_u16(e + ge::kAttrs16);
    c->group.attrs32 = tmq_dal_flags16_to_32(static_cast<int16_t>(c->group.attrs16));
    c->group.extra = 0;
  } else {
    c->group.attrs32 = rd_i32(e + ge::kAttrs32);
    c->group.attrs16 = static_cast<uint16_t>(tmq_dal_flags32_to_16(c->group.attrs32));
    c->group.extra = rd_i32(e + ge::kExtra);
  }
  if (cell_block::layer(c->data) == 2 && c->group.type == 4) {
    c->group.type = 5;
    wr_i16(e + ge::kType, 5);  // the cached block is corrected once
  }
  return 0;
}

const uint8_t* tmq_dal_next_record(TmqDalCell* c) {
  if (c == nullptr || c->data == nullptr) return nullptr;
  TmqDalGroupIterator& g = c->group;
  if (g.count <= 0 || g.first <= 0) return nullptr;
  TmqDalWork* w = tmq_dal_current();
  // A record is handed out only when it lies whole in the block, as far as its
  // size is known.
  auto fits = [&](int64_t offset) {
    if (offset <= 0 || offset >= c->size) return false;
    const uint8_t* current = g.record;
    g.record = c->data + offset;
    int32_t n = record_size(w, c);
    g.record = current;
    return n <= 0 || offset + n <= c->size;
  };
  if (g.index < 0) {
    if (!fits(g.first)) {
      g.index = g.count;
      return nullptr;
    }
    g.index = 0;
    g.record = c->data + g.first;
    return g.record;
  }
  if (g.index >= g.count - 1 || g.record == nullptr) {
    g.index = g.count;
    g.record = nullptr;
    return nullptr;
  }
  int32_t step = record_size(w, c);
  if (step <= 0) {
    g.index = g.count;
    g.record = nullptr;
    return nullptr;
  }
  int64_t next = (g.record - c->data) + static_cast<int64_t>(step);
  if (!fits(next)) {
    g.index = g.count;
    g.record = nullptr;
    return nullptr;
  }
  ++g.index;
  g.record = c->data + next;
  return g.record;
}

int tmq_dal_get_chain_record(int32_t cell_id, int entry, int position, uint8_t record[28]) {
  if (record == nullptr) return kTmqDalBadArgument;
  std::memset(record, 0, chain_record::kSize);
  TmqDalCell c;
  int rc = tmq_dal_get_cell(cell_id, 47, &c);
  if (rc != 0) return rc;
  rc = [&]() -> int {
    if (entry < 1 || entry > c.item_count) return kTmqDalBadArgument;
    if (tmq_dal_select_group(0, &c) != 0) return kTmqDalBadArgument;
    const uint8_t* first = tmq_dal_next_record(&c);
    if (first == nullptr) return kTmqDalNotFound;
    int32_t n = c.group.count;
    auto record_at = [&](int32_t number) -> const uint8_t* {  // from 1
      int64_t off = (first - c.data) + static_cast<int64_t>(number - 1) * chain_record::kSize;
      return (number >= 1 && number <= n && off + chain_record::kSize <= c.size) ? c.data + off : nullptr;
    };
    // The table of record numbers by entry lies behind the n records.
    int64_t word = (first - c.data) + static_cast<int64_t>(n) * chain_record::kSize + static_cast<int64_t>(entry) * 4;
    if (word + 4 > c.size) return kTmqDalInvalidRecord;
    int32_t number = rd_i32(c.data + word);
    if (number > n) return kTmqDalInvalidRecord;
    if (number < 1) return kTmqDalNotFound;
    const uint8_t* r = record_at(number);
    if (r == nullptr) return kTmqDalInvalidRecord;
    if (chain_record::entry(r) != entry) {
      r = nullptr;
      for (int32_t k = 1; k <= n && r == nullptr; ++k) {
        const uint8_t* q = record_at(k);
        if (q != nullptr && chain_record::entry(q) == entry) r = q;
      }
      if (r == nullptr) return kTmqDalNotFound;
    }
    std::memcpy(record, r, chain_record::kSize);
    if (position < 0 || position >= chain_record::chain_length(r)) return kTmqDalBadArgument;
    for (int k = 0; k < position; ++k) {
      int32_t next = chain_record::next(r);
      if (next <= 0) return kTmqDalBadArgument;
      r = record_at(next);
      if (r == nullptr) return kTmqDalInvalidRecord;
    }
    std::memcpy(record, r, chain_record::kSize);
    return 0;
  }();
  tmq_dal_release_cell(&c);
  return rc;
}

namespace {
// A part of a layer-43 cell's current record: the data at the offset the record
// keeps at offset_field, when the count at count_field is positive and the
// offset lies in the cell.
const uint8_t* plus_block_part(const TmqDalCell* c, int offset_field, int count_field) {
  if (c == nullptr || c->data == nullptr || c->size < cell_block::kHeaderSize || cell_block::layer(c->data) != 43)
    return nullptr;
  const uint8_t* r = c->group.record;
  if (r == nullptr || r + plus_record::kSize > c->data + c->size) return nullptr;
  int32_t off = rd_i32(r + offset_field);
  if (off == -1 || rd_i16(r + count_field) <= 0 || off < 0 || off >= c->size) return nullptr;
  return c->data + off;
}
}  // namespace

const uint8_t* tmq_dal_get_plus_block_part1(const TmqDalCell* c) {
  return plus_block_part(c, plus_record::kFirstOffset, plus_record::kFirstCount);
}

const uint8_t* tmq_dal_get_plus_block_part2(const TmqDalCell* c) {
  return plus_block_part(c, plus_record::kSecondOffset, plus_record::kSecondCount);
}
