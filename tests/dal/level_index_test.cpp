/*
 * Builds small level-index files in memory, writes them to disk and checks what the level-index
 * functions answer from them. The files are laid out child first: cell tables, then the grid
 * tables that point at them, then for levels 1 and 2 a coarse table, and last the level entry in
 * the header. The tests on the index proper read the header into a TmqDalLevelIndex, load the
 * tables for a cell, ask for the cell's column and row, and look up that position. Expected values
 * follow from the formula that filled the tables, so a wrong row, slot or running sum shows up as
 * a wrong number. The later tests go one layer up, to the functions that use the index and the
 * update tables through a TmqDalState.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "util/byte_io.h"
#include "support/map_format_fields.h"
#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/table_store/table_store.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

// Writes a level-index file: header at 0, tables appended behind it.
struct IndexWriter {
  // The first 256 bytes are the header area, so the first appended table starts at offset 256.
  // Offset 0 can therefore stand for an entry that has no table.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(256, 0);
  int levels = 0;

  // Returns the offset at which the data starts, which the parent entry needs. A child table must
  // thus be appended before its parent is built. Growing the vector can move its storage, so
  // pointers into bytes do not survive this call.
  int32_t append(const std::vector<uint8_t>& data) {
    int32_t at = static_cast<int32_t>(bytes.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return at;
  }
  // Fills the next free level entry. The entries must all fit in the 256 header bytes, since
  // beyond them they would overwrite the first appended table.
  void level(int16_t level, int16_t count, int32_t offset, int32_t size) {
    namespace lh = test_fields::level_header;
    uint8_t* e = &bytes[lh::kEntries + levels * lh::kEntrySize];
    wr_i16(e + lh::kLevel, level);
    wr_i16(e + lh::kGridEntries, count);
    wr_i32(e + lh::kTableOffset, offset);
    wr_i32(e + lh::kTableSize, size);
    // The count rises only after the entry is written: the address above uses the old value as a
    // zero-based index, and the header gets the new total.
    wr_i32(&bytes[lh::kCount], ++levels);
  }
  // Makes one record of a grid table or a coarse table, as both use the same layout. Records are
  // joined end to end to form a table, and bytes without a field here stay zero.
  static std::vector<uint8_t> entry(int32_t key, int32_t ox, int32_t oy, int16_t cols, int16_t rows, int8_t slots,
                                    int32_t offset, int32_t size) {
    namespace ge = test_fields::grid_entry;
    std::vector<uint8_t> e(ge::kSize, 0);
    wr_i32(&e[ge::kKey], key);
    wr_i32(&e[ge::kOriginX], ox);
    wr_i32(&e[ge::kOriginY], oy);
    wr_i16(&e[ge::kColumns], cols);
    wr_i16(&e[ge::kRows], rows);
    e[ge::kSlots] = static_cast<uint8_t>(slots);
    wr_i32(&e[ge::kTableOffset], offset);
    wr_i32(&e[ge::kTableSize], size);
    return e;
  }
  // Cell table: slot word of cell (c, r), slot s = ((r * cols + c) * 8 + s + 1) * 4, value = slot number * 1000 + c.
  static std::vector<uint8_t> cell_table(int cols, int rows, int slots, bool flag_last) {
    // Rows are stored one after another, each with its own row word and base offset in front of
    // its slots. With 30 columns and 2 slots, cell (1, 0) gets sizes (8 + 1) * 4 = 36 and (8 + 2)
    // * 4 = 40, and values 1001 and 2001.
    std::vector<uint8_t> t;
    for (int r = 0; r < rows; ++r) {
      namespace cr = test_fields::cell_row;
      std::vector<uint8_t> row(cr::kCells + static_cast<size_t>(cols) * slots * cr::kSlotSize, 0);
      wr_i32(&row[cr::kRowWord], 7000 + r);
      wr_i32(&row[cr::kBase], 100000 * (r + 1));
      for (int c = 0; c < cols; ++c)
        for (int s = 0; s < slots; ++s) {
          uint32_t size = static_cast<uint32_t>(((r * cols + c) * 8 + s + 1) * 4);
          // The flag is the top bit of the size word of the last slot and is set on odd columns
          // only, so neighbouring cells cover both cases. The low bits still hold the true size.
          if (flag_last && s == slots - 1 && c % 2 == 1) size |= 0x80000000u;
          uint8_t* slot = &row[cr::kCells + (c * slots + s) * cr::kSlotSize];
          wr_u32(slot, size);
          wr_i32(slot + cr::kSlotValue, (s + 1) * 1000 + c);
        }
      t.insert(t.end(), row.begin(), row.end());
    }
    return t;
  }
};

// Recomputes a data offset: the row's base plus the sizes of the slots before the wanted one,
// within that row only. For 30 columns, 2 slots, cell (1, 0) and slot 0 this is 100000 + 4 + 8 =
// 100012; for slot 1 it is 100012 + 36 = 100048.
int32_t expected_offset(int cols, int slots, int c, int r, int upto_slot, bool flag_last) {
  uint32_t sum = 0;
  for (int cc = 0; cc <= c; ++cc)
    for (int s = 0; s < slots; ++s) {
      if (cc == c && s >= upto_slot) break;
      uint32_t size = static_cast<uint32_t>(((r * cols + cc) * 8 + s + 1) * 4);
      (void)flag_last;
      // The size is added without its flag bit, so a flagged slot still moves the offset by its
      // full size. That is why flag_last has no effect here.
      sum += size;
    }
  return static_cast<int32_t>(100000 * (r + 1) + sum);
}

struct Fixture {
  std::string dir;
  // The level-4 and level-1 cells over the same point, each with an entry in the file.
  int32_t cell4, cell1;
  int32_t sub_offsets[6];
  // The intact bytes, from which tests make changed copies without building the file again.
  std::vector<uint8_t> file;
};

Fixture build(const std::string& tag) {
  Fixture f;
  f.dir = fresh_dir(tag);
  IndexWriter w;
  // Level 4: one grid entry of 30 x 30 cells, 2 slots.
  f.cell4 = tmq_dal_point_to_cell_shifted(4, 1000000, 1000000);
  int32_t minx, miny, maxx, maxy;
  tmq_dal_cell_to_rect_shifted(f.cell4, &minx, &miny, &maxx, &maxy);
  int32_t key4 = tmq_dal_grid_key(4, minx, miny);
  int32_t gw, gh;
  tmq_dal_get_grid_key_cell_size(4, &gw, &gh);
  // Rounds the cell's corner down to the corner of its grid-key cell, counted from the world's
  // minimum. With a width of 100, a corner 250 past the minimum goes to 200. The difference is
  // taken in 64 bits so that it cannot overflow.
  int32_t ox = static_cast<int32_t>((int64_t{minx} - kTmqWorldMinX) / gw * gw + kTmqWorldMinX);
  int32_t oy = static_cast<int32_t>((int64_t{miny} - kTmqWorldMinY) / gh * gh + kTmqWorldMinY);
  auto ct4 = IndexWriter::cell_table(30, 30, 2, true);
  int32_t ct4_at = w.append(ct4);
  // A neighbour with another key and no table, which the search has to pass over. It must stay in
  // front of the real entry, because LimitsAndBadTables patches the second record of this table.
  auto other = IndexWriter::entry(key4 + 1, 0, 0, 1, 1, 1, 0, 0);
  auto mine = IndexWriter::entry(key4, ox, oy, 30, 30, 2, ct4_at, static_cast<int32_t>(ct4.size()));
  std::vector<uint8_t> grid4 = other;
  grid4.insert(grid4.end(), mine.begin(), mine.end());
  int32_t g4 = w.append(grid4);
  // Level 4 has to be the first level entry, since LimitsAndBadTables changes entry 0 to reach it.
  w.level(4, 2, g4, static_cast<int32_t>(grid4.size()));
  // Level 1: a coarse table whose entry holds a grid table of 2 x 1 grid entries.
  f.cell1 = tmq_dal_point_to_cell_shifted(1, 1000000, 1000000);
  tmq_dal_cell_to_rect_shifted(f.cell1, &minx, &miny, &maxx, &maxy);
  // A level-1 cell is filed under the level-2 grid key, so the key is computed with level 2
  // although the cell sizes below are those of level 1.
  int32_t key2 = tmq_dal_grid_key(2, minx, miny);
  int32_t col, row;
  tmq_dal_grid_col_row(minx, miny, &col, &row);
  auto ct1 = IndexWriter::cell_table(8, 8, 1, true);
  int32_t ct1_at = w.append(ct1);
  int32_t w1, h1;
  tmq_dal_get_level_cell_size(1, &w1, &h1);
  std::vector<uint8_t> grid1 = IndexWriter::entry(key2 - 1, 0, 0, 1, 1, 1, 0, 0);
  // The origin lies three cells below the cell's minimum in x and two in y, so the cell must come
  // out at column 3, row 2.
  auto e1 = IndexWriter::entry(key2, minx - 3 * w1, miny - 2 * h1, 8, 8, 1, ct1_at, static_cast<int32_t>(ct1.size()));
  grid1.insert(grid1.end(), e1.begin(), e1.end());
  int32_t g1 = w.append(grid1);
  // The coarse key numbers the cells of a grid 9 columns wide, starting at 1: column 2, row 1
  // gives 1 * 9 + 2 + 1 = 12. The 2 x 1 size matches the two records in grid1.
  auto coarse = IndexWriter::entry(row * 9 + col + 1, 0, 0, 2, 1, 1, g1, static_cast<int32_t>(grid1.size()));
  int32_t c1 = w.append(coarse);
  w.level(1, 1, c1, static_cast<int32_t>(coarse.size()));
  // Six sub-tables of 392 bytes (4 x 4 cells x 3 slots).
  for (int i = 0; i < 6; ++i) {
    // Only the first 16 slots are filled. Sub-table i has row word 900 + i and base 50000 * (i +
    // 1), so an answer tells which of the six tables it came from.
    std::vector<uint8_t> sub(392, 0);
    namespace cr = test_fields::cell_row;
    wr_i32(&sub[cr::kRowWord], 900 + i);
    wr_i32(&sub[cr::kBase], 50000 * (i + 1));
    for (int cell = 0; cell < 16; ++cell)
      wr_i32(&sub[cr::kCells + cell * cr::kSlotSize], cell % 3 == 2 ? -5 : 10 + i);  // one slot per cell, as the entry has
    f.sub_offsets[i] = w.append(sub);
  }
  f.file = w.bytes;
  write_file(f.dir + "IDX.QVD", f.file);
  return f;
}

// Takes the direct path, where the level entry points straight at the grid table, with no coarse
// table between them.
TEST(LevelIndex, GridTablesOfLevelThreeAndUp) {
  Fixture f = build("li4");
  TmqFile* file = tmq_file_open((f.dir + "IDX.QVD").c_str(), "rb");
  auto r = std::make_unique<TmqDalLevelIndex>();
  ASSERT_TRUE(tmq_dal_level_index_read_header(r.get(), file, 0));
  TmqDalState s;
  ASSERT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), 0);
  int column, row;
  // The position is measured from the origin of the entry just loaded, so the load has to come
  // first.
  ASSERT_TRUE(tmq_dal_level_index_cell_position(r.get(), &s, f.cell4, &column, &row));
  TmqDalIndexResult res;
  ASSERT_EQ(tmq_dal_lookup_level_index(r.get(), column, row, &res), 0);
  EXPECT_EQ(res.row_word, 7000 + row);
  EXPECT_EQ(res.data_offset, expected_offset(30, 2, column, row, 0, true));
  EXPECT_EQ(res.size[0], ((row * 30 + column) * 8 + 1) * 4);
  EXPECT_EQ(res.value[0], 1000 + column);
  // The last slot's data begins after the first slot, hence one more size in the sum than for
  // data_offset.
  EXPECT_EQ(res.last_offset, expected_offset(30, 2, column, row, 1, true));
  EXPECT_EQ(res.last_flag, column % 2);
  // With the flag set, last_size gives the slot's value, here (1 + 1) * 1000 + column. Without it,
  // it gives the stored size of slot 1.
  EXPECT_EQ(res.last_size, column % 2 ? 2000 + column : ((row * 30 + column) * 8 + 2) * 4);
  // Cell (1, 0): its last slot carries the flag, so size and value both give the value.
  ASSERT_EQ(tmq_dal_lookup_level_index(r.get(), 1, 0, &res), 0);
  EXPECT_EQ(res.last_flag, 1);
  EXPECT_EQ(res.size[1], 2001);
  EXPECT_EQ(res.value[1], 2001);
  // Valid columns and rows are 0 to 29, so 30 is the first one refused. A refused lookup also sets
  // data_offset to -1, so the answer of the previous call does not linger.
  EXPECT_EQ(tmq_dal_lookup_level_index(r.get(), 30, 0, &res), kTmqDalBadArgument);
  EXPECT_EQ(res.data_offset, -1);
  EXPECT_EQ(tmq_dal_lookup_level_index(r.get(), 0, 30, &res), kTmqDalBadArgument);
  // A cell of a level the index lacks.
  EXPECT_EQ(tmq_dal_load_level_index(&s, tmq_dal_point_to_cell_shifted(5, 0, 0), file, r.get()), kTmqDalNoData);
  tmq_file_close(file);
}

TEST(LevelIndex, CoarseTablesOfTheDetailedLevels) {
  Fixture f = build("li1");
  TmqFile* file = tmq_file_open((f.dir + "IDX.QVD").c_str(), "rb");
  auto r = std::make_unique<TmqDalLevelIndex>();
  ASSERT_TRUE(tmq_dal_level_index_read_header(r.get(), file, 0));
  TmqDalState s;
  ASSERT_EQ(tmq_dal_load_level_index(&s, f.cell1, file, r.get()), 0);
  int column, row;
  ASSERT_TRUE(tmq_dal_level_index_cell_position(r.get(), &s, f.cell1, &column, &row));
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 2);
  TmqDalIndexResult res;
  ASSERT_EQ(tmq_dal_lookup_level_index(r.get(), column, row, &res), 0);
  // Row 2 starts at index 16, so the sizes before column 3 are 516, 548 and 580, and the offset is
  // 300000 + 1644 = 301644.
  EXPECT_EQ(res.data_offset, expected_offset(8, 1, 3, 2, 0, true));
  // Column 3 is odd, and with one slot per cell the first slot is also the last, so it carries the
  // flag.
  EXPECT_EQ(res.last_flag, 1);
  // Sub-tables: the running sum goes over the whole table and negative sizes do not count.
  ASSERT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[0], 392, 1, 1, &res), 0);
  EXPECT_EQ(res.row_word, 900);
  // Cells before (1,1) = index 5: cells 0..4, cell 2 negative.
  EXPECT_EQ(res.data_offset, 50000 + 4 * 10);
  EXPECT_EQ(res.size[0], -5);  // cell 5: sizes pass through as stored
  // A sub-table is 4 cells wide, so column 4 is the first outside it, although the loaded entry
  // itself has 8 columns.
  EXPECT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[0], 392, 4, 0, &res), kTmqDalBadArgument);
  tmq_file_close(file);
}

// A stretch of the grid without data lies beside the data of most sets (a grid
// entry whose cell table is empty). Looking up a cell there between two lookups
// of a cell of a loaded entry leaves that cell's place right: it is measured from
// its own entry's origin, not from the empty one's.
//
//   level 4:  [ key4 + 1: empty ]      level 2 (one coarse cell):  [ key2 + 1: empty ]
//             [ key4: cells     ]                                  [ key2: cells     ]
TEST(LevelIndex, AnEmptyEntryLeavesTheLoadedOneRight) {
  const std::string dir = fresh_dir("liempty");
  IndexWriter w;
  struct Level {
    int level;
    int32_t cell, empty;  // a cell of the entry with cells, one of the empty entry above it
    int cols, rows;
  };
  // Picks the cells and the table size for one level. The table covers the grid-key cell up to 30
  // cells each way, and the empty cell lies one grid-key height further along y.
  auto level_of = [](int level) {
    Level l{level, tmq_dal_point_to_cell_shifted(level, 1000000, 1000000), 0, 0, 0};
    int32_t gw, gh, cw, ch;
    tmq_dal_get_grid_key_cell_size(level, &gw, &gh);
    tmq_dal_get_level_cell_size(level, &cw, &ch);
    l.cols = std::min(gw / cw, 30);
    l.rows = std::min(gh / ch, 30);
    l.empty = tmq_dal_point_to_cell_shifted(level, 1000000, 1000000 + gh);
    return l;
  };
  // One level of each path: level 4 reaches its grid table directly, level 2 through a coarse
  // table.
  const Level levels[] = {level_of(4), level_of(2)};
  // The two entries of a level: the one with the cell table first, then the empty one.
  auto entries = [&](const Level& l) {
    int32_t minx, miny, maxx, maxy;
    tmq_dal_cell_to_rect_shifted(l.cell, &minx, &miny, &maxx, &maxy);
    int32_t gw, gh;
    tmq_dal_get_grid_key_cell_size(l.level, &gw, &gh);
    const int32_t ox = static_cast<int32_t>((int64_t{minx} - kTmqWorldMinX) / gw * gw + kTmqWorldMinX);
    const int32_t oy = static_cast<int32_t>((int64_t{miny} - kTmqWorldMinY) / gh * gh + kTmqWorldMinY);
    const int32_t key = tmq_dal_grid_key(l.level, minx, miny);
    // The empty record below relies on this: one grid-key cell further in y raises the key by
    // exactly one.
    EXPECT_EQ(tmq_dal_grid_key(l.level, minx, miny + gh), key + 1);
    const auto ct = IndexWriter::cell_table(l.cols, l.rows, 1, false);
    const int32_t at = w.append(ct);
    auto t = IndexWriter::entry(key, ox, oy, static_cast<int16_t>(l.cols), static_cast<int16_t>(l.rows), 1, at,
                                static_cast<int32_t>(ct.size()));
    // Same size as the loaded entry but with its origin moved by gh, so measuring from the wrong
    // entry would give another row.
    const auto empty =
        IndexWriter::entry(key + 1, ox, oy + gh, static_cast<int16_t>(l.cols), static_cast<int16_t>(l.rows), 1, 0, 0);
    t.insert(t.end(), empty.begin(), empty.end());
    return t;
  };
  const auto grid4 = entries(levels[0]);
  // The append is finished before the body of level runs, so the pointer that level takes into
  // bytes is not left behind by a reallocation.
  w.level(4, 2, w.append(grid4), static_cast<int32_t>(grid4.size()));
  // Level 2: one coarse entry whose grid table holds the two entries.
  const auto grid2 = entries(levels[1]);
  const int32_t g2 = w.append(grid2);
  int32_t minx, miny, maxx, maxy, col, row;
  tmq_dal_cell_to_rect_shifted(levels[1].cell, &minx, &miny, &maxx, &maxy);
  tmq_dal_grid_col_row(minx, miny, &col, &row);
  const auto coarse = IndexWriter::entry(row * 9 + col + 1, 0, 0, 2, 1, 1, g2, static_cast<int32_t>(grid2.size()));
  w.level(2, 1, w.append(coarse), static_cast<int32_t>(coarse.size()));
  write_file(dir + "IDX.QVD", w.bytes);

  TmqFile* file = tmq_file_open((dir + "IDX.QVD").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  TmqDalState s;
  for (const Level& l : levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    // Each level gets a fresh index object, while the state s is carried over from one level to
    // the next.
    auto r = std::make_unique<TmqDalLevelIndex>();
    ASSERT_TRUE(tmq_dal_level_index_read_header(r.get(), file, 0));
    int column = -1, line = -1;
    TmqDalIndexResult first, again;
    ASSERT_EQ(tmq_dal_load_level_index(&s, l.cell, file, r.get()), 0);
    ASSERT_TRUE(tmq_dal_level_index_cell_position(r.get(), &s, l.cell, &column, &line));
    ASSERT_EQ(tmq_dal_lookup_level_index(r.get(), column, line, &first), 0);
    EXPECT_EQ(first.row_word, 7000 + line);
    // The empty entry has no cells; the loaded one answers as before.
    EXPECT_EQ(tmq_dal_load_level_index(&s, l.empty, file, r.get()), kTmqDalNoData);
    ASSERT_EQ(tmq_dal_load_level_index(&s, l.cell, file, r.get()), 0);
    int column2 = -1, line2 = -1;
    ASSERT_TRUE(tmq_dal_level_index_cell_position(r.get(), &s, l.cell, &column2, &line2));
    // Had the empty entry's origin stayed in use, the row would be off by the number of cells in
    // one grid-key height.
    EXPECT_EQ(column2, column);
    EXPECT_EQ(line2, line);
    ASSERT_EQ(tmq_dal_lookup_level_index(r.get(), column2, line2, &again), 0);
    EXPECT_EQ(again.data_offset, first.data_offset);
    EXPECT_EQ(again.size[0], first.size[0]);
    // And the empty one still has none.
    EXPECT_EQ(tmq_dal_load_level_index(&s, l.empty, file, r.get()), kTmqDalNoData);
  }
  tmq_file_close(file);
}

TEST(LevelIndex, FiveSubTablesAreCached) {
  Fixture f = build("lisub");
  std::string path = f.dir + "IDX.QVD";
  TmqFile* file = tmq_file_open(path.c_str(), "rb");
  auto r = std::make_unique<TmqDalLevelIndex>();
  tmq_dal_level_index_read_header(r.get(), file, 0);
  TmqDalState s;
  ASSERT_EQ(tmq_dal_load_level_index(&s, f.cell1, file, r.get()), 0);
  TmqDalIndexResult res;
  // Fills the cache in order, which makes sub-table 0 the oldest.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[i], 392, 0, 0, &res), 0);
  // Change two sub-tables on disk: cached copies do not see it.
  auto bytes = f.file;
  // The row word is the first word of a sub-table, so these writes change what a new read reports
  // as row_word.
  wr_i32(&bytes[f.sub_offsets[0]], 4242);
  wr_i32(&bytes[f.sub_offsets[1]], 4343);
  write_file(path, bytes);
  // Served from memory: the answer is the old 900 + 1, not the 4343 now on disk.
  ASSERT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[1], 392, 0, 0, &res), 0);
  EXPECT_EQ(res.row_word, 901);
  // Five held at most: a sixth offset drops the oldest (the first), which is then read again.
  ASSERT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[5], 392, 0, 0, &res), 0);
  // The new value 4242 proves both that sub-table 0 was dropped and that it was read again through
  // the handle opened before the rewrite.
  ASSERT_EQ(tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[0], 392, 0, 0, &res), 0);
  EXPECT_EQ(res.row_word, 4242);
  tmq_file_close(file);
}

// Each case changes one thing in a fresh copy of the intact bytes and writes it under its own
// name. The index object and the state are reused, so the header is read anew for every file
// before the load.
TEST(LevelIndex, LimitsAndBadTables) {
  Fixture f = build("lilimits");
  auto r = std::make_unique<TmqDalLevelIndex>();
  TmqDalState s;
  // A level table of 13825 bytes makes the level unusable.
  auto bytes = f.file;
  namespace lh = test_fields::level_header;
  namespace ge = test_fields::grid_entry;
  wr_i32(&bytes[lh::kEntries + lh::kTableSize], 13825);
  write_file(f.dir + "A.QVD", bytes);
  TmqFile* file = tmq_file_open((f.dir + "A.QVD").c_str(), "rb");
  tmq_dal_level_index_read_header(r.get(), file, 0);
  EXPECT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), kTmqDalNoData);
  tmq_file_close(file);
  // Four slots per cell: the lookup refuses with 211.
  bytes = f.file;
  // The table's place is taken from the header, so the patches below hold even if the builder
  // appends its tables in another order.
  int32_t g4 = rd_i32(&bytes[lh::kEntries + lh::kTableOffset]);
  bytes[g4 + ge::kSize + ge::kSlots] = 4;  // the level's second grid entry
  write_file(f.dir + "B.QVD", bytes);
  file = tmq_file_open((f.dir + "B.QVD").c_str(), "rb");
  tmq_dal_level_index_read_header(r.get(), file, 0);
  // The load accepts the slot count; it is the lookup that refuses it.
  ASSERT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), 0);
  TmqDalIndexResult res;
  EXPECT_EQ(tmq_dal_lookup_level_index(r.get(), 0, 0, &res), kTmqDalBadData);
  tmq_file_close(file);
  // A cell table of 24833 bytes is taken as having none.
  bytes = f.file;
  wr_i32(&bytes[g4 + ge::kSize + ge::kTableSize], 24833);
  write_file(f.dir + "C.QVD", bytes);
  file = tmq_file_open((f.dir + "C.QVD").c_str(), "rb");
  tmq_dal_level_index_read_header(r.get(), file, 0);
  EXPECT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), kTmqDalNoData);
  tmq_file_close(file);
  // A grid entry claiming more rows than its cell table holds.
  bytes = f.file;
  wr_i16(&bytes[g4 + ge::kSize + ge::kRows], 3000);
  write_file(f.dir + "D.QVD", bytes);
  file = tmq_file_open((f.dir + "D.QVD").c_str(), "rb");
  tmq_dal_level_index_read_header(r.get(), file, 0);
  // Row 2999 lies within the claimed 3000 rows, so a range check against the entry lets it pass.
  // Only a comparison with the table's real length, 30 rows, can stop the lookup from reading past
  // the end.
  ASSERT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), 0);
  EXPECT_EQ(tmq_dal_lookup_level_index(r.get(), 0, 2999, &res), kTmqDalBadData);
  tmq_file_close(file);
  // Truncated files.
  bytes = f.file;
  // The 256 header bytes survive with 44 bytes of the first cell table. Both levels are thus still
  // listed, but their grid and coarse tables are gone, which is a failed read and not missing
  // data.
  bytes.resize(300);
  write_file(f.dir + "E.QVD", bytes);
  file = tmq_file_open((f.dir + "E.QVD").c_str(), "rb");
  tmq_dal_level_index_read_header(r.get(), file, 0);
  EXPECT_EQ(tmq_dal_load_level_index(&s, f.cell4, file, r.get()), kTmqDalReadFailed);
  EXPECT_EQ(tmq_dal_load_level_index(&s, f.cell1, file, r.get()), kTmqDalReadFailed);
  tmq_file_close(file);
}

TEST(LevelIndex, FuzzedIndexFilesNeverCrash) {
  Fixture f = build("lifuzz");
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(11);
  auto r = std::make_unique<TmqDalLevelIndex>();
  TmqDalState s;
  for (int round = 0; round < 300; ++round) {
    auto bytes = f.file;
    int flips = 1 + rng() % 12;
    for (int i = 0; i < flips; ++i) {
      // About a third of the changes are aimed at the 256 header bytes, which a position drawn
      // over the whole file would hit much less often.
      size_t at = rng() % 3 == 0 ? rng() % 256 : rng() % bytes.size();
      bytes[at] = static_cast<uint8_t>(rng());
    }
    // About one round in five also cuts the file, possibly down to zero bytes.
    if (rng() % 5 == 0) bytes.resize(rng() % bytes.size());
    write_file(f.dir + "F.QVD", bytes);
    TmqFile* file = tmq_file_open((f.dir + "F.QVD").c_str(), "rb");
    // The result is ignored on purpose: the calls below must cope with an index whose header could
    // not be read.
    tmq_dal_level_index_read_header(r.get(), file, 0);
    for (int32_t cell : {f.cell4, f.cell1, f.cell1 + 1}) {
      int rc = tmq_dal_load_level_index(&s, cell, file, r.get());
      EXPECT_TRUE(rc == 0 || rc == 202 || rc == 205 || rc == 211) << rc;
      TmqDalIndexResult res;
      // Values up to 39 go past both the 30 x 30 and the 8 x 8 table. The lookup runs even when
      // the load failed, so it also meets an index with nothing usable loaded.
      int c = static_cast<int>(rng() % 40), rw = static_cast<int>(rng() % 40);
      rc = tmq_dal_lookup_level_index(r.get(), c, rw, &res);
      EXPECT_TRUE(rc == 0 || rc == 205 || rc == 210 || rc == 211) << rc;
      tmq_dal_lookup_level_index_ex(r.get(), file, f.sub_offsets[rng() % 6], 392, c % 4, rw % 4, &res);
    }
    tmq_file_close(file);
  }
}

TEST(LevelIndex, UniqueCellsAndRecentAnswers) {
  int32_t list[3];
  int count = 0;
  EXPECT_EQ(tmq_dal_add_unique_cell(5, list, 3, &count), 1);
  // A duplicate returns 0, and so does a full list further down, so the return value alone does
  // not tell the two apart.
  EXPECT_EQ(tmq_dal_add_unique_cell(5, list, 3, &count), 0);
  EXPECT_EQ(tmq_dal_add_unique_cell(6, list, 3, &count), 1);
  EXPECT_EQ(tmq_dal_add_unique_cell(7, list, 3, &count), 1);
  EXPECT_EQ(tmq_dal_add_unique_cell(8, list, 3, &count), 0);
  EXPECT_EQ(count, 3);
  TmqDalState s;
  int answer = -1;
  EXPECT_EQ(tmq_dal_recent_cell_get(&s, 1, &answer), 0);
  // Thirty answers for cells 100 to 129 go in and 24 stay, so 106 is the oldest one kept and 105
  // the last one dropped. Cell 129 has answer 29 % 2 = 1.
  for (int i = 0; i < 30; ++i) tmq_dal_recent_cell_put(&s, 100 + i, i % 2);
  EXPECT_EQ(s.recent_count, 24);
  EXPECT_EQ(tmq_dal_recent_cell_get(&s, 129, &answer), 1);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(tmq_dal_recent_cell_get(&s, 105, &answer), 0);  // dropped
  tmq_dal_recent_cell_put(&s, 129, 0);                      // newest first wins
  EXPECT_EQ(tmq_dal_recent_cell_get(&s, 129, &answer), 1);
  EXPECT_EQ(answer, 0);
  s.recent_count = 99;  // invalid length is reset
  EXPECT_EQ(tmq_dal_recent_cell_get(&s, 129, &answer), 0);
  EXPECT_EQ(s.recent_count, 0);
}

// An index of level 2 only: one coarse entry whose grid table holds the grid
// entry of the cell D, 8 x 8 cells with the last-slot flag on odd columns.
struct DetailFixture {
  std::string dir;
  // fine is a level-1 cell in the corner of the level-2 cell d.
  int32_t d, fine;
  // The column of d in the cell table, from 0 to 7. An odd one means that its slot is flagged.
  int column;
};

DetailFixture build_detail(const std::string& tag, int column) {
  DetailFixture f;
  f.dir = fresh_dir(tag);
  f.column = column;
  int32_t w2, h2;
  tmq_dal_get_level_cell_size(2, &w2, &h2);
  // D: a level-2 cell in the middle of its grid-key cell.
  int32_t gx = kTmqWorldMinX + 14400000 * 50, gy = kTmqWorldMinY + 9600000 * 30;
  // The extra 10 puts the point inside the cell and not on its edge, where it could fall to a
  // neighbour. The cell lies in row 3 of the entry whose origin is (gx, gy).
  f.d = tmq_dal_point_to_cell_shifted(2, gx + column * w2 + 10, gy + 3 * h2 + 10);
  int32_t minx, miny, maxx, maxy;
  tmq_dal_cell_to_rect_shifted(f.d, &minx, &miny, &maxx, &maxy);
  f.fine = tmq_dal_point_to_cell_shifted(1, minx + 5, miny + 5);
  IndexWriter w;
  auto ct = IndexWriter::cell_table(8, 8, 1, true);
  int32_t ct_at = w.append(ct);
  // The origin is the same (gx, gy) from which d was placed, which is what makes d land on the
  // requested column.
  auto grid = IndexWriter::entry(tmq_dal_grid_key(2, minx, miny), gx, gy, 8, 8, 1, ct_at, static_cast<int32_t>(ct.size()));
  int32_t g_at = w.append(grid);
  int32_t col, row;
  tmq_dal_grid_col_row(minx, miny, &col, &row);
  auto coarse = IndexWriter::entry(row * 9 + col + 1, 0, 0, 1, 1, 1, g_at, static_cast<int32_t>(grid.size()));
  int32_t c_at = w.append(coarse);
  w.level(2, 1, c_at, static_cast<int32_t>(coarse.size()));
  write_file(f.dir + "IDX.QVD", w.bytes);
  return f;
}

TEST(LevelIndex, WhichCellHoldsTheDetail) {
  // Column 2 is unflagged and column 3 flagged, so each expected answer is checked both ways.
  for (int column : {2, 3}) {
    DetailFixture f = build_detail("detail" + std::to_string(column), column);
    TmqFile* file = tmq_file_open((f.dir + "IDX.QVD").c_str(), "rb");
    auto r = std::make_unique<TmqDalLevelIndex>();
    tmq_dal_level_index_read_header(r.get(), file, 0);
    TmqDalState s;
    // The state keeps the raw pointers, so the file and the index object must outlive the calls
    // made through s.
    s.index_detail1 = {file, r.get()};
    int answer = -1;
    ASSERT_EQ(tmq_dal_cell_holds_detail(&s, f.fine, 0, &answer), 0);
    EXPECT_EQ(answer, column % 2) << column;  // level 1: the flag
    ASSERT_EQ(tmq_dal_cell_holds_detail(&s, f.d, 0, &answer), 0);
    EXPECT_EQ(answer, 1 - column % 2);  // level 2: its negation
    EXPECT_EQ(tmq_dal_cell_holds_detail(&s, tmq_dal_point_to_cell_shifted(4, 0, 0), 0, &answer), 210);
    int32_t list[4];
    int count = 0;
    EXPECT_EQ(tmq_dal_add_listed_cells(&s, f.fine, f.d, list, 4, &count, 1), 1);
    // Which cell is listed here decides the next call: if the fine cell is already in the list,
    // adding it again gives 0; if d is, the fine cell is new and gives 1.
    EXPECT_EQ(list[0], column % 2 ? f.fine : f.d);
    // Kind 7 without its index adds the fine cell.
    EXPECT_EQ(tmq_dal_add_listed_cells(&s, f.fine, f.d, list, 4, &count, 7), column % 2 ? 0 : 1);
    tmq_file_close(file);
  }
}

TEST(LevelIndex, UpdateTablesDecideFirst) {
  DetailFixture f = build_detail("detailupd", 2);  // the index says: level-2 cell holds it
  std::string dir = f.dir;
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(6, 8, "UnitData")};
  auto p = params(dir, "UPD", 1000, cols, 8);
  // The table is created inside this work area, which therefore has to stay alive until the table
  // is closed.
  WorkArea w(tmq_cdt_get_work_size(1000, 16, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  uint8_t key[8];
  // The row is filed under the level-2 cell, yet the queries below pass the level-1 cell and still
  // find it.
  wr_i32(key, f.d);
  wr_i32(key + 4, 13);
  ASSERT_NE(tmq_cdt_find_or_insert(w.table(), key), nullptr);
  // No key is passed, so the value goes into the row just inserted; the insert has to come first.
  ASSERT_EQ(tmq_cdt_set_column(w.table(), 1, "unit", 4), 4);
  TmqFile* file = tmq_file_open((f.dir + "IDX.QVD").c_str(), "rb");
  auto r = std::make_unique<TmqDalLevelIndex>();
  tmq_dal_level_index_read_header(r.get(), file, 0);
  TmqDalState s;
  s.index_detail1 = {file, r.get()};
  s.updates[0] = {w.table(), 'C'};
  s.update_count = 1;
  EXPECT_EQ(tmq_dal_cell_in_updates(&s, f.fine, 1), 0);  // letters C/D switched off
  s.update_flags[1] = 1;
  EXPECT_EQ(tmq_dal_cell_in_updates(&s, f.fine, 1), 1);
  int answer = -1;
  ASSERT_EQ(tmq_dal_cell_holds_detail(&s, f.fine, 0, &answer), 0);
  // Column 2 is unflagged, so the index alone would give 0 for the fine cell. The update row turns
  // that into 1, and the level-2 answer below into 0.
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(tmq_dal_cell_holds_detail(&s, f.d, 0, &answer), 0);
  EXPECT_EQ(answer, 0);
  int32_t list[2];
  int count = 0;
  EXPECT_EQ(tmq_dal_add_listed_cells(&s, f.fine, f.d, list, 2, &count, 1), 1);
  EXPECT_EQ(list[0], f.fine);  // the update row has data: the fine cell
  // The state still points at this table, so it is closed only after the last query.
  tmq_cdt_close(w.table());
  tmq_file_close(file);
}

}  // namespace
