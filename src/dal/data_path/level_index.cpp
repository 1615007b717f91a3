/*
 * Finds where a map cell's data lies in a file, and decides whether a fine cell or the level-2
 * cell around it holds the data of a layer. The record keeps the tables last read, so the order of
 * calls matters: the header is read first, a load makes the cell's grid entry current, the cell's
 * column and row are measured from that entry's origin, and a lookup adds up sizes to get the
 * offset. The questions about layers draw on the list of recent answers, the update tables, the
 * index files and the cell units.
 */
#include "dal/data_path/level_index.h"

#include <cstring>
#include <utility>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_index_layout.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"

namespace {

constexpr int kEntrySize = grid_entry::kSize;

// A null state or an unread first header selects the shifted numbering. Ids and rectangles must
// both be worked out through this one choice, or an id would turn into the rectangle of another
// cell.
bool uses_base_numbering(const TmqDalState* s) {
  if (s == nullptr || !s->headers_loaded[0]) return false;
  return s->header[0][package_header::kGridVariant] != 0;
}

// The slot count is taken as a signed byte, so a stored 200 becomes -56 and fails the 1 to 3 test
// of the lookups.
TmqDalGridEntry read_entry(const uint8_t* p) {
  TmqDalGridEntry e;
  e.key = grid_entry::key(p);
  e.origin_x = grid_entry::origin_x(p);
  e.origin_y = grid_entry::origin_y(p);
  e.columns = grid_entry::columns(p);
  e.rows = grid_entry::rows(p);
  e.slots = static_cast<int8_t>(grid_entry::slots(p));
  e.offset = grid_entry::table_offset(p);
  e.size = grid_entry::table_size(p);
  return e;
}

// Finds the entry with the key among count entries of a table holding bytes bytes.
bool find_entry(const uint8_t* table, int32_t bytes, int32_t count, int32_t key, TmqDalGridEntry* out) {
  if (count < 0) return false;
  if (static_cast<int64_t>(count) * kEntrySize > bytes) count = bytes / kEntrySize;  // never past what was read
  // A plain scan that needs no sorted table; with duplicate keys the first entry wins, and on a
  // miss the output is left untouched.
  for (int32_t i = 0; i < count; ++i) {
    if (grid_entry::key(table + static_cast<size_t>(i) * kEntrySize) == key) {
      *out = read_entry(table + static_cast<size_t>(i) * kEntrySize);
      return true;
    }
  }
  return false;
}

// Makes the grid entry of a key the current one, with its cell table read. The
// key, the entry and the cell table always change together: an entry without a
// cell table (a stretch of the grid without data) is current with no bytes, so
// that a later lookup of the entry current before it reads that one again
// instead of measuring its cells from this one's origin.
int make_current(TmqDalLevelIndex* r, TmqFile* file, TmqDalGridEntry e, int32_t key) {
  // An oversized cell table is not read: with size -1 the entry becomes current without bytes, and
  // the load answers "no data" instead of an error.
  if (e.size > kTmqCellTableMax) e.size = -1;
  r->entry = e;
  r->has_entry = 1;
  r->loaded_key = key;
  r->cell_table_bytes = 0;
  if (e.offset > 0 && e.size > 0) {
    if (!tmq_dal_read_at(r->cell_table, file, e.offset, e.size)) {
      // A failed read may have overwritten part of the old cell table, so neither the old nor the
      // new entry may stay current; the next load then reads again.
      r->has_entry = 0;
      r->loaded_key = -1;
      return kTmqDalBadData;
    }
    r->cell_table_bytes = e.size;
  }
  return 0;
}

}  // namespace

int32_t tmq_dal_get_cell_id(const TmqDalState* s, int level, int32_t x, int32_t y, int32_t* out) {
  int32_t id = uses_base_numbering(s) ? tmq_dal_point_to_cell(level, x, y) : tmq_dal_point_to_cell_shifted(level, x, y);
  if (out) *out = id;
  return id;
}

// Returns the cell's level; callers here take a negative one as an id that names no cell.
int tmq_dal_get_cell_rect(const TmqDalState* s, int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx,
                          int32_t* maxy) {
  return uses_base_numbering(s) ? tmq_dal_cell_to_rect(id, minx, miny, maxx, maxy)
                                : tmq_dal_cell_to_rect_shifted(id, minx, miny, maxx, maxy);
}

void tmq_dal_level_index_reset(TmqDalLevelIndex* r) {
  std::memset(r, 0, sizeof *r);
  // Zero can be a real level or a real sub-table offset, so "nothing loaded" has to be marked with
  // -1 after the clearing.
  r->loaded_level = -1;
  r->loaded_key = -1;
  for (int32_t& o : r->sub_offset) o = -1;
}

bool tmq_dal_level_index_read_header(TmqDalLevelIndex* r, TmqFile* file, int64_t offset) {
  // The reset comes first because tables kept from another header would otherwise be taken as
  // already loaded for this one.
  tmq_dal_level_index_reset(r);
  if (!tmq_dal_read_at(r->header, file, offset, 256)) {
    std::memset(r->header, 0, 256);
    return false;
  }
  return true;
}

// The top bit is the flag and the other 31 bits are the size: 0x80000010 gives flag 1 and size 16.
// The shift is done unsigned so that the sign is not dragged along.
void tmq_dal_split_slot_word(int32_t slot, int32_t* flag, int32_t* size) {
  if (flag) *flag = (static_cast<uint32_t>(slot) >> 31) & 1;
  if (size) *size = static_cast<int32_t>(static_cast<uint32_t>(slot) & 0x7FFFFFFFu);
}

// Keeps up to three tables in the record and reads each again only when its own mark differs: the
// level table by level, the grid table by coarse number, the cell table by grid key. A return of 0
// means that the cell table of this cell's grid entry is in memory; whether the cell itself has
// data is left to the lookup.
int tmq_dal_load_level_index(const TmqDalState* s, int32_t cell_id, TmqFile* file, TmqDalLevelIndex* r) {
  if (r == nullptr) return kTmqDalBadArgument;
  int32_t minx, miny, maxx, maxy;
  int level = tmq_dal_get_cell_rect(s, cell_id, &minx, &miny, &maxx, &maxy);
  if (level < 0) return kTmqDalNoData;
  if (level != r->loaded_level) {
    // All marks are dropped before the search, since the grid and cell tables belong to the old
    // level. Any early return below then leaves a record that loads afresh next time.
    r->loaded_level = -1;
    r->loaded_coarse = 0;
    r->loaded_key = -1;
    r->has_entry = 0;
    int32_t count = level_header::count(r->header);
    if (count > level_header::kMaxEntries || count < 0) count = 0;
    bool found = false;
    for (int32_t i = 0; i < count && !found; ++i) {
      const uint8_t* le = level_header::entry(r->header, i);
      if (level_header::level(le) != level) continue;
      // The first entry of the level settles the search; if its offset or size is not positive, a
      // later entry of the same level is not tried.
      found = true;
      int32_t offset = level_header::table_offset(le), size = level_header::table_size(le);
      if (size > kTmqLevelTableMax) return kTmqDalNoData;  // the level is unusable
      if (offset > 0 && size > 0) {
        if (!tmq_dal_read_at(r->level_table, file, offset, size)) return kTmqDalReadFailed;
        r->level_table_bytes = size;
        r->level_entries = level_header::grid_entries(le);
        // Set only after the read succeeded, so a failed read is never mistaken for a loaded
        // level.
        r->loaded_level = level;
      }
    }
    if (!found || r->loaded_level < 0) return kTmqDalNoData;
  }
  // Levels 0 and 1 use the grid keys of level 2, so a fine cell and the level-2 cell at the same
  // corner lead to the same grid entry.
  int grid_level = level > 2 ? level : 2;
  int32_t key = tmq_dal_grid_key(grid_level, minx, miny);
  int32_t col, row;
  tmq_dal_grid_col_row(minx, miny, &col, &row);
  // Coarse squares are numbered from 1, nine to a row: column 3 of row 2 gives 2 * 9 + 3 + 1 = 22.
  // That leaves 0 free to mean that no grid table is loaded.
  int32_t coarse = row * 9 + col + 1;
  if (key != r->loaded_key) {
    if (level <= 2) {
      // Up to level 2 the level table does not hold the grid entries themselves; its entries point
      // to one grid table per coarse square, which is fetched first.
      if (coarse != r->loaded_coarse) {
        TmqDalGridEntry ce;
        int32_t coarse_count = r->level_table_bytes / kEntrySize;
        if (!find_entry(r->level_table, r->level_table_bytes, coarse_count, coarse, &ce)) return kTmqDalNoData;
        if (ce.offset <= 0 || ce.size <= 0) return kTmqDalNoData;
        // The entry current so far belongs to the grid table replaced here.
        r->loaded_key = -1;
        r->has_entry = 0;
        if (ce.size > kTmqLevelTableMax || !tmq_dal_read_at(r->grid_table, file, ce.offset, ce.size)) {
          r->loaded_coarse = 0;
          return kTmqDalBadData;
        }
        r->grid_table_bytes = ce.size;
        r->loaded_coarse = coarse;
      }
      // The number of grid entries comes from the first entry of the level table, whichever coarse
      // square is loaded. If it says 12 columns and 8 rows, 96 entries must fit in the bytes of
      // the grid table.
      TmqDalGridEntry first = read_entry(r->level_table);
      int32_t count = static_cast<int32_t>(first.columns) * first.rows;
      TmqDalGridEntry ge;
      if (count <= 0 || static_cast<int64_t>(count) * kEntrySize > r->grid_table_bytes) return kTmqDalBadData;
      if (!find_entry(r->grid_table, r->grid_table_bytes, count, key, &ge)) return kTmqDalNoData;
      int rc = make_current(r, file, ge, key);
      if (rc != 0) return rc;
    } else {
      // Above level 2 there is no coarse step: the level table holds the grid entries directly,
      // and their count comes from the level header. A count that does not fit the table is an
      // error here, not shortened.
      TmqDalGridEntry ge;
      int32_t count = r->level_entries;
      if (static_cast<int64_t>(count) * kEntrySize > r->level_table_bytes) return kTmqDalBadData;
      if (!find_entry(r->level_table, r->level_table_bytes, count, key, &ge)) return kTmqDalNoData;
      r->loaded_coarse = 0;
      int rc = make_current(r, file, ge, key);
      if (rc != 0) return rc;
    }
  } else if (level <= 2 && coarse != r->loaded_coarse) {
    // The key matches but the coarse square differs, so the entry in memory came from another grid
    // table and is refused.
    return kTmqDalBadData;
  }
  if (r->cell_table_bytes <= 0) return kTmqDalNoData;  // the cell's grid entry holds no cells
  return 0;
}

namespace {

void clear_result(TmqDalIndexResult* res) {
  std::memset(res, 0, sizeof *res);
  // An offset of 0 could pass for a place in the file, so a result that was never filled in
  // carries -1.
  res->data_offset = -1;
}

}  // namespace

// Only the row's base offset is stored; a cell's offset is that base plus the sizes of all slots
// before it. With base 1000, two slots per cell and sizes 10 and 20 in column 0, column 1 starts
// at 1030; if its first slot has size 5, its last slot starts at 1035.
int tmq_dal_lookup_level_index(const TmqDalLevelIndex* r, int column, int row, TmqDalIndexResult* res) {
  if (res == nullptr) return kTmqDalBadArgument;
  clear_result(res);
  if (r == nullptr || !r->has_entry || r->cell_table_bytes <= 0) return kTmqDalNoData;
  const TmqDalGridEntry& e = r->entry;
  if (column < 0 || row < 0 || column >= e.columns || row >= e.rows) return kTmqDalBadArgument;
  if (e.slots < 1 || e.slots > 3) return kTmqDalBadData;
  int64_t row_bytes = cell_row::row_bytes(e.columns, e.slots);
  // A row past the bytes read is refused before a pointer to it is formed.
  if (row_bytes * (row + 1) > r->cell_table_bytes) return kTmqDalBadData;
  const uint8_t* p = r->cell_table + row_bytes * row;
  res->row_word = cell_row::row_word(p);
  int32_t base = cell_row::base(p);
  uint32_t running = 0;
  for (int c = 0; c <= column; ++c) {
    // The sum is made in unsigned arithmetic, where damaged sizes wrap around instead of causing
    // signed overflow.
    if (c == column) res->data_offset = static_cast<int32_t>(static_cast<uint32_t>(base) + running);
    for (int sl = 0; sl < e.slots; ++sl) {
      const uint8_t* slot = cell_row::slot(p, c, e.slots, sl);
      int32_t word = cell_row::slot_word(slot), value = cell_row::slot_value(slot);
      int32_t flag, size;
      tmq_dal_split_slot_word(word, &flag, &size);
      if (c == column) {
        res->size[sl] = size;
        res->value[sl] = value;
        if (sl == e.slots - 1) {
          res->last_flag = flag;
          res->last_offset = static_cast<int32_t>(static_cast<uint32_t>(base) + running);
          res->last_value = value;
          // A flagged last slot takes its length from the value word. For word 0x80000010 and
          // value 500 the result says 500, while cells further right are still moved on by the 16
          // of the slot word.
          res->last_size = flag ? value : size;
          if (flag) res->value[sl] = value, res->size[sl] = value;
        }
      }
      if (size > 0) running += static_cast<uint32_t>(size);
    }
  }
  return 0;
}

// Looks up one of the 4 by 4 cells of a sub-table. Place 0 holds the sub-table in use and places 1
// to 4 earlier ones, all known by file offset; they outlast a change of grid entry and go only
// with a reset. The slot count is that of the current entry, so the entry to which the sub-table
// belongs must be loaded.
int tmq_dal_lookup_level_index_ex(TmqDalLevelIndex* r, TmqFile* file, int32_t offset, int32_t size, int column,
                                  int row, TmqDalIndexResult* res) {
  if (res == nullptr || r == nullptr) return kTmqDalBadArgument;
  clear_result(res);
  if (!r->has_entry) return kTmqDalNoData;
  if (column < 0 || column > 3 || row < 0 || row > 3) return kTmqDalBadArgument;
  int slots = r->entry.slots;
  if (slots < 1 || slots > 3) return kTmqDalBadData;
  if (r->sub_offset[0] != offset || offset < 0) {
    int found = -1;
    for (int i = 1; i < 5; ++i)
      if (r->sub_offset[i] == offset && offset >= 0) found = i;
    if (found > 0) {
      // A sub-table found in a later place trades places with the front one, so both stay held and
      // no file read is needed.
      uint8_t tmp[kTmqSubTableSize];
      std::memcpy(tmp, r->sub[found], kTmqSubTableSize);
      std::memcpy(r->sub[found], r->sub[0], kTmqSubTableSize);
      std::memcpy(r->sub[0], tmp, kTmqSubTableSize);
      std::swap(r->sub_offset[found], r->sub_offset[0]);
    } else {
      if (size <= 0 || size > kTmqSubTableSize) return kTmqDalBadData;
      // After a failed read the front place is empty and there is nothing to keep.
      if (r->sub_offset[0] >= 0) {
        int free_slot = -1;
        for (int i = 1; i < 5 && free_slot < 0; ++i)
          if (r->sub_offset[i] < 0) free_slot = i;
        if (free_slot < 0) {
          // Places fill from the first, so the first holds the oldest: drop it and
          // shift the others down.
          std::memmove(r->sub[1], r->sub[2], 3 * kTmqSubTableSize);
          std::memmove(&r->sub_offset[1], &r->sub_offset[2], 3 * sizeof(int32_t));
          free_slot = 4;
        }
        std::memcpy(r->sub[free_slot], r->sub[0], kTmqSubTableSize);
        r->sub_offset[free_slot] = r->sub_offset[0];
      }
      // A sub-table may be shorter than its place; the cleared rest reads as slots of size 0
      // rather than as remains of the table before. The offset is dropped until the read has
      // succeeded.
      std::memset(r->sub[0], 0, kTmqSubTableSize);
      r->sub_offset[0] = -1;
      if (!tmq_dal_read_at(r->sub[0], file, offset, size)) return kTmqDalBadData;
      r->sub_offset[0] = offset;
    }
  }
  const uint8_t* p = r->sub[0];
  res->row_word = cell_row::row_word(p);
  int32_t base = cell_row::base(p);
  // The running sum goes over the whole sub-table; sizes are plain signed words.
  uint32_t running = 0;
  // The sub-table has a single base for all its cells, so they count as one run: column 2 of row 1
  // is cell 6, and the sizes of cells 0 to 5 come before it.
  int target = row * 4 + column;
  for (int cell = 0; cell <= target; ++cell) {
    if (cell_row::row_bytes(cell + 1, slots) > kTmqSubTableSize) return kTmqDalBadData;
    if (cell == target) res->data_offset = static_cast<int32_t>(static_cast<uint32_t>(base) + running);
    for (int sl = 0; sl < slots; ++sl) {
      const uint8_t* slot = cell_row::slot(p, cell, slots, sl);
      int32_t sz = cell_row::slot_word(slot), value = cell_row::slot_value(slot);
      if (cell == target) {
        res->size[sl] = sz;
        res->value[sl] = value;
        if (sl == slots - 1) {
          res->last_offset = static_cast<int32_t>(static_cast<uint32_t>(base) + running);
          res->last_value = value;
          res->last_size = sz;
        }
      }
      // A negative size is handed out unchanged in the result but does not move the offset.
      if (sz > 0) running += static_cast<uint32_t>(sz);
    }
  }
  return 0;
}

// Needs the record loaded for this cell. With origin 1000 and cells 200 wide, a left edge of 1600
// gives column 3. The position is not checked against the entry's columns and rows; the lookup
// does that.
bool tmq_dal_level_index_cell_position(const TmqDalLevelIndex* r, const TmqDalState* s, int32_t cell_id, int* column,
                                       int* row) {
  if (r == nullptr || !r->has_entry) return false;
  int32_t minx, miny, maxx, maxy;
  int level = tmq_dal_get_cell_rect(s, cell_id, &minx, &miny, &maxx, &maxy);
  if (level < 0) return false;
  int32_t w, h;
  tmq_dal_get_level_cell_size(level, &w, &h);
  if (column) *column = static_cast<int>((static_cast<int64_t>(minx) - r->entry.origin_x) / w);
  if (row) *row = static_cast<int>((static_cast<int64_t>(miny) - r->entry.origin_y) / h);
  return true;
}

// Returns 1 only when the id was appended; a duplicate, a full list and a bad argument all give 0.
int tmq_dal_add_unique_cell(int32_t id, int32_t* list, int capacity, int* count) {
  if (list == nullptr || count == nullptr || *count < 0) return 0;
  for (int i = 0; i < *count && i < capacity; ++i)
    if (list[i] == id) return 0;
  if (*count >= capacity) return 0;
  list[(*count)++] = id;
  return 1;
}

int tmq_dal_recent_cell_get(TmqDalState* s, int32_t id, int* answer) {
  if (s == nullptr) return 0;
  // A count out of range empties the list, so the loop stays within the arrays.
  if (s->recent_count < 0 || s->recent_count > kTmqDalRecentCells) s->recent_count = 0;
  for (int i = 0; i < s->recent_count; ++i) {
    if (s->recent_ids[i] == id) {
      if (answer) *answer = s->recent_answers[i];
      return 1;
    }
  }
  return 0;
}

// The newest answer goes to the front and, in a full list, the last one falls off. An older answer
// for the same id is not removed, but the search meets the newer one first.
void tmq_dal_recent_cell_put(TmqDalState* s, int32_t id, int answer) {
  if (s == nullptr) return;
  if (s->recent_count < 0 || s->recent_count > kTmqDalRecentCells) s->recent_count = 0;
  int n = s->recent_count < kTmqDalRecentCells ? s->recent_count : kTmqDalRecentCells - 1;
  std::memmove(&s->recent_ids[1], &s->recent_ids[0], sizeof(int32_t) * static_cast<size_t>(n));
  std::memmove(&s->recent_answers[1], &s->recent_answers[0], static_cast<size_t>(n));
  s->recent_ids[0] = id;
  s->recent_answers[0] = static_cast<uint8_t>(answer);
  s->recent_count = n + 1;
}

int tmq_dal_external_has_cell(const TmqDalState*, int32_t) { return 0; }

// ---- which cell holds the data ----

namespace {

int32_t level2_of(const TmqDalState* s, int32_t cell, int* level) {
  int32_t minx, miny, maxx, maxy;
  *level = tmq_dal_get_cell_rect(s, cell, &minx, &miny, &maxx, &maxy);
  if (*level == 2) return cell;
  if (*level < 0 || *level > 2) return -1;
  // A finer cell is placed by its minimum corner, which gives the level-2 cell covering that
  // corner.
  return tmq_dal_get_cell_id(s, 2, minx, miny, nullptr);
}

// Answer of the update tables for (cell, layer), newest first: -1 no table has
// the key, 0 its second column is empty, 1 it is not.
int update_answer(TmqDalState* s, int32_t cell, int32_t layer, bool honour_letters) {
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, cell, layer);
  for (int i = s->update_count - 1; i >= 0; --i) {
    const TmqDalUpdateSlot& u = s->updates[i];
    if (u.table == nullptr) continue;
    if (honour_letters) {
      // Letters switch in pairs: A and B use flag 0, C and D flag 1, E and F flag 2. A table with
      // a later letter is skipped.
      int pair = (u.letter - 'A') / 2;
      if (pair < 0 || pair > 2 || !s->update_flags[pair]) continue;
    }
    if (tmq_cdt_find_key(u.table, key) == nullptr) continue;
    // The first table with the key decides, even with an empty column, so an older table cannot
    // bring back what a newer one emptied.
    return tmq_cdt_get_column_size(u.table, 1) > 0 ? 1 : 0;
  }
  return -1;
}

// Flag of the last slot of the level-2 cell in an index object; -1 on failure.
int index_flag(TmqDalState* s, const TmqDalIndexObject& obj, int32_t level2, int* status) {
  *status = tmq_dal_load_level_index(s, level2, obj.file, obj.record);
  // The load may replace the current entry of the shared record, so position and lookup must
  // follow it directly, for the same cell.
  if (*status != 0) return -1;
  int column, row;
  if (!tmq_dal_level_index_cell_position(obj.record, s, level2, &column, &row)) {
    *status = kTmqDalNoData;
    return -1;
  }
  TmqDalIndexResult res;
  *status = tmq_dal_lookup_level_index(obj.record, column, row, &res);
  return *status == 0 ? res.last_flag : -1;
}

bool present(const TmqDalIndexObject& o) { return o.file != nullptr && o.record != nullptr; }

}  // namespace

int tmq_dal_cell_has_layer13(TmqDalState* s, int32_t cell) {
  return (s != nullptr && s->find_cell_unit != nullptr && s->find_cell_unit(s, cell, 13) > 0) ? 1 : 0;
}

int tmq_dal_cell_has_layer16(TmqDalState* s, int32_t cell) {
  return (s != nullptr && s->find_cell_unit != nullptr && s->find_cell_unit(s, cell, 16) > 0) ? 1 : 0;
}

// The kinds are not those of tmq_dal_add_listed_cells: layers 35 and 34 are 17 and 19 here but 7
// and 8 there. A kind not named here means layer 13. Tables whose letter is switched off do not
// count.
int tmq_dal_cell_in_updates(TmqDalState* s, int32_t cell, int kind) {
  int level;
  int32_t d = level2_of(s, cell, &level);
  if (level != 1 && level != 2) return 0;
  int32_t layer = kind == 2 ? 16 : kind == 0 ? 17 : kind == 17 ? 35 : kind == 19 ? 34 : 13;
  return update_answer(s, d, layer, true) == 1 ? 1 : 0;
}

// The unit is always sought under the level-2 id, and finding layer 13 there means that the fine
// cell holds the detail. The two levels therefore get opposite answers.
int tmq_dal_cell_holds_detail_by_units(TmqDalState* s, int32_t cell) {
  int level;
  int32_t d = level2_of(s, cell, &level);
  if (d < 0 || s->find_cell_unit == nullptr) return 0;
  bool has13 = s->find_cell_unit(s, d, 13) > 0;
  if (level == 2) return has13 ? 0 : 1;
  return has13 ? 1 : 0;
}

// Asks the recent answers, the update tables, the index and then the units; with no index and no
// partition files open the answer is 1. On an error status the answer is left unwritten.
int tmq_dal_cell_holds_detail(TmqDalState* s, int32_t cell, int second_index, int* answer) {
  if (s == nullptr || answer == nullptr) return kTmqDalBadArgument;
  if (tmq_dal_recent_cell_get(s, cell, answer)) return 0;
  int level;
  int32_t d = level2_of(s, cell, &level);
  if (level != 1 && level != 2) return kTmqDalBadArgument;
  // A filled layer 13 row means that the detail lies in the fine cell: 1 for a level-1 cell, 0 for
  // the level-2 cell.
  if (s->update_count > 0 && tmq_dal_cell_in_updates(s, d, 1)) {
    *answer = level == 1 ? 1 : 0;
    return 0;
  }
  if (present(s->index_detail1)) {
    const TmqDalIndexObject& obj = (second_index && present(s->index_detail2)) ? s->index_detail2 : s->index_detail1;
    int status;
    int flag = index_flag(s, obj, d, &status);
    if (status != 0) return status;
    *answer = level == 1 ? flag : !flag;
    // Only answers from the index are remembered here; those from the update tables or units are
    // worked out again on the next call.
    tmq_dal_recent_cell_put(s, cell, *answer);
    return 0;
  }
  *answer = s->partition_files_open ? tmq_dal_cell_holds_detail_by_units(s, cell) : 1;
  return 0;
}

// Adds either the fine cell or its level-2 cell, whichever holds the layer, and returns 1 if the
// list grew. The caller must pass a matching pair, as nothing here checks that the fine cell lies
// in the level-2 one.
int tmq_dal_add_listed_cells(TmqDalState* s, int32_t fine, int32_t level2, int32_t* list, int capacity, int* count,
                             int kind) {
  if (s == nullptr) return 0;
  int32_t layer;
  switch (kind) {
    case 0: layer = 17; break;
    case 1: layer = 13; break;
    case 2: layer = 16; break;
    case 6: layer = 21; break;
    case 7: layer = 35; break;
    case 8: layer = 34; break;
    case 9: layer = 36; break;
    default: return 0;
  }
  const uint8_t* header = s->header[0];
  // For kind 8 in formats above 3 one header byte decides for the whole map, and no table or index
  // is asked.
  if (kind == 8 && static_cast<int8_t>(header[package_header::kFormat]) > 3)
    return tmq_dal_add_unique_cell(header[package_header::kMapKind] != 0 ? fine : level2, list, capacity, count);
  int answer = update_answer(s, level2, layer, false);
  if (answer >= 0) {
    // Only a cell really added ends the search. If the list refused it, the next source is asked
    // and may name the other cell.
    if (tmq_dal_add_unique_cell(answer == 0 ? level2 : fine, list, capacity, count)) return 1;
  }
  if (s->buffer_row != nullptr) {
    int row = s->buffer_row(s, level2, layer);
    if (row >= 0 && tmq_dal_add_unique_cell(row == 0 ? level2 : fine, list, capacity, count)) return 1;
  }
  const TmqDalIndexObject* obj = nullptr;
  switch (kind) {
    case 0: obj = (s->navipoly_present && !s->navipoly_off) ? &s->index_kind7 : &s->index_general; break;
    case 1: obj = present(s->index_detail2) ? &s->index_detail2 : &s->index_detail1; break;
    case 2: obj = &s->index_kind2; break;
    case 6: obj = &s->index_kind6; break;
    case 7: obj = &s->index_kind7; break;
    case 8: obj = &s->index_kind8; break;
    case 9: obj = &s->index_kind9; break;
  }
  if (obj != nullptr && present(*obj)) {
    int cached;
    bool fine_holds;
    // The answer kept under the level-2 id says whether that cell holds the detail, so 0 points to
    // the fine cell.
    if (kind == 1 && tmq_dal_recent_cell_get(s, level2, &cached)) {
      fine_holds = cached == 0;
    } else {
      int status;
      int flag = index_flag(s, *obj, level2, &status);
      // A failed index lookup adds nothing; the defaults at the end serve only when there is no
      // index.
      if (status != 0) return 0;
      fine_holds = flag == 1;
    }
    if (kind == 1) {
      // Both cells are noted with opposite answers, so that tmq_dal_cell_holds_detail can answer
      // for either without the index.
      tmq_dal_recent_cell_put(s, fine_holds ? level2 : fine, 0);
      tmq_dal_recent_cell_put(s, fine_holds ? fine : level2, 1);
    }
    return tmq_dal_add_unique_cell(fine_holds ? fine : level2, list, capacity, count);
  }
  // Without an index, kinds 7 and 8 take the fine cell, kinds 1 and 2 follow the cell units if
  // partition files are open, and the rest take the level-2 cell.
  bool fine_holds = false;
  if (kind == 7 || kind == 8) fine_holds = true;
  else if (kind == 2) fine_holds = s->partition_files_open && tmq_dal_cell_has_layer16(s, level2);
  else if (kind == 1 && s->partition_files_open) fine_holds = tmq_dal_cell_holds_detail_by_units(s, level2) == 0;
  return tmq_dal_add_unique_cell(fine_holds ? fine : level2, list, capacity, count);
}
