// The partition index of "NAVISTS.QVD" and the partition files (partition
// form): level header, coarse and block tables, cell tables, the directories
// of a cell and of its sub-cells, and the small table of open partition files.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_index_layout.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/partition_set.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"

namespace {

constexpr int kEntry = grid_entry::kSize;
// Byte capacities of the buffers in TmqDalPartitionIndex. A size taken from a file is compared
// with the matching one before its read, since the buffers never grow.
constexpr int32_t kCoarseMax = 1944;
constexpr int32_t kBlockMax = 13824;
constexpr int32_t kCellTableMax = 24832;
constexpr int32_t kDirMax = 40960;
constexpr int32_t kSubUnitsMax = 2184;

struct Entry {
  int32_t key, x, y;
  int16_t columns, rows;
  // Filled from the entry's slots value; load_directory goes on only when it is 2.
  uint8_t format;
  int32_t offset, size;
};

Entry read_entry(const uint8_t* p) {
  return Entry{grid_entry::key(p),          grid_entry::origin_x(p),  grid_entry::origin_y(p),
               grid_entry::columns(p),      grid_entry::rows(p),      grid_entry::slots(p),
               grid_entry::table_offset(p), grid_entry::table_size(p)};
}

}  // namespace

// A chain of one-entry caches: level header, coarse table, block table, cell table, directory,
// sub-cell directory and sub-cell units. Each buffer is described by the key, offset or size
// beside it, and -1 there means the buffer holds nothing usable. Whoever overwrites a buffer must
// update its key too, or a later lookup takes old bytes for the new place.
struct TmqDalPartitionIndex {
  uint8_t level_header[256];
  uint8_t coarse[kCoarseMax];
  int32_t coarse_bytes;
  // At level 2 these are the blocks of the coarse entry in coarse_key; at other levels, the
  // level's own table.
  uint8_t blocks[kBlockMax];
  int32_t block_bytes;
  int32_t level_count;  // entries of the current level
  int32_t level, coarse_key, block_key;
  int has_block;
  Entry block;
  uint8_t cell_table[kCellTableMax];
  int32_t ct_offset, ct_size;
  uint8_t dir[kDirMax];
  int64_t dir_offset;
  int32_t dir_size;
  // The cell load_directory was last asked for; find_in_cell refuses any other position.
  int dir_column, dir_row;
  uint8_t subdir[kDirMax];
  int64_t subdir_offset;
  int32_t subdir_size;
  uint8_t subunits[kSubUnitsMax];
  // The units lie in partition files, not in navists, so the partition belongs to the cache key:
  // two files can use the same offset.
  int32_t su_partition;
  int64_t su_offset;
  int32_t su_size;
};

namespace {

// The cell table stays usable, because ct_offset and ct_size identify it by its place in the file
// and not by the block.
void forget_block(TmqDalPartitionIndex* p) {
  p->block_key = -1;
  p->has_block = 0;
}

// Makes the level, coarse entry, block and cell table for a cell current, reading again only what
// has changed since the last call. Cells of level 0 and 1 have no tables of their own here and are
// looked up through the level-2 cell holding their minimum corner.
int load_index(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, TmqDalPartitionIndex* p) {
  TmqFile* f = s->navists;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  if (level < 0) return kTmqDalNoData;
  if (level < 2) {
    tmq_dal_get_cell_id(&w->state, 2, x0, y0, &cell);
    tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
    level = 2;
  }
  int32_t block_key = tmq_dal_grid_key(level, x0, y0);
  if (level != p->level) {
    // Cleared before reading, so a failure halfway leaves no level marked as loaded. The coarse
    // key goes as well, because other levels put their tables into the blocks buffer that level 2
    // uses.
    p->level = -1;
    p->coarse_key = -1;
    forget_block(p);
    int32_t count = level_header::count(p->level_header);
    // An entry count out of range is taken as 0, which ends in kTmqDalNoData.
    if (count > level_header::kMaxEntries || count < 0) count = 0;
    const uint8_t* le = nullptr;
    for (int i = 0; i < count && le == nullptr; ++i)
      if (level_header::level(level_header::entry(p->level_header, i)) == level)
        le = level_header::entry(p->level_header, i);
    if (le == nullptr) return kTmqDalNoData;
    int32_t offset = level_header::table_offset(le), size = level_header::table_size(le);
    if (size > kBlockMax) size = -1;
    bool read = false;
    if (offset > 0 && size > 0) {
      // Level 2 has one stage more: its table lists coarse entries, which in turn point to block
      // tables. The other levels' tables list blocks directly.
      if (level == 2) {
        if (size > kCoarseMax || !tmq_dal_read_at(p->coarse, f, offset, size)) return kTmqDalReadFailed;
        p->coarse_bytes = size;
      } else {
        if (!tmq_dal_read_at(p->blocks, f, offset, size)) return kTmqDalReadFailed;
        p->block_bytes = size;
      }
      read = true;
    }
    if (!read) return kTmqDalNoData;
    p->level = level;
    p->level_count = level_header::grid_entries(le);
  }
  int32_t column, row;
  tmq_dal_grid_col_row(x0, y0, &column, &row);
  // Nine coarse columns to a row, with keys starting at 1: column 2 of row 3 gives 2 + 27 + 1 =
  // 30.
  int32_t coarse_key = column + row * 9 + 1;
  if (level == 2 && coarse_key != p->coarse_key) {
    int32_t n = p->level_count;
    // The entry count and the table's size come from separate fields, so the count is cut to the
    // whole entries that were really read.
    if (static_cast<int64_t>(n) * kEntry > p->coarse_bytes) n = p->coarse_bytes / kEntry;
    const uint8_t* found = nullptr;
    for (int32_t i = 0; i < n && found == nullptr; ++i)
      if (grid_entry::key(p->coarse + i * kEntry) == coarse_key) found = p->coarse + i * kEntry;
    if (found == nullptr) return kTmqDalNoData;
    Entry ce = read_entry(found);
    if (ce.offset <= 0 || ce.size <= 0 || ce.size > kBlockMax) return kTmqDalNoData;
    if (!tmq_dal_read_at(p->blocks, f, ce.offset, ce.size)) {
      // The failed read may have overwritten part of the buffer, so the old key must not match
      // again.
      p->coarse_key = -1;
      return kTmqDalBadData;
    }
    p->block_bytes = ce.size;
    p->coarse_key = coarse_key;
    // The current block belonged to the previous coarse entry's table.
    forget_block(p);
  }
  if (block_key != p->block_key) {
    int32_t n;
    // At level 2 the number of blocks is columns times rows of the first coarse entry: 4 columns
    // and 3 rows give 12.
    if (level == 2) {
      Entry first = read_entry(p->coarse);
      n = static_cast<int32_t>(first.columns) * first.rows;
    } else {
      n = p->level_count;
    }
    if (n < 0) n = 0;
    if (static_cast<int64_t>(n) * kEntry > p->block_bytes) n = p->block_bytes / kEntry;
    const uint8_t* found = nullptr;
    for (int32_t i = 0; i < n && found == nullptr; ++i)
      if (grid_entry::key(p->blocks + i * kEntry) == block_key) found = p->blocks + i * kEntry;
    if (found == nullptr) return kTmqDalNoData;
    Entry be = read_entry(found);
    // An oversized table is marked -1 and so ends in the same refusal below as a missing one.
    if (be.size > kCellTableMax) be.size = -1;
    p->block = be;
    p->has_block = 1;
    p->block_key = block_key;
    // Going back to a block whose cell table is still in the buffer costs no read.
    if (be.offset > 0 && be.size > 0 && (be.offset != p->ct_offset || be.size != p->ct_size)) {
      if (!tmq_dal_read_at(p->cell_table, f, be.offset, be.size)) {
        p->ct_offset = p->ct_size = -1;
        forget_block(p);
        return kTmqDalBadData;
      }
      p->ct_offset = be.offset;
      p->ct_size = be.size;
    }
    // The block must be forgotten here. With its key kept, the next call for it would skip this
    // whole branch and report success without a cell table.
    if (be.offset <= 0 || be.size <= 0) {
      forget_block(p);
      return kTmqDalNoData;
    }
  } else if (level == 2 && coarse_key != p->coarse_key) {
    return kTmqDalBadData;
  }
  return 0;
}

// Finds and reads the directory of one cell of the current block. It works on the block and cell
// table load_index left behind, so that call must have succeeded for the same cell first.
int load_directory(TmqDalPartitionSet* s, TmqDalPartitionIndex* p, int column, int row) {
  if (!p->has_block) return kTmqDalNoData;
  const Entry& b = p->block;
  if (column < 0 || row < 0 || column >= b.columns || row >= b.rows) return kTmqDalBadArgument;
  if (b.format != 2 || b.rows < 1) return kTmqDalBadData;
  int64_t row_bytes = cell_row::row_bytes(b.columns, 1);
  // The whole row has to lie inside the bytes read, because the slots of all columns up to the
  // wanted one are visited below.
  if (row_bytes * (row + 1) > p->ct_size) return kTmqDalBadData;
  const uint8_t* r = p->cell_table + row_bytes * row;
  int64_t base = cell_row::base(r);
  if (base < 0) return kTmqDalNoData;
  // Each cell's slot holds the sizes of its directory and its sub-cell directory.
  auto main_of = [r](int c) {
    // The top bit of both size words is left out, so 0x80000010 counts as 16 bytes.
    return static_cast<uint32_t>(cell_row::slot_word(cell_row::slot(r, c, 1, 0))) & 0x7FFFFFFFu;
  };
  auto sub_of = [r](int c) {
    return static_cast<uint32_t>(cell_row::slot_value(cell_row::slot(r, c, 1, 0))) & 0x7FFFFFFFu;
  };
  int64_t at = base;
  // The file stores no offset per cell, just the row's base and the sizes, and each cell's two
  // directories lie one after the other. With base 5000 and sizes 100 + 20 and 60 + 0 before it,
  // column 2 starts at 5180.
  for (int c = 0; c < column; ++c) at += main_of(c) + sub_of(c);
  int32_t main_size = static_cast<int32_t>(main_of(column));
  int32_t sub_size = static_cast<int32_t>(sub_of(column));
  p->dir_column = column;
  p->dir_row = row;
  if (main_size > 0 && main_size <= kDirMax && at > 0 && at != p->dir_offset) {
    if (!tmq_dal_read_at(p->dir, s->navists, at, main_size)) p->dir_offset = -1;
    else p->dir_offset = at, p->dir_size = main_size;
  }
  // An empty directory clears the offset, so find_in_cell cannot answer from the previous cell's
  // bytes.
  if (main_size <= 0) p->dir_offset = -1, p->dir_size = 0;
  // Sub-cell directories are read at level 2 alone, directly behind the main one, and there either
  // of the two is enough for success. At other levels their sizes still count in the offsets
  // above.
  if (p->level == 2) {
    int64_t sub_at = at + main_size;
    if (sub_size > 0 && sub_size <= kDirMax && sub_at != p->subdir_offset) {
      if (!tmq_dal_read_at(p->subdir, s->navists, sub_at, sub_size)) p->subdir_offset = -1;
      else p->subdir_offset = sub_at, p->subdir_size = sub_size;
    }
    if (sub_size <= 0) p->subdir_offset = -1, p->subdir_size = 0;
    if (main_size <= 0 && sub_size <= 0) return kTmqDalNoData;
  } else if (main_size <= 0) {
    return kTmqDalNoData;
  }
  return 0;
}

// The group record of a directory list that serves a layer: its position.
const uint8_t* choose_record(const TmqDalPartitionSet* s, const uint8_t* dir, int32_t size, int32_t layer, int need_single) {
  if (size < unit_directory::kRecords) return nullptr;
  int count = unit_directory::count(dir);
  int64_t at = unit_directory::kRecords;
  // Layers kept in the second file have their own list of records, which begins second_start bytes
  // after the first list.
  int second = tmq_dal_layer_in_second_file(layer);
  if (second) at += unit_directory::second_start(dir);
  for (int i = 0; i < count; ++i) {
    // The head must fit before its entry count is read, and then the whole record must fit, since
    // the count decides the record's length. The walk also ends at a partition of -1.
    if (at + group_record::kHeadSize > size) return nullptr;
    const uint8_t* rec = dir + at;
    int k = group_record::entry_count(rec);
    int32_t partition = group_record::partition(rec);
    if (partition == -1) return nullptr;
    if (at + group_record::size(k) > size) return nullptr;
    // The first record whose partition has the needed file wins, so the order of the list is an
    // order of preference.
    if (tmq_dal_set_has_file(s, group_record::record_index(rec), partition, second)) {
      // The pointer value 1 is a mark for a record with other than one entry, not an address. A
      // caller that passes need_single must compare with it before using the result.
      if (need_single && k != 1) return reinterpret_cast<const uint8_t*>(1);
      return rec;
    }
    at += group_record::size(k);
  }
  return nullptr;
}

// Entries hold no offsets: a unit starts at base plus the stored sizes of the entries before it.
// With sizes 100, 40 and 60 the third unit lies at base + 140. Only the low 8 bits of the layer
// are compared. The partition is left for the caller to set.
int find_in_entries(const uint8_t* entries, int k, int32_t layer, int64_t base, TmqDalUnitPlace* place) {
  int64_t sum = 0;
  for (int i = 0; i < k; ++i) {
    const uint8_t* e = unit_entry::at(entries, i);
    int32_t stored = unit_entry::stored(e);
    if (unit_entry::layer(e) == (layer & 0xFF)) {
      place->offset = base + sum;
      place->stored = stored;
      place->unpacked = unit_entry::unpacked(e);
      return 0;
    }
    sum += stored;
  }
  return kTmqDalNoData;
}

int find_in_cell(const TmqDalPartitionSet* s, TmqDalPartitionIndex* p, int32_t layer, int column, int row, TmqDalUnitPlace* place) {
  // Answers only for the cell whose directory was loaded last, so load_directory must have run for
  // this column and row.
  if (column != p->dir_column || row != p->dir_row || p->dir_offset <= 0) return kTmqDalBadData;
  const uint8_t* rec = choose_record(s, p->dir, p->dir_size, layer, 0);
  if (rec == nullptr) return kTmqDalNoData;
  place->partition = group_record::partition(rec);
  return find_in_entries(group_record::entries(rec), group_record::entry_count(rec), layer,
                         group_record::base_offset(rec), place);
}

int find_in_subcell(TmqDalWork* w, TmqDalPartitionSet* s, TmqDalPartitionIndex* p, int32_t layer, int sub_col, int sub_row,
                    TmqDalUnitPlace* place) {
  // A level-2 cell is divided into 4 by 4 sub-cells.
  if (sub_col < 0 || sub_col > 3 || sub_row < 0 || sub_row > 3) return kTmqDalNoData;
  if (p->subdir_offset <= 0) return kTmqDalNoData;
  // A single entry is demanded because its stored size is taken below as the length of the whole
  // sub-cell block.
  const uint8_t* rec = choose_record(s, p->subdir, p->subdir_size, layer, 1);
  if (rec == reinterpret_cast<const uint8_t*>(1)) return kTmqDalBadData;
  if (rec == nullptr) return kTmqDalNoData;
  int32_t partition = group_record::partition(rec);
  int64_t base = group_record::base_offset(rec);
  int32_t size = unit_entry::stored(group_record::entries(rec));  // the record's single entry
  if (size <= 0 || size > kSubUnitsMax) return kTmqDalBadData;
  // The file is asked for even when the units are already in the buffer, so a partition that
  // cannot be opened gives kTmqDalNoData in both cases.
  TmqFile* f = tmq_dal_set_open_file(w, s, partition, tmq_dal_layer_in_second_file(layer));
  if (f == nullptr) return kTmqDalNoData;
  if (p->su_partition != partition || p->su_offset != base || p->su_size != size) {
    if (!tmq_dal_read_at(p->subunits, f, base, size)) {
      // Clearing the partition alone is enough, since all three values must match and
      // choose_record never returns a record of partition -1.
      p->su_partition = -1;
      return kTmqDalReadFailed;
    }
    p->su_partition = partition;
    p->su_offset = base;
    p->su_size = size;
  }
  // Records lie row by row: sub-row 2, sub-column 3 is record 2 * 4 + 3 = 11. A block that ends
  // before the record simply has no data for that sub-cell.
  int64_t at = (sub_row * 4 + sub_col) * int64_t{subcell_record::kSize};
  if (at + subcell_record::kEntries > size) return kTmqDalNoData;
  const uint8_t* sub = p->subunits + at;
  int32_t count = subcell_record::count(sub);
  // The count comes from the file, so it is checked against the record's capacity and against the
  // bytes read before the entries are walked.
  if (count < 0 || count > subcell_record::kMaxEntries) return kTmqDalBadData;
  if (at + subcell_record::kEntries + int64_t{unit_entry::kSize} * count > size) return kTmqDalBadData;
  place->partition = partition;
  return find_in_entries(subcell_record::entries(sub), count, layer, base + subcell_record::offset(sub), place);
}

}  // namespace

size_t tmq_dal_partition_index_size() { return sizeof(TmqDalPartitionIndex); }

// Builds the index in memory the caller provides, which must have at least
// tmq_dal_partition_index_size() bytes and suit the type's alignment. The keys start at -1 because
// zero could pass for a loaded place.
TmqDalPartitionIndex* tmq_dal_partition_index_init(void* region, TmqFile* navists) {
  if (region == nullptr) return nullptr;
  auto* p = new (region) TmqDalPartitionIndex();
  p->level = p->coarse_key = p->block_key = -1;
  p->ct_offset = p->ct_size = -1;
  p->dir_offset = p->subdir_offset = -1;
  p->dir_column = p->dir_row = -1;
  p->su_partition = -1;
  if (navists == nullptr || !tmq_dal_read_at(p->level_header, navists, 2048, 256))
    std::memset(p->level_header, 0, 256);
  return p;
}

bool tmq_dal_partition_index_setup(TmqDalWork* w) {
  auto* region = tmq_dal_carve(w, sizeof(TmqDalPartitionIndex));
  if (region == nullptr || w->navists == nullptr) return false;
  w->partition_index = tmq_dal_partition_index_init(region, w->navists);
  return true;
}

// The set is a view: it points at the work area's records, open files and index, copies none of
// them, and must not outlive the work area. Outside the partition form navists and index stay
// null, and locate_cell then answers kTmqDalNoData.
TmqDalPartitionSet tmq_dal_main_partition_set(TmqDalWork* w) {
  TmqDalPartitionSet s{};
  if (w == nullptr) return s;
  if (w->form == kTmqFormPartition) {
    s.navists = w->navists;
    s.index = w->partition_index;
  }
  s.records = w->partition_records;
  s.record_count = w->partition_record_count;
  s.files = w->open_partitions;
  s.folder = w->paths.root ? w->paths.root : "";
  s.subfolder = w->state.subfolder;
  s.search = &w->state;
  // Null tables mark the main set: tmq_dal_set_unit_table then uses the work area's
  // partition_updates, and tmq_dal_set_has_file ignores unit tables.
  s.tables = nullptr;
  s.scramble = package_header::scramble_type(w->state.header[0]);
  return s;
}

int tmq_dal_set_has_file(const TmqDalPartitionSet* s, int index, int32_t partition, int second) {
  if (s == nullptr || s->records == nullptr) return 0;
  const uint8_t* rec = nullptr;
  // The index is a hint that may be one too high, and the partition number decides. For index 5,
  // record 5 is tried and then record 4; other records are not searched.
  for (int i : {index, index - 1})
    if (i >= 0 && i < s->record_count &&
        partition_record::number(s->records + static_cast<int64_t>(i) * kTmqPartitionRecordSize) == partition) {
      rec = s->records + static_cast<int64_t>(i) * kTmqPartitionRecordSize;
      break;
    }
  if (rec == nullptr) return 0;
  namespace pr = partition_record;
  if (pr::word(rec, second ? pr::kRoadFilePresent : pr::kMapFilePresent) == 1) return 1;
  // In an update folder a partition may keep its units in its unit table alone.
  return s->tables != nullptr && pr::word(rec, pr::kUTablePresent) == 1 ? 1 : 0;
}

int tmq_dal_partition_has_file(const TmqDalWork* w, int index, int32_t partition, int second) {
  if (w == nullptr) return 0;
  // The cast serves the set builder's signature; the check itself only reads.
  TmqDalPartitionSet s = tmq_dal_main_partition_set(const_cast<TmqDalWork*>(w));
  return tmq_dal_set_has_file(&s, index, partition, second);
}

namespace {

// Where a cell lies in the set's index: its (or its level-2 parent's)
// directory loaded, with the column and row in the block and, for a level-0/1
// cell, its sub-cell position. 0 or a status.
struct CellSpot {
  int level, column, row, sub_col, sub_row;
};

int locate_cell(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, CellSpot* spot) {
  if (w == nullptr || s == nullptr || s->index == nullptr || s->navists == nullptr) return kTmqDalNoData;
  TmqDalPartitionIndex* p = s->index;
  // Must come first: it fills p->block, whose origin the column and row are measured from.
  int rc = load_index(w, s, cell, p);
  if (rc != 0) return rc;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  int32_t target = cell;
  // For level 2 and up the target stays the cell itself, so both sub-cell positions come out as 0.
  if (level < 2) tmq_dal_get_cell_id(&w->state, 2, x0, y0, &target);
  int32_t tx0, ty0, tx1, ty1;
  int tlevel = tmq_dal_get_cell_rect(&w->state, target, &tx0, &ty0, &tx1, &ty1);
  int32_t cw, ch;
  tmq_dal_get_level_cell_size(tlevel, &cw, &ch);
  spot->level = level;
  // Widened to 64 bits because the difference of two 32-bit coordinates can overflow. With the
  // block at x 1000, cells 500 wide and the target at 2500, the column is 3.
  spot->column = static_cast<int>((static_cast<int64_t>(tx0) - p->block.x) / cw);
  spot->row = static_cast<int>((static_cast<int64_t>(ty0) - p->block.y) / ch);
  // Measured in level-1 cells, so a level-0 cell gets the position of the level-1 cell its corner
  // lies in.
  spot->sub_col = static_cast<int>((static_cast<int64_t>(x0) - tx0) / kTmqCellWidth[1]);
  spot->sub_row = static_cast<int>((static_cast<int64_t>(y0) - ty0) / kTmqCellHeight[1]);
  return load_directory(s, p, spot->column, spot->row);
}

// The slot of the eight a newly opened table goes into: the free one when
// there is one, else the least recently used, its table closed and its area
// freed.
template <class Slot>
int take_table_slot(TmqDalWork* w, Slot* slots, int free_slot) {
  if (free_slot >= 0) return free_slot;
  free_slot = 0;
  for (int i = 1; i < 8; ++i)
    if (slots[i].stamp < slots[free_slot].stamp) free_slot = i;
  Slot& old = slots[free_slot];
  // The table is closed before its area is freed, since the handle was obtained from that area.
  tmq_cdt_close(old.table);
  tmq_pool_free(w->state.pool, old.area, kTmqPartitionTableTag);
  // Emptied at once, because the opening that follows may fail and would otherwise leave pointers
  // to freed memory in the slot.
  old = Slot{};
  return free_slot;
}

// A pool area of size bytes holding the table at path as open opens it; null
// when the pool has no room (after freeing cached cells, with make_room) or the
// table does not open.
void* open_table_area(TmqDalWork* w, const char* path, int32_t size, int (*open)(const char*, void*, int32_t),
                      bool make_room) {
  int status = 0;
  void* area = tmq_pool_alloc(w->state.pool, size, 1, kTmqPartitionTableTag, &status);
  // One further attempt after cached cells have given up room; callers without make_room leave the
  // cell cache alone.
  if (area == nullptr && make_room && tmq_dal_make_room(&w->cache, size))
    area = tmq_pool_alloc(w->state.pool, size, 1, kTmqPartitionTableTag, &status);
  if (area == nullptr) return nullptr;
  if (open(path, area, size) != 0) {
    // On failure the area is given back here, so the caller has nothing to free. On success it
    // owns the area, which take_table_slot later frees under the same tag.
    tmq_pool_free(w->state.pool, area, kTmqPartitionTableTag);
    return nullptr;
  }
  return area;
}

}  // namespace

// The place is reset first, so a failed lookup does not leave an earlier result in it. Cells of
// level 2 and up are served from their own directory, lower ones from the sub-cell directory of
// their level-2 parent.
int tmq_dal_set_find_unit(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, int32_t layer, TmqDalUnitPlace* place) {
  *place = TmqDalUnitPlace{-1, 0, 0, 0};
  CellSpot spot{};
  int rc = locate_cell(w, s, cell, &spot);
  if (rc != 0) return rc;
  if (spot.level >= 2) return find_in_cell(s, s->index, layer, spot.column, spot.row, place);
  return find_in_subcell(w, s, s->index, layer, spot.sub_col, spot.sub_row, place);
}

int tmq_dal_set_lists_cell(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell) {
  CellSpot spot{};
  int rc = locate_cell(w, s, cell, &spot);
  // 1 says that a directory for the cell was reached, not that a given layer has a unit; -1 stands
  // for a failure other than missing data.
  return rc == 0 ? 1 : rc == kTmqDalNoData ? 0 : -1;
}

int tmq_dal_find_unit_in_index(TmqDalWork* w, int32_t cell, int32_t layer, TmqDalUnitPlace* place) {
  *place = TmqDalUnitPlace{-1, 0, 0, 0};
  if (w == nullptr || w->form != kTmqFormPartition) return kTmqDalNoData;
  TmqDalPartitionSet s = tmq_dal_main_partition_set(w);
  return tmq_dal_set_find_unit(w, &s, cell, layer, place);
}

// Keeps up to eight partition files open for the set. The set owns the handle returned: callers
// must not close it, nor keep it across later openings, since a ninth file closes the one used
// longest ago.
TmqFile* tmq_dal_set_open_file(TmqDalWork* w, TmqDalPartitionSet* s, int32_t partition, int type) {
  if (w == nullptr || s == nullptr || s->files == nullptr || s->folder == nullptr) return nullptr;
  TmqDalOpenPartition* files = s->files;
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  int free_slot = -1;
  for (int i = 0; i < 8; ++i) {
    TmqDalOpenPartition& e = files[i];
    if (e.handle != nullptr && e.partition == partition && e.type == type) {
      e.stamp = stamp;
      return e.handle;
    }
    // The first free slot is only noted, because a later slot may still hold the wanted file.
    if (e.handle == nullptr && free_slot < 0) free_slot = i;
  }
  static const char* const kNames[] = {"P%dM.QVD", "P%dN.QVD", "P%dR.CDX", "P%dR.CDT", "P%dU.CDX", "P%dU.CDT"};
  char name[32];
  // Types 0 and 1 are the map and second files that the second flag selects: partition 12 gives
  // P12M.QVD or P12N.QVD. A type outside 0 to 5 is named like type 0.
  std::snprintf(name, sizeof name, (type >= 0 && type <= 5) ? kNames[type] : kNames[0], partition);
  if (free_slot < 0) {
    free_slot = 0;
    for (int i = 1; i < 8; ++i)
      if (files[i].stamp < files[free_slot].stamp) free_slot = i;
    tmq_file_close(files[free_slot].handle);
    files[free_slot].handle = nullptr;
  }
  TmqFile* f = tmq_dal_open_on_path(name, "rb", s->folder, s->subfolder ? s->subfolder : "", s->search);
  // A failed open is stored with a null handle, which counts as a free slot, so the next request
  // tries the file again.
  files[free_slot] = TmqDalOpenPartition{f, partition, stamp, static_cast<int16_t>(type), -1};
  return f;
}

TmqFile* tmq_dal_open_partition_file(TmqDalWork* w, int32_t partition, int type) {
  if (w == nullptr) return nullptr;
  // The set is temporary, but its file slots are the work area's own, so the handle stays open
  // after this returns.
  TmqDalPartitionSet s = tmq_dal_main_partition_set(w);
  return tmq_dal_set_open_file(w, &s, partition, type);
}

void tmq_dal_set_close_files(TmqDalPartitionSet* s) {
  if (s == nullptr || s->files == nullptr) return;
  for (int i = 0; i < 8; ++i) {
    if (s->files[i].handle != nullptr) tmq_file_close(s->files[i].handle);
    // Resetting each slot makes a second call harmless and lets the set open files again.
    s->files[i] = TmqDalOpenPartition{};
  }
}

// Returns the slot of the partition's update table, opening it when needed. The index holds only
// until a later opening reuses the slot. Partition 0 marks a free slot, which is why numbers of 0
// and below are refused.
int tmq_dal_open_partition_update(TmqDalWork* w, int32_t partition) {
  if (w == nullptr || partition <= 0 || w->state.pool == nullptr) return -1;
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  int free_slot = -1;
  for (int i = 0; i < 8; ++i) {
    auto& u = w->partition_updates[i];
    if (u.partition == partition && u.table != nullptr) {
      u.stamp = stamp;
      return i;
    }
    if (u.partition == 0 && free_slot < 0) free_slot = i;
  }
  char version[package_header::kVersionSize];
  std::memcpy(version, package_header::version(w->state.header[0]), package_header::kVersionSize);
  // The last byte is overwritten so that the version text is terminated whatever the header holds.
  version[package_header::kVersionSize - 1] = 0;
  char sep = w->paths.separator[0] ? w->paths.separator[0] : '/';
  char name[512];
  int32_t size = -1;
  // The name is built with upper set to 1 first, and with 0 only when that gives no table.
  for (int upper = 1; upper >= 0 && size <= 0; --upper) {
    tmq_dal_make_patch_table_name(w->paths.root, sep, version, partition, 'C', name, sizeof name, "", upper);
    size = tmq_cdt_exists(name);
  }
  // Checked before a slot is taken, so a partition without an update table does not push out an
  // open one.
  if (size <= 0) return -1;
  free_slot = take_table_slot(w, w->partition_updates, free_slot);
  void* area = open_table_area(w, name, size, tmq_cdt_open_ro, false);
  if (area == nullptr) return -1;
  w->partition_updates[free_slot] = TmqDalWork::PartitionUpdate{partition, stamp, tmq_cdt_handle(area), area};
  return free_slot;
}

// Gives the unit's unpacked size, or the size of its stored data when no positive unpacked size is
// recorded; 0 means the table or the row is absent.
int32_t tmq_dal_find_unit_in_partition_update(TmqDalWork* w, int32_t partition, int32_t cell, int32_t layer) {
  int slot = tmq_dal_open_partition_update(w, partition);
  if (slot < 0) return 0;
  TmqCdtTable* t = w->partition_updates[slot].table;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, cell, layer);
  // The lookup also selects the row that the column calls below read.
  if (tmq_cdt_find_key(t, key) == nullptr) return 0;
  uint8_t raw[4] = {};
  int32_t unpacked = tmq_cdt_get_column(t, 2, raw, 4) == 4 ? rd_i32(raw) : 0;
  return unpacked > 0 ? unpacked : tmq_cdt_get_column_size(t, 1);
}

TmqCdtTable* tmq_dal_set_unit_table(TmqDalWork* w, TmqDalPartitionSet* s, int32_t partition) {
  if (w == nullptr || s == nullptr || w->state.pool == nullptr) return nullptr;
  // The main set uses the update tables of the work area, and only when some partition is known to
  // have one.
  if (s->tables == nullptr) {
    if (w->partitions_with_updates <= 0) return nullptr;
    int slot = tmq_dal_open_partition_update(w, partition);
    return slot >= 0 ? w->partition_updates[slot].table : nullptr;
  }
  // An update folder: the partition's "P%dU" table, when both of its files were found.
  const uint8_t* rec = nullptr;
  // There is no index hint here, unlike in tmq_dal_set_has_file, so the records are searched from
  // the start.
  for (int32_t i = 0; i < s->record_count && rec == nullptr && s->records != nullptr; ++i) {
    const uint8_t* r = s->records + static_cast<int64_t>(i) * kTmqPartitionRecordSize;
    if (partition_record::number(r) == partition) rec = r;
  }
  if (rec == nullptr || partition_record::word(rec, partition_record::kUTablePresent) != 1) return nullptr;
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  int free_slot = -1;
  for (int i = 0; i < 8; ++i) {
    TmqDalSetTable& t = s->tables[i];
    if (t.partition == partition && t.table != nullptr) {
      t.stamp = stamp;
      return t.table;
    }
    if (t.table == nullptr && free_slot < 0) free_slot = i;
  }
  char stem[32];
  std::snprintf(stem, sizeof stem, "P%dU", partition);
  // No separator is added, so folder and subfolder must bring their own.
  std::string path = std::string(s->folder ? s->folder : "") + (s->subfolder ? s->subfolder : "") + stem;
  int32_t size = tmq_cdt_exists(path.c_str());
  if (size <= 0) return nullptr;
  free_slot = take_table_slot(w, s->tables, free_slot);
  // Unlike the other two table openers, this one may drop cached cells to find room.
  void* area = open_table_area(w, path.c_str(), size, tmq_cdt_open_ro, true);
  if (area == nullptr) return nullptr;
  s->tables[free_slot] = TmqDalSetTable{partition, stamp, tmq_cdt_handle(area), area};
  return s->tables[free_slot].table;
}

// The type is part of the slot's key, so two tables of one partition take two slots. These tables
// are opened for writing too, while the update tables are opened read-only.
int tmq_dal_open_partition_table(TmqDalWork* w, int32_t partition, int type) {
  if (w == nullptr || partition == 0 || w->state.pool == nullptr) return -1;
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  int free_slot = -1;
  for (int i = 0; i < 8; ++i) {
    auto& t = w->partition_tables[i];
    if (t.partition == partition && t.type == type && t.table != nullptr) {
      t.stamp = stamp;
      return i;
    }
    if (t.partition == 0 && free_slot < 0) free_slot = i;
  }
  char stem[32];
  std::snprintf(stem, sizeof stem, type == 7 ? "P%dU" : type == 8 ? "P%dT" : "P%dR", partition);
  std::string path = std::string(w->paths.root ? w->paths.root : "") + w->paths.separator + stem;
  int32_t size = tmq_cdt_exists(path.c_str());
  // As with the update tables, nothing is evicted for a table that does not exist.
  if (size <= 0) return -1;
  free_slot = take_table_slot(w, w->partition_tables, free_slot);
  void* area = open_table_area(w, path.c_str(), size, tmq_cdt_open_rw, false);
  if (area == nullptr) return -1;
  w->partition_tables[free_slot] =
      TmqDalWork::PartitionTable{partition, stamp, static_cast<int16_t>(type), tmq_cdt_handle(area), area};
  return free_slot;
}

// The layer asked for is used only to turn away second-file layers. The answer rests on the stored
// sizes of layers 0, 1, 22, 23 and 24 for the cell.
int tmq_dal_set_has_subcell_data(TmqDalWork* w, TmqDalPartitionSet* s, int32_t cell, int32_t layer) {
  if (w == nullptr || s == nullptr || tmq_dal_layer_in_second_file(layer)) return 0;
  int64_t sum = 0;
  int32_t partition = -1;
  for (int32_t road_layer : {0, 1, 22, 23, 24}) {
    TmqDalUnitPlace place;
    int rc = tmq_dal_set_find_unit(w, s, cell, road_layer, &place);
    if (rc == 0) {
      sum += place.stored;
      // The last layer found decides which partition's map file must open.
      partition = place.partition;
    } else if (rc != kTmqDalNoData) {
      return 1;  // the index cannot resolve the cell
    }
  }
  // Units that are listed but have no stored bytes count as no data, and no file is opened for
  // them.
  if (sum <= 0) return 0;
  return tmq_dal_set_open_file(w, s, partition, 0) != nullptr ? 1 : 0;
}

int tmq_dal_has_subcell_data(TmqDalWork* w, int32_t cell, int32_t layer) {
  // The index exists in the partition form alone, so other forms answer 0 before a set is built.
  if (w == nullptr || w->form != kTmqFormPartition) return 0;
  TmqDalPartitionSet s = tmq_dal_main_partition_set(w);
  return tmq_dal_set_has_subcell_data(w, &s, cell, layer);
}
