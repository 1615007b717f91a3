// Every request kind against blocks laid out from the block format (served by
// an update table over a compiled town): fetch and release balance the use
// counts, sub-layers attach, layer-47 chains and layer-43 parts are found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "table_test_util.h"
#include "support/cell_block_format.h"

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

namespace {

// A block: 52-byte header, the extended header when asked, then the body.
std::vector<uint8_t> make_block(int layer, const int32_t rect[4], bool ext, std::vector<uint8_t> body, int groups = 0,
                                int items = 0, int group_table = 0, int items_at = 0) {
  namespace cb = cell_block;
  std::vector<uint8_t> b(ext ? cb::kExtendedAt + cb::kExtendedSize : cb::kHeaderSize, 0);
  for (int i = 0; i < 4; ++i) wr_i32(b.data() + cb::kRect + 4 * i, rect[i]);
  wr_i32(b.data() + cb::kItemTable, items_at);
  wr_i16(b.data() + cb::kGroupCount, static_cast<int16_t>(groups));
  wr_i16(b.data() + cb::kItemCount, static_cast<int16_t>(items));
  b[cb::kLayer] = static_cast<uint8_t>(layer);
  b[cb::kExtended] = ext ? 1 : 0;
  wr_i16(b.data() + cb::kGroupTable, static_cast<int16_t>(group_table));
  if (ext) {
    wr_i16(b.data() + cb::kExtFirstCount, 5);
    wr_i32(b.data() + cb::kExtFirstValue, 1234);
  }
  b.insert(b.end(), body.begin(), body.end());
  if (b.size() < 200) b.resize(200, 0);
  return b;
}

// A sub-layer block: the directory right behind the headers, count entries of stride bytes.
std::vector<uint8_t> sublayer_block(int layer, const int32_t rect[4], int count, int stride) {
  namespace cb = cell_block;
  std::vector<uint8_t> dir(cb::kSublayerDirSize, 0);
  const int base = cb::kExtendedAt + cb::kExtendedSize + cb::kSublayerDirSize;
  wr_i32(dir.data() + cb::kSublayerCount, count);
  wr_i32(dir.data() + cb::kSublayerTable, base);
  dir.resize(dir.size() + static_cast<size_t>(count * stride), 0xAB);
  return make_block(layer, rect, true, dir);
}

void add_row(TmqCdtTable* t, int32_t cell, int32_t layer, const std::vector<uint8_t>& b) {
  uint8_t k[8];
  wr_i32(k, cell);
  wr_i32(k + 4, layer);
  ASSERT_NE(tmq_cdt_find_or_insert(t, k), nullptr);
  ASSERT_GT(tmq_cdt_set_column(t, 1, b.data(), static_cast<int32_t>(b.size())), 0);
  int32_t n = static_cast<int32_t>(b.size());
  ASSERT_EQ(tmq_cdt_set_column(t, 2, &n, 4), 4);
}

struct Fixture {
  Town town;
  int32_t cell = 0;
  int32_t rect[4] = {};
  std::map<int, std::vector<uint8_t>> blocks;

  void write() {
    ASSERT_TRUE(town.write(engine_test::fresh_dir("kinds")));
    for (const auto& [k, b] : town.cells)
      if (k.level == 2 && b.layers.count(2) && b.layers.at(2).size() > 72) {
        cell = Town::id_of(k);
        mapc::CellRect r = mapc::cell_rect(k.level, k.col, k.row);
        rect[0] = r.x0, rect[1] = r.y0, rect[2] = r.x1, rect[3] = r.y1;
        break;
      }
    ASSERT_NE(cell, 0);
    for (int layer : {3, 5})
      blocks[layer] = make_block(layer, rect, true, {});
    // Network block: node table at 140, node-link table at 160, 7 nodes; topology block: table at 150.
    namespace cb = cell_block;
    wr_i32(blocks[3].data() + cb::kExtSecondTable, 140);
    wr_i32(blocks[3].data() + cb::kExtThirdTable, 160);
    wr_i16(blocks[3].data() + cb::kExtSecondCount, 7);
    wr_i32(blocks[5].data() + cb::kTopologyTable, 150);
    blocks[39] = sublayer_block(39, rect, 4, 32);
    blocks[4] = make_block(4, rect, false, std::vector<uint8_t>(64, 1), 0, 3, 0, 52);
    for (int layer : {0, 1, 6, 7, 8, 18, 20, 22, 23, 24, 30, 33, 38, 40, 41, 48})
      blocks[layer] = make_block(layer, rect, layer == 38 || layer == 41, std::vector<uint8_t>(40, 2), 0, 1, 0, 52);
    // Layer 47: one group (a short group entry) of three chain records, chained
    // 1 -> 2 -> 3, then the record numbers of entries 0..3 and a spare word.
    {
      constexpr size_t kRecords = cb::kGroupEntrySize, kRec = cb::kChainRecordSize;
      std::vector<uint8_t> body(kRecords + 3 * kRec + 5 * 4, 0);
      const int first = static_cast<int>(cb::kHeaderSize + kRecords);
      wr_i32(body.data() + cb::kGroupRecords, 3);
      wr_i32(body.data() + cb::kGroupFirst, first);
      for (int r = 0; r < 3; ++r) {
        uint8_t* rec = body.data() + kRecords + kRec * r;
        wr_i16(rec + cb::kChainEntry, static_cast<int16_t>(r + 1));
        rec[cb::kChainLength] = static_cast<uint8_t>(3 - r);
        wr_i32(rec + cb::kChainNext, r < 2 ? r + 2 : 0);
        rec[cb::kChainValue] = static_cast<uint8_t>(100 + r);
      }
      for (int e = 1; e <= 3; ++e) wr_i32(body.data() + kRecords + 3 * kRec + 4 * e, e);
      std::vector<uint8_t> b = make_block(47, rect, false, body, 1, 3, cb::kHeaderSize, first);
      b.resize(cb::kHeaderSize + body.size());
      blocks[47] = b;
    }
    // Layer 43: one long (28-byte) group entry of two records with parts; the
    // first has only its first part (at 144), the second only its second (at 148).
    {
      constexpr size_t kEntry = 28, kRec = cb::kPlusRecordSize;
      std::vector<uint8_t> body(kEntry + 2 * kRec + 16, 0);
      const int first = static_cast<int>(cb::kHeaderSize + kEntry);
      wr_i32(body.data() + cb::kGroupRecords, 2);
      wr_i32(body.data() + cb::kGroupFirst, first);
      uint8_t* r0 = body.data() + kEntry;
      wr_i16(r0 + cb::kPlusFirstCount, 2), wr_i16(r0 + cb::kPlusSecondCount, 0);
      wr_i32(r0 + cb::kPlusFirstOffset, 144), wr_i32(r0 + cb::kPlusSecondOffset, -1);
      uint8_t* r1 = r0 + kRec;
      wr_i16(r1 + cb::kPlusFirstCount, 0), wr_i16(r1 + cb::kPlusSecondCount, 1);
      wr_i32(r1 + cb::kPlusFirstOffset, -1), wr_i32(r1 + cb::kPlusSecondOffset, 148);
      blocks[43] = make_block(43, rect, false, body, 1, 2, cb::kHeaderSize, first);
      blocks[43].resize(cb::kHeaderSize + body.size());
    }
    char version[32] = {};
    std::memcpy(version, town.model.version.data(), std::min<size_t>(31, town.model.version.size()));
    std::filesystem::create_directories(town.dir + "/PATCHES");
    char name[512];
    tmq_dal_make_patch_table_name(town.dir.c_str(), '/', version, 0, 'C', name, sizeof name, "", 1);
    std::string full = name;
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                      dal_test::column(0, 4, "UnzipSize")};
    auto p = dal_test::params(full.substr(0, full.rfind('/') + 1), full.substr(full.rfind('/') + 1), 1000, cols, 8);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    for (auto& [layer, b] : blocks) add_row(wa.table(), cell, layer, b);
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
};

void expect_unheld(TmqDalWork* w) {
  for (int i = 0; i < w->cache.count; ++i) ASSERT_LE(w->cache.entries[i].ref_count, 0) << i;
}

std::map<int32_t, int> g_marks;
void mark(TmqDalCell*, int32_t layer, int absent) { g_marks[layer] = absent; }
int query(const TmqDalCell*, int32_t layer) { return g_marks.count(layer) && g_marks[layer] == 1 ? 1 : 0; }

}  // namespace

TEST(EngineKinds, EveryRequestKindFetchesAndReleasesBalanced) {
  Fixture f;
  f.write();
  Engine e(f.town.dir, 8 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->state.update_count, 1);
  struct Case {
    int kind;
    int status;
    int32_t layer;
  } cases[] = {{0, 0, 0},   {1, 0, 1},   {2, 0, 2},   {3, 0, 6},   {5, 0, 2},   {7, 0, 4},   {8, 0, 8},
               {9, 0, 7},   {10, 0, 18}, {11, 0, 5},  {12, 0, 2},  {13, 0, 8},  {14, 0, 6},  {17, 0, 20},
               {21, 0, 22}, {22, 0, 23}, {23, 0, 24}, {24, 0, 30}, {25, 0, 33}, {26, 0, 38}, {27, 0, 40},
               {28, 0, 39}, {30, 0, 41}, {31, 205, 42}, {32, 0, 43}, {47, 0, 47}, {48, 0, 48}, {15, 0, -1},
               {16, 0, -1}, {19, 205, 28}, {18, 205, -1}};
  for (const Case& k : cases) {
    TmqDalCell c;
    int rc = tmq_dal_get_cell(f.cell, k.kind, &c);
    EXPECT_EQ(rc, k.status) << "kind " << k.kind;
    if (rc == 0 && k.layer >= 0) {
      ASSERT_NE(c.data, nullptr) << k.kind;
      EXPECT_EQ(c.cell_id, f.cell);
      EXPECT_EQ(c.data[cell_block::kLayer], k.layer);
      EXPECT_EQ(c.x0, f.rect[0]);
    }
    if (k.kind == 10 && rc == 0) {
      EXPECT_EQ(rd_i32(c.data), c.size / 4);
    }
    if (k.kind == 7 && rc == 0) {
      EXPECT_EQ(c.fixed_end - c.fixed_table, 8 * 3 + 8);
    }
    EXPECT_EQ(tmq_dal_release_cell(&c), 0) << k.kind;
    expect_unheld(w);
  }

  // Kind 4 with sub-layers 39, 42 and 47 wanted: 39 and 47 attach, 42 is marked absent.
  w->wanted_sublayers = 0xB;
  w->sublayer_mark = mark;
  w->sublayer_query = query;
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 4, &c), 0);
  EXPECT_EQ(c.flags, (1 << 1) | (1 << 3));
  EXPECT_EQ(c.sub39_end - c.sub39_start, 4 * 32);
  EXPECT_EQ(c.ext_values[0], 1234);
  EXPECT_EQ(c.item_count, 5);
  EXPECT_EQ(g_marks[42], 1);
  EXPECT_EQ(g_marks[39], 0);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  expect_unheld(w);
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 4, &c), 0);  // 42 is not asked again
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);  // a second release leaves the counts at 0
  expect_unheld(w);
  w->wanted_sublayers = 0;
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 4, &c), 0);
  EXPECT_EQ(c.flags, 0);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  // Kind 29: layer 3 with 39 (42 absent).
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 29, &c), 0);
  EXPECT_EQ(c.flags, 1 << 1);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  // Kind 6: layers 3, 2 and 5 of one cell.
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 6, &c), 0);
  EXPECT_NE(c.second_data, nullptr);
  EXPECT_NE(c.third_data, nullptr);
  EXPECT_EQ(c.data[cell_block::kLayer], 2);
  EXPECT_EQ(c.node_count, 7);
  EXPECT_EQ(c.node_table, c.second_data + 140);
  EXPECT_EQ(c.node_links, c.second_data + 160);
  EXPECT_EQ(c.topology_table, c.third_data + 150);
  EXPECT_EQ(c.item_count, 5);  // the link count of the network block
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  expect_unheld(w);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
}

TEST(EngineKinds, ChainRecordsAndPlusParts) {
  Fixture f;
  f.write();
  Engine e(f.town.dir, 8 << 20);
  uint8_t rec[28];
  ASSERT_EQ(tmq_dal_get_chain_record(f.cell, 1, 0, rec), 0);
  EXPECT_EQ(rec[cell_block::kChainValue], 100);
  ASSERT_EQ(tmq_dal_get_chain_record(f.cell, 1, 2, rec), 0);
  EXPECT_EQ(rec[cell_block::kChainValue], 102);
  EXPECT_EQ(tmq_dal_get_chain_record(f.cell, 1, 3, rec), 210);
  EXPECT_EQ(tmq_dal_get_chain_record(f.cell, 2, 0, rec), 0);
  EXPECT_EQ(rec[cell_block::kChainValue], 101);
  EXPECT_EQ(tmq_dal_get_chain_record(f.cell, 0, 0, rec), 210);
  EXPECT_EQ(tmq_dal_get_chain_record(f.cell, 4, 0, rec), 210);
  expect_unheld(e.work);

  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 32, &c), 0);
  ASSERT_EQ(tmq_dal_select_group(0, &c), 0);
  EXPECT_EQ(c.group.count, 2);
  ASSERT_NE(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_get_plus_block_part1(&c), c.data + 144);
  EXPECT_EQ(tmq_dal_get_plus_block_part2(&c), nullptr);
  ASSERT_NE(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_get_plus_block_part1(&c), nullptr);
  EXPECT_EQ(tmq_dal_get_plus_block_part2(&c), c.data + 148);
  EXPECT_EQ(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  expect_unheld(e.work);
}

TEST(EngineKinds, FullBlockTableFailsWhileAllAreHeldAndEvictsOnceReleased) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("fulltable")));
  char version[32] = {};
  std::memcpy(version, town.model.version.data(), std::min<size_t>(31, town.model.version.size()));
  std::filesystem::create_directories(town.dir + "/PATCHES");
  char name[512];
  tmq_dal_make_patch_table_name(town.dir.c_str(), '/', version, 0, 'C', name, sizeof name, "", 1);
  std::string full = name;
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(full.substr(0, full.rfind('/') + 1), full.substr(full.rfind('/') + 1), 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  const int kUnits = kTmqBlockCapacity + 8;
  for (int i = 0; i < kUnits; ++i) add_row(wa.table(), 1000 + i, 2, std::vector<uint8_t>(100, static_cast<uint8_t>(i)));
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  Engine e(town.dir, 4 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  std::vector<TmqDalBlock*> held;
  for (int i = 0; i < kTmqBlockCapacity; ++i) {
    TmqDalBlock* b = nullptr;
    ASSERT_EQ(tmq_dal_load_unit(w, 1000 + i, 2, &b), 0) << i;
  }
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(w, 1000 + kTmqBlockCapacity, 2, &b), 208);
  // Every block keeps its bytes while held.
  for (int i = 0; i < kTmqBlockCapacity; ++i) {
    TmqDalBlock* f = tmq_dal_find_block(&w->cache, 1000 + i, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data[99], static_cast<uint8_t>(i));
    EXPECT_EQ(f->ref_count, 1);
  }
  for (int i = 0; i < kTmqBlockCapacity; ++i) ASSERT_EQ(tmq_dal_give_back(w, 1000 + i, 2), 0);
  for (int i = kTmqBlockCapacity; i < kUnits; ++i) {
    ASSERT_EQ(tmq_dal_load_unit(w, 1000 + i, 2, &b), 0) << i;
    EXPECT_EQ(b->data[0], static_cast<uint8_t>(i));
    tmq_dal_give_back(w, 1000 + i, 2);
  }
  int live = 0;
  for (int i = 0; i < w->cache.count; ++i) live += !w->cache.entries[i].is_fragment;
  EXPECT_LE(live, kTmqBlockCapacity);
  EXPECT_LT(live, kTmqBlockCapacity + 8);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
}

#endif

TEST(EngineKinds, GiveBackRepairsAStaleSortedOrder) {
  engine_test::Engine e(engine_test::fresh_dir("stale"), 2 << 20);
  tmq_dal_open_data_set(e.work);
  TmqDalBlockCache* c = &e.work->cache;
  for (int32_t id : {30, 10, 20}) {
    TmqDalBlock* b = tmq_dal_alloc_block(c, id, 2, 64);
    ASSERT_NE(b, nullptr);
    b->length = 64;
    tmq_dal_commit_block(c, b, tmq_dal_next_stamp(c));
  }
  EXPECT_EQ(tmq_dal_give_back(e.work, 0, 0), 0);
  EXPECT_EQ(tmq_dal_give_back(e.work, 99, 2), 1);
  // Forget the order: the entries are still there.
  c->order_count = 0;
  for (int i = 0; i < c->count; ++i) c->entries[i].order = -1;
  EXPECT_EQ(tmq_dal_give_back(e.work, 20, 2), 0);
  EXPECT_EQ(c->order_count, 3);
  EXPECT_EQ(tmq_dal_find_block(c, 20, 2)->ref_count, 0);
  EXPECT_EQ(tmq_dal_find_block(c, 10, 2)->ref_count, 1);
  EXPECT_TRUE(tmq_dal_cache_consistent(c));
}
