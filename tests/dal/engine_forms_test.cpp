// The partition form and the package-store form of a data set: every unit the
// writer put in comes back through the partition index and the partition files.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/table_store/table_store.h"
#include "dal/table_store/update_tables.h"
#include "engine_test_util.h"
#include "table_test_util.h"

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

// Partition form served end to end: the town is written, turned into partition files, opened, and
// each non-empty unit is loaded and compared byte for byte with what the writer holds in
// town.cells. The later blocks cover the answers for units that are not there: the parent's block,
// 205, 217, or a length of 0.
TEST(EngineForms, PartitionFormServesEveryUnitIncludingSubCells) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partition"), 1, 6));
  ASSERT_GT(town.stats.dense_cells, 0u);
  // The form is settled when the data set is opened, so the partition files must be in the folder
  // before tmq_dal_open_data_set runs.
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  Engine e(town.dir, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->form, kTmqFormPartition);
  EXPECT_EQ(w->object_count, 0);
  size_t level1 = 0, total = 0;
  for (const auto& [key, blocks] : town.cells) {
    const int32_t id = Town::id_of(key);
    for (const auto& [layer, raw] : blocks.layers) {
      // Empty layers are left out because tmq_dal_find_cell_unit answers 0 for a unit it does not
      // find, and a length of 0 could not be told from that.
      if (raw.empty()) continue;
      EXPECT_EQ(tmq_dal_find_cell_unit(w, id, layer), static_cast<int32_t>(raw.size())) << id << "/" << layer;
      TmqDalBlock* b = nullptr;
      ASSERT_EQ(tmq_dal_load_unit(w, id, layer, &b), 0) << "cell " << id << " level " << key.level << " layer " << layer;
      ASSERT_EQ(b->length, static_cast<int32_t>(raw.size()));
      EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
      EXPECT_EQ(b->origin, 1);
      // Each successful load is paired with one give-back under the same cell id and layer, and
      // b->data is read only before it.
      EXPECT_EQ(tmq_dal_give_back(w, id, layer), 0);
      ++total;
      if (key.level == 1) ++level1;
    }
  }
  // Both counters guard against an empty pass: without them a town with no level-1 cells, or with
  // hardly any units, would go through the loop and prove nothing.
  EXPECT_GT(level1, 0u);
  EXPECT_GT(total, 20u);
  // A level-1 cell without its own area unit gets its level-2 parent's block.
  for (const auto& [key, blocks] : town.cells) {
    if (key.level != 2 || !blocks.layers.count(0) || blocks.layers.at(0).empty()) continue;
    // A level-2 cell covers 4 by 4 level-1 cells, so the parent at column 3, row 2 has its first
    // child at column 12, row 8. The point 5 units inside the parent's corner falls in that child,
    // and the parent is passed over if the town holds the child as a cell of its own.
    mapc::CellRect r = mapc::cell_rect(2, key.col, key.row);
    int32_t child = tmq_dal_point_to_cell(1, r.x0 + 5, r.y0 + 5);
    if (town.cells.count(mapc::CellKey{1, key.col * 4, key.row * 4})) continue;
    TmqDalBlock* pb = nullptr;
    ASSERT_EQ(tmq_dal_load_unit(w, child, 0, &pb), 0);
    EXPECT_EQ(pb->cell_id, Town::id_of(key));
    // The block carries the parent's id, so it is given back under pb->cell_id and not under the
    // child id that was asked for.
    tmq_dal_give_back(w, pb->cell_id, 0);
    break;
  }
  // A layer the cell does not have, and a cell outside the data set.
  const auto& [key, blocks] = *town.cells.rbegin();
  TmqDalBlock* b = nullptr;
  // Layer 8 is missing in two ways: the last cell of the map answers 205 here, while a level-2
  // cell that has a layer 0 unit answers 217 further down. A caller that treats absent data as
  // normal has to accept both.
  EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(key), 8, &b), 205);
  EXPECT_EQ(tmq_dal_load_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2, &b), 205);
  // A cell whose partition lists road data but not the layer: absent for this cell.
  for (const auto& [k2, bl2] : town.cells)
    if (k2.level == 2 && bl2.layers.count(0) && !bl2.layers.at(0).empty()) {
      EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(k2), 8, &b), 217);
      break;
    }
  // The length query has no status codes: a cell outside the data set gives 0, where loading the
  // same unit gave 205.
  EXPECT_EQ(tmq_dal_find_cell_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2), 0);
}

// One unit gets a changed copy in an update table under PATCHES while the partition files keep the
// old bytes. The engine must return the changed copy for that unit and go on reading other units
// from the partition files.
TEST(EngineForms, PartitionUpdateTableComesBeforeThePartitionFiles) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partupdate")));
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  // The loop has no break, so the last matching cell becomes the target. The size condition also
  // keeps byte 21, changed below, inside the block. The pointer refers to a key inside town.cells
  // and stays valid as long as that map is not altered.
  const mapc::CellKey* target = nullptr;
  for (const auto& [key, blocks] : town.cells)
    if (key.level == 2 && blocks.layers.count(2) && blocks.layers.at(2).size() > 72) target = &key;
  ASSERT_NE(target, nullptr);
  const int32_t id = Town::id_of(*target);
  std::vector<uint8_t> newer = town.cells.at(*target).layers.at(2);
  // XOR with 0xFF flips all eight bits, so the byte differs whatever it was, for example 0x12
  // becomes 0xED. The change is made in a copy, and town.cells keeps the old block.
  newer[21] ^= 0xFF;
  // n starts as the worst-case packed size and compress2 overwrites it with the real one. The
  // buffer is then cut to n, because packed.size() is later passed as the length of the column.
  uLongf n = compressBound(static_cast<uLong>(newer.size()));
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, newer.data(), static_cast<uLong>(newer.size()), 9), Z_OK);
  packed.resize(n);
  std::filesystem::create_directories(town.dir + "/PATCHES");
  // The array is zeroed and at most 31 bytes are copied, so a terminating zero remains even when
  // the version string is 32 bytes or longer.
  char version[32] = {};
  std::memcpy(version, town.model.version.data(), std::min<size_t>(31, town.model.version.size()));
  char name[512];
  tmq_dal_make_patch_table_name(town.dir.c_str(), '/', version, 1, 'C', name, sizeof name, "", 1);
  std::string full = name;
  // The position in this list is the column number used by tmq_cdt_set_column below: 0 is the key,
  // 1 the packed block, 2 its unpacked length.
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  // The full name is split after its last slash: "d/PATCHES/T" gives the folder "d/PATCHES/",
  // slash included, and the table name "T".
  auto p = dal_test::params(full.substr(0, full.rfind('/') + 1), full.substr(full.rfind('/') + 1), 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  uint8_t k[8];
  // The 8-byte key is the cell id in the first four bytes and the layer, here 2, in the last four.
  wr_i32(k, id);
  wr_i32(k + 4, 2);
  // The set_column calls take no key, so the row has to be found or inserted first; they fill the
  // row this call selected.
  ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
  ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, packed.data(), static_cast<int32_t>(packed.size())), 0);
  int32_t unpacked = static_cast<int32_t>(newer.size());
  ASSERT_EQ(tmq_cdt_set_column(wa.table(), 2, &unpacked, 4), 4);
  // The table is closed before the Engine is built, so the engine meets a finished table when it
  // opens the data set.
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);

  Engine e(town.dir, 16 << 20);
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(e.work->form, kTmqFormPartition);
  EXPECT_EQ(e.work->partitions_with_updates, 1);
  EXPECT_EQ(rd_u16(e.work->partition_records + 2), 1);
  // The length query looks in the update table too and reports the unpacked length from column 2,
  // not the size of the packed bytes.
  EXPECT_EQ(tmq_dal_find_cell_unit(e.work, id, 2), unpacked);
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(e.work, id, 2, &b), 0);
  EXPECT_EQ(b->data[21], newer[21]);
  // The low four bits of flags tell the source apart: 2 for this block from the update table, 0
  // for the block read from a partition file at the end of the test. The origin is 1 even for the
  // updated block.
  EXPECT_EQ(b->flags & 0xF, 2u);
  EXPECT_EQ(b->origin, 1);
  tmq_dal_give_back(e.work, id, 2);
  // Other units still come from the partition files.
  const auto& [key0, blocks0] = *town.cells.rbegin();
  const auto& [layer0, raw0] = *blocks0.layers.begin();
  ASSERT_EQ(tmq_dal_load_unit(e.work, Town::id_of(key0), layer0, &b), 0);
  EXPECT_EQ(0, std::memcmp(b->data, raw0.data(), raw0.size()));
  EXPECT_EQ(b->flags & 0xF, 0u);
}

TEST(EngineForms, DamagedPartitionIndexGivesStatusesNeverACrash) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partdamage"), 1, 6));
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  const std::vector<uint8_t> sts = engine_test::read_file(town.dir + "/NAVISTS.QVD");
  const std::vector<uint8_t> pm = engine_test::read_file(town.dir + "/P1M.QVD");
  // The fixed seed gives the same sequence of damage on each run, so a failing round can be
  // repeated.
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    // Each round starts from the undamaged bytes read above, so damage does not pile up from one
    // round to the next.
    std::vector<uint8_t> a = sts, b = pm;
    for (int k = 0; k < 6; ++k) {
      // The first 2048 bytes of the index are left alone and the damage falls from the level
      // header onwards. With 10000 bytes and a draw of 20000 the position is 2048 + 20000 % 7952 =
      // 6144. The partition file may be hit at any byte.
      a[2048 + rng() % (a.size() - 2048)] = static_cast<uint8_t>(rng());
      b[rng() % b.size()] = static_cast<uint8_t>(rng());
    }
    // Rounds 2, 5, 8 and 11 also cut the index short, to a length between 2048 and one byte less
    // than the full size.
    if (round % 3 == 2) a.resize(2048 + rng() % (a.size() - 2048));
    engine_test::write_file(town.dir + "/NAVISTS.QVD", a);
    engine_test::write_file(town.dir + "/P1M.QVD", b);
    Engine e(town.dir, 16 << 20);
    tmq_dal_open_data_set(e.work);
    for (const auto& [key, blocks] : town.cells)
      for (const auto& [layer, raw] : blocks.layers) {
        TmqDalBlock* blk = nullptr;
        // A load may succeed with the block of another cell, such as the parent, so the give-back
        // below uses blk->cell_id. A failed load has nothing to give back.
        int rc = tmq_dal_load_unit(e.work, Town::id_of(key), layer, &blk);
        ASSERT_TRUE(rc == 0 || rc == 202 || rc == 205 || rc == 208 || rc == 209 || rc == 210 || rc == 211 || rc == 217)
            << rc;
        if (rc == 0) tmq_dal_give_back(e.work, blk->cell_id, layer);
      }
    // Checked after all loads of the round, so loads that failed midway must also have left the
    // cache's own bookkeeping intact.
    EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  }
}

TEST(EngineForms, PartitionFileMissingGivesNoData) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partmissing")));
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  // Only the second file of partition 1 goes; the index still lists its units. Opening must still
  // recognise the partition form, and the loss shows only when a unit of that file is loaded.
  std::filesystem::remove(town.dir + "/P1N.QVD");
  Engine e(town.dir, 16 << 20);
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(e.work->form, kTmqFormPartition);
  for (const auto& [key, blocks] : town.cells)
    for (const auto& [layer, raw] : blocks.layers) {
      // Level-1 cells are left out: their loads can be answered with the block of the level-2
      // parent, so their status says less about the missing file.
      if (raw.empty() || key.level < 2) continue;
      TmqDalBlock* b = nullptr;
      int rc = tmq_dal_load_unit(e.work, Town::id_of(key), layer, &b);
      if (engine_test::second_file_layer(layer)) EXPECT_EQ(rc, 205);
      else if (rc == 0) tmq_dal_give_back(e.work, Town::id_of(key), layer);
    }
}

TEST(EngineForms, LevelHeaderCountingEightLevelsIndexesNothing) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("levelcount")));
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  std::vector<uint8_t> sts = engine_test::read_file(town.dir + "/NAVISTS.QVD");
  // The level count is a 32-bit value at byte 2048 of the index. With 8 in it, even a unit that
  // the writer did put in is answered with 205 by the index lookup.
  wr_i32(sts.data() + 2048, 8);
  engine_test::write_file(town.dir + "/NAVISTS.QVD", sts);
  Engine e(town.dir, 16 << 20);
  tmq_dal_open_data_set(e.work);
  const auto& [key, blocks] = *town.cells.rbegin();
  TmqDalUnitPlace place;
  EXPECT_EQ(tmq_dal_find_unit_in_index(e.work, Town::id_of(key), blocks.layers.begin()->first, &place), 205);
}

// The table of open partition files has eight places. Partitions 1 to 8 fill it, asking for 1
// again makes 2 the one unused for longest, and opening 9 then pushes out 2 and not 1.
TEST(EngineForms, OpenPartitionTableEvictsTheOldestOfEight) {
  std::string dir = engine_test::fresh_dir("openparts");
  // Three arbitrary bytes are enough, as the test only opens these files and reads no unit from
  // them.
  for (int i = 1; i <= 9; ++i) engine_test::write_file(dir + "/P" + std::to_string(i) + "M.QVD", {1, 2, 3});
  Engine e(dir, 1 << 20);
  tmq_dal_open_data_set(e.work);
  TmqFile* first = tmq_dal_open_partition_file(e.work, 1, 0);
  ASSERT_NE(first, nullptr);
  for (int i = 2; i <= 8; ++i) ASSERT_NE(tmq_dal_open_partition_file(e.work, i, 0), nullptr);
  EXPECT_EQ(tmq_dal_open_partition_file(e.work, 1, 0), first);  // a hit refreshes partition 1
  ASSERT_NE(tmq_dal_open_partition_file(e.work, 9, 0), nullptr);
  bool has1 = false, has2 = false;
  // A place counts only when its handle is set; the partition number of a place without a handle
  // is ignored.
  for (const auto& p : e.work->open_partitions) {
    has1 |= p.handle != nullptr && p.partition == 1;
    has2 |= p.handle != nullptr && p.partition == 2;
  }
  EXPECT_TRUE(has1);
  EXPECT_FALSE(has2);  // the one used longest ago went
}

// The store is built by hand in three steps: a range row 1001 that holds order 7, a row tying each
// cell to order 7, and the table NVA_7 with the units themselves. The engine has to follow that
// chain from a cell id and a layer to the bytes.
TEST(EngineForms, PackageStoreFormReadsUnitsFromTheDistrictTables) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("store")));
  std::string dir = town.dir + "/";
  // The 16 spare bytes leave room to round the start up to a multiple of 16: an address ending in
  // 0x1003 becomes 0x1010. At most 15 bytes are lost, so the full work size still fits behind it.
  std::vector<uint8_t> nv_mem(static_cast<size_t>(tmq_nv_get_work_size()) + 16);
  auto* nv_area = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(nv_mem.data()) + 15) / 16 * 16);
  // Success is 1 here, unlike the tmq_cdt create and close calls, which return 0.
  ASSERT_EQ(tmq_nv_init(nv_area, tmq_nv_get_work_size(), town.dir.c_str(), 1), 1);
  auto* nv = static_cast<TmqNvRange*>(nv_area);
  uint8_t key4[4];
  wr_i32(key4, 1001);
  ASSERT_NE(tmq_cdt_find_or_insert(nv->range, key4), nullptr);
  int32_t order = 7;
  ASSERT_EQ(tmq_cdt_set_column(nv->range, 1, &order, 4), 4);
  for (const auto& [key, blocks] : town.cells) {
    uint8_t k[8];
    wr_i32(k, Town::id_of(key));
    wr_i32(k + 4, order);
    ASSERT_NE(tmq_cdt_find_or_insert(nv->cells, k), nullptr);
  }
  // Closing comes before the Engine is built, which opens the same store again from the folder.
  tmq_nv_close(nv);
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(dir, "NVA_7", 100000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(100000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  size_t rows = 0;
  for (const auto& [key, blocks] : town.cells)
    for (const auto& [layer, raw] : blocks.layers) {
      // NVA_7 takes only units whose layer belongs to letter 'A'; the others get no row. The
      // read-back loop below does not filter by letter and expects each non-empty unit of the town
      // to load.
      if (raw.empty() || tmq_nv_table_letter(layer) != 'A') continue;
      uint8_t k[8];
      tmq_nv_make_unit_key(Town::id_of(key), order, layer, k);
      ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
      // The block is stored as it is and the UnzipSize column is not set; such a unit must come
      // back with its stored bytes and length. The update tables in the other tests hold packed
      // blocks and do set that column.
      ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, raw.data(), static_cast<int32_t>(raw.size())), 0);
      ++rows;
    }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  ASSERT_GT(rows, 10u);

  Engine e(town.dir, (4 << 20) + tmq_nv_get_work_size());  // the store's region lies in the block too
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(e.work->form, kTmqFormPackageStore);
  ASSERT_NE(e.work->state.nv, nullptr);
  for (const auto& [key, blocks] : town.cells)
    for (const auto& [layer, raw] : blocks.layers) {
      if (raw.empty()) continue;
      TmqDalBlock* b = nullptr;
      ASSERT_EQ(tmq_dal_load_unit(e.work, Town::id_of(key), layer, &b), 0);
      ASSERT_EQ(b->length, static_cast<int32_t>(raw.size()));
      EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
      // The origin is the key of the range row, 1001, where units of the partition form report 1.
      EXPECT_EQ(b->origin, 1001);
      tmq_dal_give_back(e.work, Town::id_of(key), layer);
    }
}

// The same folder, with one newer block in an update table, is opened twice, once with the
// letter's switch on and once with it off. Only the switch may decide whether the new or the old
// block is served.
TEST(EngineForms, UpdateTablesComeFirstWhenTheirLettersAreSwitchedOn) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("updates")));
  // One level-2 road cell gets a newer block in an update table lettered 'A'.
  const mapc::CellKey* target = nullptr;
  for (const auto& [key, blocks] : town.cells)
    if (key.level == 2 && blocks.layers.count(2) && blocks.layers.at(2).size() > 72) target = &key;
  ASSERT_NE(target, nullptr);
  const int32_t id = Town::id_of(*target);
  std::vector<uint8_t> newer = town.cells.at(*target).layers.at(2);
  newer[20] ^= 0xFF;  // a reserved byte: the block stays readable
  uLongf packed_size = compressBound(static_cast<uLong>(newer.size()));
  std::vector<uint8_t> packed(packed_size);
  ASSERT_EQ(compress2(packed.data(), &packed_size, newer.data(), static_cast<uLong>(newer.size()), 9), Z_OK);
  packed.resize(packed_size);
  std::filesystem::create_directories(town.dir + "/PATCHES");
  char name[512];
  char version[32] = {};
  std::memcpy(version, town.model.version.data(), std::min<size_t>(31, town.model.version.size()));
  tmq_dal_make_patch_table_name(town.dir.c_str(), '/', version, 0, 'A', name, sizeof name, "", 1);
  std::string full = name;
  std::string folder = full.substr(0, full.rfind('/') + 1), table = full.substr(full.rfind('/') + 1);
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(folder, table, 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  uint8_t k[8];
  wr_i32(k, id);
  wr_i32(k + 4, 2);
  // The key is again cell id and layer; the row must be selected before its columns are set.
  ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
  ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, packed.data(), static_cast<int32_t>(packed.size())), 0);
  int32_t unpacked = static_cast<int32_t>(newer.size());
  ASSERT_EQ(tmq_cdt_set_column(wa.table(), 2, &unpacked, 4), 4);
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);

  for (int sw : {1, 0}) {
    Engine e(town.dir, 8 << 20);
    // The switch is set between building the Engine and opening the data set. Entry 1 is the one
    // that governs the letter 'A' used in the table name.
    e.work->update_switch[1] = static_cast<uint8_t>(sw);
    tmq_dal_open_data_set(e.work);
    // The table is counted with the switch off as well, so the switch acts on the lookup and not
    // on whether the table is found.
    ASSERT_EQ(e.work->state.update_count, 1);
    EXPECT_EQ(tmq_dal_find_unit_in_updates(e.work, id, 2), sw ? unpacked : 0);
    TmqDalCell c;
    // This call takes no work pointer, so it depends on the Engine object of the current round
    // being alive. The cell it fills has to be released before that engine goes.
    ASSERT_EQ(tmq_dal_get_cell(id, 2, &c), 0);
    EXPECT_EQ(c.data[20], sw ? newer[20] : town.cells.at(*target).layers.at(2)[20]);
    EXPECT_EQ(c.unit_flag, sw ? 1 : 0);
    tmq_dal_release_cell(&c);
  }
}

// The compiler's partition writer and the fixture writer, written from the
// format description on its own, lay out the same bytes, dense cells and
// their sub-cell directories included.
TEST(EngineForms, CompilerPartitionFilesEqualTheFixtureWriters) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partcmp"), 1, 6));
  ASSERT_GT(town.stats.dense_cells, 0u);
  // Two partition numbers are compared, so a writer that took the number for granted would fail on
  // one of them. Each has its own folder, which keeps the two sets of files apart.
  for (int32_t partition : {1, 4}) {
    const std::string folder = town.dir + "/p" + std::to_string(partition);
    std::filesystem::create_directories(folder);
    engine_test::write_partition_set(town.cells, folder, mapc::kDefaultScrambleType, town.model.version, partition);
    std::map<std::string, std::vector<uint8_t>> files;
    // This writer fills a map from file name to bytes instead of writing to disk, so the fixture's
    // files are read back for the comparison.
    mapc::write_partition_files(town.cells, mapc::kDefaultScrambleType, town.model.version, partition, files);
    ASSERT_EQ(files.size(), 4u);
    for (const auto& [name, bytes] : files)
      EXPECT_TRUE(engine_test::read_file(folder + "/" + name) == bytes) << name << " of partition " << partition;
  }
}

// mapc --partition-form: the engine opens the set in partition form and every
// unit of the map-file form of the same compile comes back unchanged; a
// later compile in map-file form into the folder leaves no partition file.
TEST(EngineForms, CompiledPartitionFormServesTheUnitsOfTheMapFiles) {
  const std::string dir = engine_test::fresh_dir("compiledpart");
  const mapc::MapModel model = mapc::make_synthetic_town(2);
  auto compile = [&](const std::string& out, bool partition_form) {
    mapc::WriteOptions opt;
    opt.road_network = true;
    opt.partition_form = partition_form;
    mapc::CompileStats stats;
    std::string err;
    EXPECT_TRUE(mapc::compile_model(model, out, opt, stats, err)) << err;
  };
  // Both forms are compiled from the same model with the same options except partition_form, so a
  // difference in a unit's bytes can only stem from the form.
  compile(dir + "/files", false);
  compile(dir + "/parts", true);
  EXPECT_FALSE(std::filesystem::exists(dir + "/parts/MAPAREA.QVD"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/parts/MAPROAD.QVD"));
  // The limits start inverted, so the first road point replaces all four. They end as the smallest
  // box around the road points.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const mapc::Road& r : model.roads)
    for (const mapc::MapPoint& p : r.points) {
      x0 = std::min<int64_t>(x0, p.x), x1 = std::max<int64_t>(x1, p.x);
      y0 = std::min<int64_t>(y0, p.y), y1 = std::max<int64_t>(y1, p.y);
    }
  // Every cell of levels 1 to 7 over the town, with the units of the area
  // and road files.
  std::set<int32_t> ids;
  for (int level = 1; level <= 7; ++level) {
    const mapc::LevelDef& ld = mapc::level_def(level);
    // Steps of half a cell, carried one cell beyond the far edge, cannot jump over a cell. With a
    // width of 100 and x from 30 to 250 the samples are 30, 80 and so on to 330, which touch
    // columns 0 to 3. The set drops the ids met more than once.
    for (int64_t y = y0; y <= y1 + ld.cell_h; y += ld.cell_h / 2)
      for (int64_t x = x0; x <= x1 + ld.cell_w; x += ld.cell_w / 2)
        ids.insert(tmq_dal_point_to_cell(level, static_cast<int32_t>(x), static_cast<int32_t>(y)));
  }
  std::map<std::pair<int32_t, int>, std::vector<uint8_t>> units;
  {
    Engine e(dir + "/files", 16 << 20);
    tmq_dal_open_data_set(e.work);
    ASSERT_EQ(e.work->form, kTmqFormMapFile);
    for (int32_t id : ids)
      for (int layer : {0, 1, 2, 3, 4, 5, 7, 22, 33, 38, 39, 47, 48}) {
        TmqDalBlock* b = nullptr;
        // A block whose cell_id differs is an answer borrowed from another cell. It is not
        // recorded, so the map holds only units under the cell they belong to.
        if (tmq_dal_load_unit(e.work, id, layer, &b) != 0 || b->cell_id != id) continue;
        // The bytes are copied, because the block belongs to the engine's cache and this engine
        // ends with the enclosing scope.
        units[{id, layer}].assign(b->data, b->data + b->length);
        tmq_dal_give_back(e.work, id, layer);
      }
  }
  ASSERT_GT(units.size(), 10u);
  {
    Engine e(dir + "/parts", 16 << 20);
    tmq_dal_open_data_set(e.work);
    ASSERT_EQ(e.work->form, kTmqFormPartition);
    for (const auto& [at, bytes] : units) {
      TmqDalBlock* b = nullptr;
      // The map files keep layers 4 and 5 in one slot, which answers for
      // both codes; the partition files list each unit under its own.
      int layer = at.second;
      int st = tmq_dal_load_unit(e.work, at.first, layer, &b);
      if (st != 0 && (layer == 4 || layer == 5)) {
        // 9 - layer turns 4 into 5 and 5 into 4. The variable keeps the code that worked, so the
        // give-back below names the layer that was really loaded.
        layer = 9 - layer;
        st = tmq_dal_load_unit(e.work, at.first, layer, &b);
      }
      ASSERT_EQ(st, 0) << at.first << "/" << at.second;
      EXPECT_TRUE(std::vector<uint8_t>(b->data, b->data + b->length) == bytes) << at.first << "/" << at.second;
      tmq_dal_give_back(e.work, at.first, layer);
    }
  }
  // Compiling into the same folder again must clear away the partition files, or the folder would
  // hold both forms at the next open.
  compile(dir + "/parts", false);
  EXPECT_FALSE(std::filesystem::exists(dir + "/parts/NAVIPKG.QVD"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/parts/P1M.QVD"));
  Engine e(dir + "/parts", 16 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(e.work->form, kTmqFormMapFile);
}

#endif

#ifdef NAVI_HAVE_MAPC
TEST(EngineForms, ThreeMapSetsServeTheirLayersFromTheirOwnFolders) {
  Town town;
  std::string base = engine_test::fresh_dir("multiset");
  ASSERT_TRUE(town.write(base + "/set1"));
  for (const char* s : {"/set2", "/set3"}) {
    std::filesystem::create_directories(base + s);
    for (const auto& entry : std::filesystem::directory_iterator(base + "/set1"))
      std::filesystem::copy_file(entry.path(), base + s + "/" + entry.path().filename().string());
  }
  // Areas of requests of map set 1 come from set 1's area file: the copy in
  // set 2 is damaged and must not be read.
  std::vector<uint8_t> area = engine_test::read_file(base + "/set2/MAPAREA.QVD");
  // Everything after the first 256 bytes is overwritten with a repeating pattern: byte 256 becomes
  // 0, byte 257 becomes 7. An area block read from this copy would fail the memcmp below.
  for (size_t i = 256; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i * 7);
  engine_test::write_file(base + "/set2/MAPAREA.QVD", area);
  Engine e(base, 8 << 20);
  TmqDalWork* w = e.work;
  // The three folders are registered under their set numbers after the Engine is built and before
  // the open, which takes the number of sets from them.
  ASSERT_NE(tmq_dal_path_put(&w->paths, (base + "/set1").c_str(), 1), nullptr);
  ASSERT_NE(tmq_dal_path_put(&w->paths, (base + "/set2").c_str(), 2), nullptr);
  ASSERT_NE(tmq_dal_path_put(&w->paths, (base + "/set3").c_str(), 3), nullptr);
  std::filesystem::remove(base + "/set1/NAVISTS.QVD");
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->state.multi_set, 3);
  ASSERT_FALSE(w->refused);
  ASSERT_EQ(w->form, kTmqFormMapFile);
  size_t checked = 0;
  for (const auto& [key, blocks] : town.cells) {
    // Kinds 0 and 2 match layers 0 and 2. With several map sets their blocks are cached under the
    // layer plus 100, hence 100 and 102 in the lookup below, which is made while the cell is still
    // held.
    for (int kind : {0, 2}) {
      auto it = blocks.layers.find(kind == 0 ? 0 : 2);
      if (it == blocks.layers.end() || it->second.size() <= 72) continue;
      TmqDalCell c;
      ASSERT_EQ(tmq_dal_get_cell(Town::id_of(key), kind, &c), 0);
      ASSERT_EQ(c.size, static_cast<int32_t>(it->second.size()));
      EXPECT_EQ(0, std::memcmp(c.data, it->second.data(), it->second.size()));
      // Requests of several map sets use the shifted layer codes.
      EXPECT_NE(tmq_dal_find_block(&w->cache, c.cell_id, kind == 0 ? 100 : 102), nullptr);
      EXPECT_EQ(tmq_dal_release_cell(&c), 0);
      ++checked;
    }
  }
  EXPECT_GT(checked, 10u);
}
#endif

TEST(EngineForms, OutsideLockReplacesTheBusyFlag) {
  Engine e(engine_test::fresh_dir("outside"), 1 << 20);
  struct Lock {
    int locks = 0, unlocks = 0;
    bool refuse = false;
  } lock;
  // The callbacks capture nothing, so they convert to plain function pointers and reach the
  // counters through the context pointer. A non-zero return from the lock callback means refused.
  auto on = [](void* p) { auto* l = static_cast<Lock*>(p); ++l->locks; return l->refuse ? 1 : 0; };
  auto off = [](void* p) { ++static_cast<Lock*>(p)->unlocks; return 0; };
  e.work->state.outside_lock_context = &lock;
  e.work->state.outside_lock = on;
  e.work->state.outside_unlock = off;
  TmqDalCell c;
  EXPECT_EQ(tmq_dal_get_cell(tmq_dal_cell_id_at(3, 407700000, 83100000, nullptr), 2, &c), 205);
  EXPECT_GT(lock.locks, 0);
  // The request failed with 205 and still unlocked as often as it locked. The comparison is made
  // before refusals start, since a refused attempt also raises the lock counter.
  EXPECT_EQ(lock.locks, lock.unlocks);
  lock.refuse = true;
  // A refused lock ends the request with 213, and the cell is left with a null data pointer.
  EXPECT_EQ(tmq_dal_get_cell(tmq_dal_cell_id_at(3, 407700000, 83100000, nullptr), 2, &c), 213);
  EXPECT_EQ(c.data, nullptr);
  // The struct lock is declared after e and is therefore destroyed first. Clearing the callbacks
  // keeps the engine from calling into it during its own teardown.
  e.work->state.outside_lock = nullptr;
  e.work->state.outside_unlock = nullptr;
}
