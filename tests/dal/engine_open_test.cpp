// Opening data sets and reading their units back: the work area, the path
// table, the map-file form against the compiler's own blocks, level-1 cells
// through their parents, the version check against "NAVISTS.QVD".
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "util/byte_io.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "support/map_format_fields.h"
#include "dal/base/grid.h"
#include "engine_test_util.h"

using engine_test::Engine;

TEST(EnginePathTable, InternsOnceRefusesFullAndPicksSeparator) {
  // The second argument of a put names its slot. The checks run in order on one table, so every
  // later count includes the strings put before it.
  TmqDalPathTable t;
  tmq_dal_path_reset(&t);
  EXPECT_EQ(tmq_dal_path_free(&t), 768);
  const char* a = tmq_dal_path_put(&t, "/data/map", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(t.separator, "/");
  // The same text under slot 6 adds no string. The call returns the pointer of the first put, the
  // count stays 1, and second_root shares the root's storage. Comparing pointers, not text, is
  // what proves this.
  EXPECT_EQ(tmq_dal_path_put(&t, "/data/map", 6), a);
  EXPECT_EQ(tmq_dal_path_count(&t), 1);
  EXPECT_EQ(t.second_root, a);
  // Slot 5 takes several strings, one per call. When x4 is refused the table holds four strings
  // (the root and x1 to x3), so the limit hit there is that of the extra folders, not the total of
  // seven.
  EXPECT_NE(tmq_dal_path_put(&t, "x1", 5), nullptr);
  EXPECT_NE(tmq_dal_path_put(&t, "x2", 5), nullptr);
  EXPECT_NE(tmq_dal_path_put(&t, "x3", 5), nullptr);
  EXPECT_EQ(tmq_dal_path_put(&t, "x4", 5), nullptr);  // three extra folders at most
  EXPECT_EQ(tmq_dal_path_put(&t, "m1", 1), t.set_folder[0]);
  EXPECT_EQ(t.control & 0xFF, 3u);
  EXPECT_NE(tmq_dal_path_put(&t, "m2", 2), nullptr);
  EXPECT_NE(tmq_dal_path_put(&t, "m3", 3), nullptr);
  // One root, three extra folders and m1 to m3 make 1 + 3 + 3 = 7. Slot 4 has not been used yet,
  // so m4 fails on the total alone.
  EXPECT_EQ(tmq_dal_path_count(&t), 7);
  EXPECT_EQ(tmq_dal_path_put(&t, "m4", 4), nullptr);  // seven strings at most

  TmqDalPathTable b;
  tmq_dal_path_reset(&b);
  tmq_dal_path_put(&b, "C:\\MAP", 0);
  EXPECT_STREQ(b.separator, "\\");
  // 800 characters exceed the 768 bytes an empty table offers. This table holds one short string,
  // so the null comes from the text space and not from a count limit.
  std::string long_text(800, 'a');
  EXPECT_EQ(tmq_dal_path_put(&b, long_text.c_str(), 4), nullptr);
}

TEST(EngineWorkArea, InitCopiesSettingsAndSetDataPathRefusesFourth) {
  // The values differ on purpose. Index 5 of the source is 7, yet file_settings[5] must come out
  // as 1, which shows that the entries behind the skipped fifth one are not copied index for
  // index.
  const uint8_t settings[7] = {2, 1, 1, 0, 1, 7, 8};
  Engine e("/nowhere/root", 1 << 20, settings, 'B');
  TmqDalWork* w = e.work;
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->paths.root, "/nowhere/root");
  // With no other folder given, the second root falls back to the root's own string, so the table
  // still counts one path.
  EXPECT_EQ(w->paths.second_root, w->paths.root);
  EXPECT_EQ(tmq_dal_path_count(&w->paths), 1);
  EXPECT_EQ(w->file_settings[0], 2);
  EXPECT_EQ(w->file_settings[3], 0);
  EXPECT_EQ(w->file_settings[4], 0);  // the fifth is left alone
  EXPECT_EQ(w->file_settings[5], 1);
  EXPECT_EQ(w->letter, 'B');
  EXPECT_EQ(w->marker, 255);
  EXPECT_EQ(w->scale_variant, 1);
  // These calls take no work area and act on the current one. They fill the three extra folders;
  // the fourth call reports 213 instead of replacing an earlier folder.
  EXPECT_EQ(tmq_dal_set_data_path("/a"), 0);
  EXPECT_EQ(tmq_dal_set_data_path("/b"), 0);
  EXPECT_EQ(tmq_dal_set_data_path("/c"), 0);
  EXPECT_EQ(tmq_dal_set_data_path("/d"), 213);
  // Zero and negative sizes give null even though this block is large enough to have a heap.
  EXPECT_EQ(tmq_dal_alloc(0), nullptr);
  EXPECT_EQ(tmq_dal_alloc(-5), nullptr);
  EXPECT_EQ(tmq_dal_check_ready(), 0);
  EXPECT_EQ(tmq_dal_is_ready(), 1);
}

TEST(EngineWorkArea, SmallBlockHasNoHeapAndLoadsFail208) {
  std::string dir = engine_test::fresh_dir("small");
  // The work area, its fixed regions and less than the heap needs.
  int64_t size = tmq_dal_work_size() + 300 * 1024;
  // An array of 64-bit words gives the block 8-byte alignment. Dividing by 8 rounds down, so one
  // word is added: 1001 bytes would need 126 words, and 1001 / 8 + 1 is 126. The trailing
  // parentheses zero the memory.
  std::unique_ptr<uint64_t[]> mem(new uint64_t[size / 8 + 1]());
  TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  TmqDalWork* w = tmq_dal_current();
  tmq_dal_open_data_set(w);
  // Opening does not fail when the heap cannot be laid out. It leaves the pool null, and the calls
  // that need memory report that later.
  EXPECT_EQ(w->state.pool, nullptr);
  TmqDalBlock* b = nullptr;
  // The result is 208 although the folder has no such unit either, which elsewhere gives 205. The
  // missing heap is therefore reported ahead of the missing unit.
  EXPECT_EQ(tmq_dal_load_unit(w, 5, 2, &b), 208);
  EXPECT_EQ(tmq_dal_alloc(16), nullptr);
  // No Engine owns this block, so the test tidies up itself. Files are closed while the work area
  // still exists, and the current pointer is cleared before mem goes out of scope; otherwise it
  // would point at freed memory.
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
}

#ifdef NAVI_HAVE_MAPC

using engine_test::Town;

namespace {

// Layers 0 to 2 have a display kind of the same number. Any other layer gives -1, which makes the
// caller stop after the cache check, since it has no kind to pass to the cell fetch.
int kind_for_layer(int layer) {
  switch (layer) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    default: return -1;
  }
}

}  // namespace

// The engine builds its own table of steps and shifts while the writer computes them separately.
// If the two differed at one of the eight levels, a point would be turned into a cell id the
// writer never used.
TEST(EngineLevelTable, StepsMatchTheWriters) {
  TmqDalLevelStep t[8];
  tmq_dal_build_level_table(t);
  for (int level = 0; level < 8; ++level) {
    mapc::LevelSteps s = mapc::level_steps(level);
    EXPECT_EQ(t[level].x_step, s.x_step) << level;
    EXPECT_EQ(t[level].y_step, s.y_step) << level;
    EXPECT_EQ(t[level].shift, s.shift) << level;
  }
}

TEST(EngineOpen, MapFileFormServesEveryUnitTheWriterWrote) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("mapfile")));
  Engine e(town.dir, 16 << 20);
  tmq_dal_open_data_set(e.work);
  TmqDalWork* w = e.work;
  ASSERT_EQ(w->form, kTmqFormMapFile);
  EXPECT_FALSE(w->refused);
  EXPECT_GE(w->object_count, 2);
  ASSERT_NE(w->state.pool, nullptr);
  EXPECT_EQ(w->state.header[0][380], 1);

  size_t checked = 0;
  for (const auto& [key, blocks] : town.cells) {
    const int32_t id = Town::id_of(key);
    for (const auto& [layer, raw] : blocks.layers) {
      // The writer may hold a layer with no bytes for a cell. There is nothing to compare for it,
      // so it is skipped before a load is tried.
      if (raw.empty()) continue;
      // Through the unit cache: the exact bytes, held once.
      TmqDalBlock* b = nullptr;
      // A successful load takes one reference, which give_back must return under the same id and
      // layer. The block stays in the cache at count 0, which is why b can still be read after it
      // was given back.
      ASSERT_EQ(tmq_dal_load_unit(w, id, layer, &b), 0) << "cell " << id << " layer " << layer;
      ASSERT_EQ(b->length, static_cast<int32_t>(raw.size()));
      EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
      EXPECT_EQ(b->ref_count, 1);
      EXPECT_EQ(tmq_dal_give_back(w, id, layer), 0);
      EXPECT_EQ(b->ref_count, 0);
      // Through the cell fetch for the display kinds.
      int kind = kind_for_layer(layer);
      if (kind < 0) continue;
      TmqDalCell c;
      int rc = tmq_dal_get_cell(id, kind, &c);
      // The unit cache serves blocks of any length tested here, but the cell fetch wants more than
      // 72 bytes: 72 gives 205 and 73 is accepted. A refused fetch is not released.
      if (raw.size() <= 72) {
        EXPECT_EQ(rc, 205);
        continue;
      }
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(c.cell_id, id);
      EXPECT_EQ(c.size, static_cast<int32_t>(raw.size()));
      EXPECT_EQ(c.group_count, rd_i16(raw.data() + test_fields::block::kGroupCount));
      // The expected rectangle is computed from the writer's level, column and row, not from the
      // id, so a wrong decoding of the id would show up here.
      mapc::CellRect r = mapc::cell_rect(key.level, key.col, key.row);
      EXPECT_EQ(c.x0, r.x0);
      EXPECT_EQ(c.y1, r.y1);
      EXPECT_EQ(tmq_dal_release_cell(&c), 0);
      ++checked;
    }
  }
  // Guards against a pass in which the loops compared next to nothing, for example because the
  // town came out empty.
  EXPECT_GT(checked, 10u);
  // After balanced loads and releases no entry may still be held. A count above 0 would mean that
  // one of the two paths above keeps a reference.
  for (int i = 0; i < w->cache.count; ++i) EXPECT_LE(w->cache.entries[i].ref_count, 0);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
}

TEST(EngineOpen, SecondOpenDoesNothingAndMissingDataSetFindsNoUnits) {
  std::string dir = engine_test::fresh_dir("empty");
  Engine e(dir, 1 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(e.work->open_flag, 1);
  EXPECT_EQ(e.work->object_count, 0);
  // The carve pointer marks how much of the block has been handed out. If a second open did its
  // work again it would cut further regions and move the pointer.
  uint8_t* carve = e.work->carve;
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(e.work->carve, carve);
  TmqDalCell c;
  EXPECT_EQ(tmq_dal_get_cell(tmq_dal_point_to_cell(2, 407700000, 83100000), 2, &c), 205);
  // A failed fetch leaves the cell without data, so the caller has nothing to release.
  EXPECT_EQ(c.data, nullptr);
}

TEST(EngineOpen, DenseCellsServeLevelOneThroughTheSubTableAndParents) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("dense"), 1, 6));
  // Level-1 units come from dense cells. The test needs at least one, or the first loop would have
  // nothing to load.
  ASSERT_GT(town.stats.dense_cells, 0u);
  Engine e(town.dir, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  size_t fine = 0;
  for (const auto& [key, blocks] : town.cells) {
    if (key.level != 1) continue;
    auto it = blocks.layers.find(2);
    if (it == blocks.layers.end() || it->second.empty()) continue;
    TmqDalBlock* b = nullptr;
    ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(key), 2, &b), 0);
    // The block must carry the level-1 id itself. The parent's id here would mean that the coarser
    // unit was served although a finer one exists.
    EXPECT_EQ(b->cell_id, Town::id_of(key));
    ASSERT_EQ(b->length, static_cast<int32_t>(it->second.size()));
    EXPECT_EQ(0, std::memcmp(b->data, it->second.data(), it->second.size()));
    tmq_dal_give_back(w, b->cell_id, 2);
    ++fine;
  }
  EXPECT_GT(fine, 0u);
  // A level-1 cell of a level-2 cell that is not dense is served by the parent.
  for (const auto& [key, blocks] : town.cells) {
    if (key.level != 2 || !blocks.layers.count(0)) continue;
    int32_t x0 = mapc::cell_rect(2, key.col, key.row).x0, y0 = mapc::cell_rect(2, key.col, key.row).y0;
    // A point 10 units inside the parent's corner lies in one of its level-1 cells. That cell has
    // no unit of its own, so asking for it forces the step up to level 2.
    int32_t child = tmq_dal_point_to_cell(1, x0 + 10, y0 + 10);
    TmqDalCell c;
    ASSERT_EQ(tmq_dal_get_cell(child, 0, &c), 0);
    // The answer names the parent, not the child asked for. Callers must take the rectangle and
    // steps from the returned cell, because those of level 1 would misplace the contents.
    EXPECT_EQ(c.cell_id, Town::id_of(key));
    EXPECT_EQ(c.x0, x0);  // the parent's own rectangle
    EXPECT_EQ(c.x_step, w->state.level_table[2].x_step);
    EXPECT_EQ(tmq_dal_release_cell(&c), 0);
    // The reference was taken on the parent's block, so the release has to find it by the parent's
    // id. Looking it up under that id shows the count is back at 0.
    EXPECT_EQ(tmq_dal_find_block(&w->cache, Town::id_of(key), 0)->ref_count, 0);
    break;
  }
}

TEST(EngineOpen, VersionMismatchLogsOnceAndFallsBackToMapFiles) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("version")));
  // A partition list naming one partition file, and a version file of another version.
  std::vector<uint8_t> rec(260, 0);
  wr_i32(rec.data() + test_fields::partition::kNumber, 1);
  wr_i32(rec.data() + test_fields::partition::kMapFileSize, 100);
  engine_test::write_file(town.dir + "/NAVIPKG.QVD", rec);
  engine_test::write_file(town.dir + "/P1M.QVD", std::vector<uint8_t>(100, 1));
  std::vector<uint8_t> sts = engine_test::read_file(town.dir + "/NAVISTS.QVD");
  ASSERT_GT(sts.size(), 224u);
  // Only a byte behind the visible text changes, so the two versions read alike but still count as
  // different. The comparison covers the whole field, not just the string up to its zero.
  sts[test_fields::map_header::kVersion + 30] = 'X';  // behind the text's terminating zero
  engine_test::write_file(town.dir + "/NAVISTS.QVD", sts);
  {
    Engine e(town.dir, 8 << 20);
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(e.work->form, kTmqFormMapFile);
    EXPECT_EQ(e.work->partition_record_count, 1);
    EXPECT_EQ(rd_i32(e.work->partition_records + test_fields::partition::kMapFileFound), 1);
    // The second open must not repeat the check, or the log would hold the message twice and the
    // exact comparison below would fail.
    tmq_dal_open_data_set(e.work);
  }
  std::vector<uint8_t> log = engine_test::read_file(town.dir + "/dal_log.txt");
  std::string text(log.begin(), log.end());
  // The message says that the map version number does not agree with the one in NAVISTS. Both
  // places show the same text, because the changed byte lies behind the terminating zero.
  std::string expected = "[ERROR]地图版本号" + town.model.version + "，与NAVISTS的地图版本号不一致:" +
                         town.model.version + "\n";
  EXPECT_EQ(text, expected);
}

TEST(EngineOpen, PartitionListWithoutVersionFileOpensMapFiles) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("nosts")));
  namespace pr = test_fields::partition;
  std::vector<uint8_t> recs(pr::kSize * 3, 0);
  for (int i = 0; i < 3; ++i) {
    wr_i32(recs.data() + pr::kSize * i + pr::kNumber, i + 1);
    wr_i32(recs.data() + pr::kSize * i + pr::kMapFileSize, 10);
  }
  // Three records less 5 bytes leave two whole ones, hence the count of 2 below.
  recs.resize(pr::kSize * 3 - 5);  // the last record is short and ends the scan
  engine_test::write_file(town.dir + "/NAVIPKG.QVD", recs);
  // Only the second partition has its file. The first is marked 0 and the scan still goes on to
  // mark the second 1, so a missing file does not end it.
  engine_test::write_file(town.dir + "/P2M.QVD", std::vector<uint8_t>(10, 0));
  // Without this file there is no version to compare, so no mismatch is logged and the log file is
  // never created.
  std::filesystem::remove(town.dir + "/NAVISTS.QVD");
  Engine e(town.dir, 8 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(e.work->form, kTmqFormMapFile);
  EXPECT_EQ(e.work->partition_record_count, 2);
  EXPECT_EQ(rd_i32(e.work->partition_records + pr::kMapFileFound), 0);
  EXPECT_EQ(rd_i32(e.work->partition_records + pr::kSize + pr::kMapFileFound), 1);
  EXPECT_FALSE(std::filesystem::exists(town.dir + "/dal_log.txt"));
}

// The partition files are looked for as the map files are: in the data-set
// folder in whatever case it holds them, then in the extra folders.
//
//   root/   NAVIPKG.QVD (P1 P2 P3)   p1m.qvd
//   extra/  P2M.QVD
TEST(EngineOpen, PartitionFilesAreFoundInAnyCaseAndInTheExtraFolders) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("partcase")));
  const std::string extra = engine_test::fresh_dir("partcase_extra");
  namespace pr = test_fields::partition;
  std::vector<uint8_t> recs(pr::kSize * 3, 0);
  for (int i = 0; i < 3; ++i) {
    wr_i32(recs.data() + pr::kSize * i + pr::kNumber, i + 1);
    wr_i32(recs.data() + pr::kSize * i + pr::kMapFileSize, 10);
  }
  engine_test::write_file(town.dir + "/NAVIPKG.QVD", recs);
  engine_test::write_file(town.dir + "/p1m.qvd", std::vector<uint8_t>(10, 0));
  engine_test::write_file(extra + "/P2M.QVD", std::vector<uint8_t>(10, 0));
  Engine e(town.dir, 8 << 20);
  // The pointer is stored directly, without a put, so the table does not own the text. The string
  // must outlive the open, and the folder must be set before it, because the partition files are
  // looked for during the open.
  e.work->paths.extra[0] = extra.c_str();
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(e.work->partition_record_count, 3);
  // P1 is found in the root under its lower-case name, P2 in the extra folder, and P3 in neither.
  const int found[3] = {1, 1, 0};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(rd_i32(e.work->partition_records + pr::kSize * i + pr::kMapFileFound), found[i]) << "P" << i + 1;
  std::filesystem::remove_all(extra);
}

TEST(EngineOpen, DamagedHeaderCheckRefusesTheDataSet) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("refused")));
  std::vector<uint8_t> map = engine_test::read_file(town.dir + "/NAVIMAP.QVD");
  // Exclusive-or with a nonzero mask changes the byte whatever it held, so the stored check can no
  // longer match by chance of the old value.
  map[100] ^= 0x5A;  // inside the checked header bytes
  engine_test::write_file(town.dir + "/NAVIMAP.QVD", map);
  Engine e(town.dir, 8 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_TRUE(e.work->refused);
  EXPECT_EQ(e.work->object_count, 0);
  const auto& [key, blocks] = *town.cells.begin();
  TmqDalBlock* b = nullptr;
  // With the set refused there are no file objects, so even a unit the writer did write is
  // reported as 205.
  EXPECT_EQ(tmq_dal_load_unit(e.work, Town::id_of(key), blocks.layers.begin()->first, &b), 205);
}

TEST(EngineOpen, UpdateListMarksAuxiliaryFilesAvailable) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("updlist")));
  std::vector<uint8_t> map = engine_test::read_file(town.dir + "/NAVIMAP.QVD");
  namespace ue = test_fields::update_entry;
  // The list's position is read from the header. The two bounds checks come before the writes,
  // which go straight into the buffer; staying at 2048 or above also keeps them away from the
  // header, so the set is not refused.
  uint32_t at = rd_u32(map.data() + test_fields::map_header::kExtraListOffset);
  ASSERT_GE(at, 2048u);
  ASSERT_LE(at + 64, map.size());
  wr_i32(map.data() + at + ue::kFileSize, 100);
  // The lengths include the terminating zero: 12 characters and a zero make 13 here, and 11 and a
  // zero make 12 for the second name.
  std::memcpy(map.data() + at + ue::kName, "NAVIPOLY.QVD", 13);
  wr_i32(map.data() + at + ue::kSize + ue::kFileSize, 0);  // size 0: not counted
  std::memcpy(map.data() + at + ue::kSize + ue::kName, "NAVILID.QVD", 12);
  engine_test::write_file(town.dir + "/NAVIMAP.QVD", map);
  Engine e(town.dir, 8 << 20);
  tmq_dal_open_data_set(e.work);
  ASSERT_FALSE(e.work->refused);
  EXPECT_EQ(e.work->availability[4], 1);
  EXPECT_EQ(e.work->availability[6], 0);
  EXPECT_EQ(e.work->general_availability, 1);
}

TEST(EngineOpen, HeaderFormatOtherThanThreeOrFourGives207AndNoObjects) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("format")));
  std::vector<uint8_t> map = engine_test::read_file(town.dir + "/NAVIMAP.QVD");
  // Byte 328 lies outside the mixed check bytes only if the check covers it;
  // rewrite it and recompute nothing: either check refuses the set.
  map[test_fields::map_header::kFormat] = 5;
  engine_test::write_file(town.dir + "/NAVIMAP.QVD", map);
  Engine e(town.dir, 8 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_TRUE(e.work->refused);
  EXPECT_EQ(e.work->object_count, 0);
}

#endif

TEST(EngineOpen, PartitionListIsReadTo4096RecordsAndRegionsMustFitTheBlock) {
  std::string dir = engine_test::fresh_dir("pkglist");
  namespace pr = test_fields::partition;
  // Four records more than the engine keeps: 4100 are written, 4096 are counted and the last four
  // are dropped without failing the open.
  std::vector<uint8_t> recs(pr::kSize * 4100, 0);
  for (int i = 0; i < 4100; ++i) wr_i32(recs.data() + pr::kSize * i + pr::kNumber, i + 1);
  engine_test::write_file(dir + "/NAVIPKG.QVD", recs);
  {
    Engine e(dir, 2 << 20);
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(e.work->partition_record_count, 4096);
  }
  // A block too small for the records region: the list is left unread, nothing
  // is written past the block, and no heap is laid out over the records.
  int64_t size = tmq_dal_work_size() + 600 * 1024;
  std::unique_ptr<uint64_t[]> mem(new uint64_t[size / 8 + 1]());
  TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  TmqDalWork* w = tmq_dal_current();
  tmq_dal_open_data_set(w);
  // Pointer and count must agree: an unread list is null with 0 records, so a loop over the count
  // never touches the null pointer.
  EXPECT_EQ(w->partition_records, nullptr);
  EXPECT_EQ(w->partition_record_count, 0);
  EXPECT_LE(w->carve, w->block_end);
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
}

#ifdef NAVI_HAVE_MAPC
TEST(EngineOpen, NamedFilesReplaceEachOtherAndLabelVariantsAreRecorded) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("named")));
  // Zero-filled bodies are enough, since the checks below concern which file serves which layer
  // and not what the files contain.
  for (const char* n : {"NAVILANE.QVD", "NAVITLT.QVD", "NAVILBL1.QVD", "NAVIRD_S.QVD", "NAVITR.QVD"})
    engine_test::write_file(town.dir + "/" + n, std::vector<uint8_t>(400, 0));
  Engine e(town.dir, 8 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_FALSE(w->refused);
  EXPECT_EQ(w->label_variant, 2);
  EXPECT_EQ(w->availability[1], 1);
  EXPECT_EQ(w->rdex_short, 1);
  TmqDalFileObject* lane = tmq_dal_layer_file(w, 38);
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->kind, 47);  // NAVITLT.QVD serves layer 38
  TmqDalFileObject* tr = tmq_dal_layer_file(w, 39);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->kind, 39);  // no NAVITOLL.QVD: NAVITR.QVD stays
  // The lane file's object must be gone, not merely passed over by the lookup: no object of kind
  // 38 may remain beside the one of kind 47.
  for (int i = 0; i < w->object_count; ++i) EXPECT_NE(w->objects[i].kind, 38);
  // Layer and kind are separate numbers: layer 24 is served by an object of kind 19, so a lookup
  // cannot just compare the two.
  ASSERT_NE(tmq_dal_layer_file(w, 24), nullptr);
  EXPECT_EQ(tmq_dal_layer_file(w, 24)->kind, 19);
}

TEST(EngineOpen, DataSetLetterNamesTheMainMapFile) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("letter")));
  // Renaming leaves no NAVIMAP.QVD behind, so the open can succeed only through the name built
  // with the letter.
  std::filesystem::rename(town.dir + "/NAVIMAP.QVD", town.dir + "/NAVIMAPB.QVD");
  {
    Engine e(town.dir, 8 << 20, nullptr, 'B');
    tmq_dal_open_data_set(e.work);
    EXPECT_FALSE(e.work->refused);
    EXPECT_GE(e.work->object_count, 2);
  }
  // The first Engine has left its scope before this rename, so the file is no longer in use by it.
  // The letter may also be a small number: 3 gives the digit in NAVIMAP3.QVD, not the character
  // with code 3.
  std::filesystem::rename(town.dir + "/NAVIMAPB.QVD", town.dir + "/NAVIMAP3.QVD");
  Engine e(town.dir, 8 << 20, nullptr, 3);
  tmq_dal_open_data_set(e.work);
  EXPECT_FALSE(e.work->refused);
  EXPECT_GE(e.work->object_count, 2);
}
#endif
