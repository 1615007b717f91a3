// Public entries: dropping cached blocks that cells still hold, the cell-pool
// dump and the log lines, availability and header texts.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/dal.h"  // the folder's public header is enough for the public entries
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_fetch.h"
#include "engine_test_util.h"

using engine_test::Engine;

// The first and third calls both pass -1 as the cell and differ in the last number: -2 gives the
// bare text, 3 puts the time in front. Of the three, just the call with cell 77 prints cell and
// type.
TEST(EnginePublic, LogLinesFollowTheirThreeForms) {
  std::string dir = engine_test::fresh_dir("log");
  Engine e(dir, 1 << 20);
  tmq_dal_log("alone", -1, -2);
  tmq_dal_log("with cell", 77, 5);
  tmq_dal_log("timed", -1, 3);
  std::vector<uint8_t> bytes = engine_test::read_file(dir + "/dal_log.txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string a, b, c;
  std::getline(in, a);
  std::getline(in, b);
  std::getline(in, c);
  EXPECT_EQ(a, "alone");
  EXPECT_EQ(b.rfind("Time:", 0), 0u);
  EXPECT_NE(b.find(", Cell 77, Type 5, with cell"), std::string::npos);
  EXPECT_EQ(c.rfind("Time:", 0), 0u);
  // The seven characters of ", timed" must end the line; the time before them varies and is not
  // compared. A line shorter than seven would make substr throw.
  EXPECT_EQ(c.substr(c.size() - 7), ", timed");
  EXPECT_EQ(c.find("Cell"), std::string::npos);
}

TEST(EnginePublic, AvailabilityAndUpdateNamesWithoutData) {
  Engine e(engine_test::fresh_dir("avail"), 1 << 20);
  e.work->availability[1] = 1;
  // Without file objects every flag 0..6 is set on asking.
  EXPECT_EQ(tmq_dal_is_data_available(210), 1);
  EXPECT_EQ(tmq_dal_is_data_available(7), 0);
  EXPECT_EQ(tmq_dal_get_update_count(), 0);
  // The name starts as "x" and the header text below as a non-null pointer, so the empty string
  // and the null show that the calls wrote them.
  char name[8] = "x";
  EXPECT_EQ(tmq_dal_get_update_name(0, name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  int32_t a, b;
  tmq_dal_get_header_pair(&a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  const char* text = "not null";
  tmq_dal_get_map_header(&text);
  EXPECT_EQ(text, nullptr);
}

#ifdef NAVI_HAVE_MAPC

using engine_test::Town;

TEST(EnginePublic, HeldBlocksAreDroppedOnlyWhenTheirLastHolderReleases) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("drop")));
  Engine e(town.dir, 8 << 20);
  const mapc::CellKey* key = nullptr;
  // With no break, the last cell that fits is taken. The pointer goes to the map's own key, so it
  // holds as long as that entry stays in town.cells.
  for (const auto& [k, blocks] : town.cells)
    if (k.level == 2 && blocks.layers.count(2) && blocks.layers.at(2).size() > 72) key = &k;
  ASSERT_NE(key, nullptr);
  const int32_t id = Town::id_of(*key);
  const std::vector<uint8_t>& raw = town.cells.at(*key).layers.at(2);
  TmqDalCell held;
  ASSERT_EQ(tmq_dal_get_cell(id, 2, &held), 0);
  // Other blocks, unheld, come and go.
  int others = 0;
  for (const auto& [k, blocks] : town.cells) {
    if (!blocks.layers.count(0) || blocks.layers.at(0).size() <= 72) continue;
    TmqDalCell c;
    // Given back at once, these blocks have no holder when the drops below come.
    if (tmq_dal_get_cell(Town::id_of(k), 0, &c) == 0) tmq_dal_release_cell(&c), ++others;
  }
  ASSERT_GT(others, 0);
  EXPECT_EQ(tmq_dal_drop_cell_blocks(-1, 0), 213);
  EXPECT_EQ(tmq_dal_drop_all_blocks(), 213);
  // The held block is intact, and still found.
  EXPECT_EQ(0, std::memcmp(held.data, raw.data(), raw.size()));
  ASSERT_NE(tmq_dal_find_block(&e.work->cache, id, 2), nullptr);
  int live = 0;
  // The entry array holds fragments as well, so cache.count alone does not give the number of
  // blocks; the one non-fragment left is the held one.
  for (int i = 0; i < e.work->cache.count; ++i) live += !e.work->cache.entries[i].is_fragment;
  EXPECT_EQ(live, 1);
  // A second holder, then both give back: the block goes with the last one.
  TmqDalCell again;
  // A pending drop does not keep new holders out: the same block is handed to a second one, at the
  // same address.
  ASSERT_EQ(tmq_dal_get_cell(id, 2, &again), 0);
  EXPECT_EQ(again.data, held.data);
  EXPECT_EQ(tmq_dal_release_cell(&held), 0);
  ASSERT_NE(tmq_dal_find_block(&e.work->cache, id, 2), nullptr);
  // Both holders are gone now, so the drop asked for earlier takes effect without another call.
  EXPECT_EQ(tmq_dal_release_cell(&again), 0);
  EXPECT_EQ(tmq_dal_find_block(&e.work->cache, id, 2), nullptr);
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  // Unheld blocks drop at once.
  ASSERT_EQ(tmq_dal_get_cell(id, 2, &held), 0);
  tmq_dal_release_cell(&held);
  EXPECT_EQ(tmq_dal_drop_cell_blocks(id, 5), 0);
  EXPECT_EQ(tmq_dal_find_block(&e.work->cache, id, 2), nullptr);
}

TEST(EnginePublic, PoolDumpListsEntriesAndTheSortedOrder) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("dump")));
  Engine e(town.dir, 8 << 20);
  std::vector<TmqDalCell> cells;
  for (const auto& [k, blocks] : town.cells) {
    if (!blocks.layers.count(2) || blocks.layers.at(2).size() <= 72 || cells.size() == 3) continue;
    TmqDalCell c;
    ASSERT_EQ(tmq_dal_get_cell(Town::id_of(k), 2, &c), 0);
    cells.push_back(c);
  }
  std::vector<std::string> handed;
  std::string path = town.dir + "/pool.txt";
  ASSERT_EQ(tmq_dal_dump_cell_pool(path.c_str(), [&](const char* l) { handed.push_back(l); }), 0);
  std::vector<uint8_t> bytes = engine_test::read_file(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  std::getline(in, line);
  char expect[256];
  // The start of the line is compared up to the mutex, which %016X with 0 expects as sixteen
  // zeros; of the rest, just the request count is checked.
  std::snprintf(expect, sizeof expect, "[CellUnit_DEBUG]PoolSize:%d,CellCount:%d,IFBSize:0,pMutex:%016X,",
                static_cast<int>(e.work->pool_size), e.work->cache.count, 0);
  EXPECT_EQ(line.rfind(expect, 0), 0u) << line;
  EXPECT_NE(line.find(",ReqCount:" + std::to_string(e.work->cache.use_counter)), std::string::npos);
  for (int i = 0; i < e.work->cache.count; ++i) {
    std::getline(in, line);
    const TmqDalBlock& b = e.work->cache.entries[i];
    // The layer is printed twice, in decimal and as eight hex digits: layer 2 gives
    // "CellType:2[00000002]". Lines come in array order, fragments included.
    std::snprintf(expect, sizeof expect, "%d)CellID:%d,CellType:%d[%08X],RefCount:%d,CellDataLen:%d,IsFragment:%d,UnitFlag:0,Mem:",
                  i, b.cell_id, b.layer, static_cast<unsigned>(b.layer), b.ref_count, b.size, b.is_fragment);
    EXPECT_EQ(line.rfind(expect, 0), 0u) << line;
    EXPECT_NE(line.find("-->"), std::string::npos);
  }
  std::getline(in, line);
  EXPECT_EQ(line, "[CellOrder_DEBUG]OrderCount:" + std::to_string(e.work->cache.order_count));
  std::getline(in, line);
  EXPECT_EQ(line.rfind("0)Footer:", 0), 0u) << line;
  EXPECT_EQ(handed.size(), 3u);
  // Released after the comparison, since a release before it would change the reference counts the
  // expected lines are built from.
  for (auto& c : cells) tmq_dal_release_cell(&c);
}

TEST(EnginePublic, HeaderTextsAndSubfileChecks) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("texts")));
  Engine e(town.dir, 8 << 20);
  const char* text = nullptr;
  ASSERT_EQ(tmq_dal_get_map_header(&text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), town.model.version);
  // The call is given no size, so the caller must bring a buffer long enough for the version text.
  char version[32];
  ASSERT_EQ(tmq_dal_get_version_text(version), 0);
  EXPECT_EQ(std::string(version), town.model.version);
  const uint8_t* h = e.work->state.header[0];
  int n = rd_i16(h + 366);
  ASSERT_GE(n, 2);
  // Sub-file entries are read from byte 384 in steps of 32, so 384 + 32 is the id of entry 1, the
  // index the search must return; hence the count of at least 2 above.
  int32_t id = rd_u16(h + 384 + 32);
  EXPECT_EQ(tmq_dal_find_subfile(h, id), 1);
  EXPECT_EQ(tmq_dal_find_subfile(h, 0x7FFF), -1);
  EXPECT_EQ(tmq_dal_check_file(id, 0), 0);
  EXPECT_EQ(tmq_dal_lookup_cell_unit(Town::id_of(town.cells.begin()->first), town.cells.begin()->second.layers.begin()->first),
            static_cast<int32_t>(town.cells.begin()->second.layers.begin()->second.size()));
}

#endif
