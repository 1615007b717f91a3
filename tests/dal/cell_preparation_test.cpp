// Cell preparation and the layer callbacks: record sizes, sub-layer marks,
// renumbering of higher-level ids (once per load), sub-layer bits in the
// network entries, and network cells built from the outside cell provider.
// Hand-built cells pin the rules; a compiled town checks the cached path and
// that the installed callbacks leave the stored network as it is.
#include "dal/road_network/cell_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/level_index.h"
#include "dal/road_network/link_records.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#endif

namespace {

TEST(RecordSize, KnownGroupsAndEverythingElse) {
  struct Case {
    int32_t kind, group, size;
  } cases[] = {{4, 6, 16},  {5, 5, 24},   {6, 5, 24},   {12, 5, 24}, {9, 10, 16}, {13, 12, 24}, {25, 25, 44},
               {26, 26, 32}, {47, 47, 28}, {4, 5, 0},    {6, 6, 0},   {2, 5, 0},   {9, 5, 0},    {47, 48, 0},
               {48, 47, 0},  {0, 0, 0},    {-1, 5, 0},   {13, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(tmq_dal_record_size(c.kind, c.group, nullptr), c.size) << c.kind << "/" << c.group;
}

// A network block with the mark area at `area` (the value at +56).
std::vector<uint8_t> mark_block(int32_t area, uint8_t code = 3, bool extended = true) {
  std::vector<uint8_t> b(200, 0);
  b[44] = code;
  b[45] = extended ? 1 : 0;
  wr_i32(b.data() + 56, area);
  return b;
}

TEST(SublayerMarks, ModesWriteOnlyTheirFieldAndTheTestReadsThem) {
  std::vector<uint8_t> b = mark_block(148);
  wr_u32(b.data() + 148 + 8, 0xFFFFFFFFu);
  wr_u32(b.data() + 148 + 12, 0xFFFFFFFFu);
  tmq_dal_mark_sublayer_block(b.data(), 200, 39, 1);
  EXPECT_EQ(rd_u32(b.data() + 160), (0xFFFFFFFFu & ~0x3FFFu) | 1216u);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 39), 1);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 42), 0);  // bits 16-27 are 0xFFF
  tmq_dal_mark_sublayer_block(b.data(), 200, 42, 0);
  EXPECT_EQ((rd_u32(b.data() + 160) >> 16) & 0xFFF, 909u);
  EXPECT_EQ(rd_u32(b.data() + 160) & 0x3FFF, 1216u);  // 39 kept
  EXPECT_EQ(rd_u32(b.data() + 160) >> 28, 0xFu);      // bits above kept
  tmq_dal_mark_sublayer_block(b.data(), 200, 42, 1);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 42), 1);
  tmq_dal_mark_sublayer_block(b.data(), 200, 39, 0);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 39), 0);

  tmq_dal_mark_sublayer_block(b.data(), 200, 47, 1);
  EXPECT_EQ(rd_u32(b.data() + 156), (0x1FFFFu) | (1216u << 17));
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 47), 1);
  // Sub-layer 50: mode 0 writes nothing, 1 and 2 make the test true.
  tmq_dal_mark_sublayer_block(b.data(), 200, 50, 0);
  EXPECT_EQ((rd_u32(b.data() + 156) >> 2) & 0xF, 0xFu);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 50), 0);
  tmq_dal_mark_sublayer_block(b.data(), 200, 50, 2);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 50), 1);
  EXPECT_EQ(rd_u32(b.data() + 156) & 3, 3u);
  tmq_dal_mark_sublayer_block(b.data(), 200, 50, 1);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 50), 1);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 47), 1);  // untouched by 50
  // Unknown sub-layers and modes change nothing.
  const std::vector<uint8_t> before = b;
  tmq_dal_mark_sublayer_block(b.data(), 200, 40, 1);
  tmq_dal_mark_sublayer_block(b.data(), 200, 39, 2);
  tmq_dal_mark_sublayer_block(b.data(), 200, 50, 3);
  EXPECT_EQ(b, before);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 40), 0);
}

TEST(SublayerMarks, BlocksThatFailAConditionAreLeftAlone) {
  // Mark area elsewhere: nothing is written, but the test reads it there.
  std::vector<uint8_t> b = mark_block(100);
  wr_u32(b.data() + 112, 1216);
  std::vector<uint8_t> before = b;
  tmq_dal_mark_sublayer_block(b.data(), 200, 39, 0);
  EXPECT_EQ(b, before);
  EXPECT_EQ(tmq_dal_has_sublayer_block(b.data(), 200, 39), 1);
  // No extended flag, another block code, a block that ends inside the area.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int32_t size;
  } cases[] = {{"not extended", mark_block(148, 3, false), 200},
               {"block code 2", mark_block(148, 2), 200},
               {"cut short", mark_block(148), 160}};
  for (Case& c : cases) {
    wr_u32(c.block.data() + 160, 1216);
    before = c.block;
    tmq_dal_mark_sublayer_block(c.block.data(), c.size, 39, 0);
    EXPECT_EQ(c.block, before) << c.what;
    EXPECT_EQ(tmq_dal_has_sublayer_block(c.block.data(), c.size, 39), 0) << c.what;
  }
  EXPECT_EQ(tmq_dal_has_sublayer_block(nullptr, 0, 39), 0);
  tmq_dal_mark_sublayer_block(nullptr, 0, 39, 1);
}

// A level-1 road cell served through the outside provider, with renumbering
// tables for the level-2 and level-4 cells at its lower-left corner.
struct Prepared : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a;
  road_fixture::Blocks blocks;
  int32_t level2 = 0, level4 = 0, level5 = 0;

  void SetUp() override {
    road_data::place_cell(a, 1, 407700000, 83100000);
    level2 = tmq_dal_cell_id_at(2, a.x0, a.y0, nullptr);
    level4 = tmq_dal_cell_id_at(4, a.x0, a.y0, nullptr);
    level5 = tmq_dal_cell_id_at(5, a.x0, a.y0, nullptr);
    const int32_t w = a.x1 - a.x0, ym = (a.y0 + a.y1) / 2;
    const int16_t n1 = a.add_node(a.x0 + w / 4, ym), n2 = a.add_node(a.x0 + w / 2, ym), n3 = a.add_node(a.x0 + w * 3 / 4, ym);
    road_fixture::Link& l1 = a.add_link(n1, n2, 1, 0, 0);
    l1.level2 = 1, l1.level4 = 2, l1.level5 = 1;
    l1.net[0] = (1u << 17) | 0x1005u;  // parent 1, low bits kept
    road_fixture::Link& l2 = a.add_link(n2, n3, 1, 0, 0);
    l2.level2 = 3, l2.level4 = 0, l2.level5 = -1;  // 3 beyond the table, 0 none
    l2.net[0] = (2u << 17) | 0x7u;
    road_fixture::Link& l3 = a.add_link(n3, n1, 2, 0, 0);
    l3.level2 = 2;
    l3.net[0] = 0x1FFFFu;  // parent 0 with every low bit set
    for (auto& [layer, bytes] : road_fixture::build_blocks(a)) blocks[{a.id, layer}] = bytes;
    // Level 2: 1 -> 2, 2 -> 1 (a second renumbering would undo the first).
    blocks[{level2, 18}] = road_fixture::renumber_table({2, 1});
    blocks[{level4, 18}] = road_fixture::renumber_table({5, 6});
  }
  void TearDown() override { road_fixture::remove(); }

  TmqLinkTopo topo(int32_t link) {
    TmqLinkInfo info;
    EXPECT_EQ(tmq_dal_read_link(link, a.id, &info, 0, nullptr, nullptr), 0);
    TmqLinkTopo t{};
    t.level2_id = info.level2_id, t.level4_id = info.level4_id, t.level5_id = info.level5_id;
    return t;
  }
  uint32_t net0(int32_t link) {
    TmqDalCell c;
    EXPECT_EQ(tmq_dal_get_cell(a.id, 4, &c), 0);
    TmqRoadCell r;
    uint32_t w = 0xDEADBEEF;
    if (tmq_dal_road_cell(&c, &r) && tmq_dal_link_net(&r, link) != nullptr) w = rd_u32(tmq_dal_link_net(&r, link));
    tmq_dal_release_cell(&c);
    return w;
  }
};

TEST_F(Prepared, IdsAreRenumberedOnceAndOnlyWithinTheTable) {
  road_fixture::install_blocks(blocks);
  tmq_dal_install_callbacks(engine.work);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    TmqLinkTopo t1 = topo(1), t2 = topo(2), t3 = topo(3);
    EXPECT_EQ(t1.level2_id, 2);
    EXPECT_EQ(t1.level4_id, 6);
    EXPECT_EQ(t1.level5_id, 1);  // no level-5 table: as stored
    EXPECT_EQ(t2.level2_id, 3);
    EXPECT_EQ(t2.level4_id, 0);
    EXPECT_EQ(t2.level5_id, -1);
    EXPECT_EQ(t3.level2_id, 1);
    // Parent indices through the level-2 table, low 17 bits kept; 0 stays 0.
    EXPECT_EQ(net0(1), (2u << 17) | 0x1005u);
    EXPECT_EQ(net0(2), (1u << 17) | 0x7u);
    EXPECT_EQ(net0(3), 0x1FFFFu);
  }
  // Both blocks carry the prepared marker.
  EXPECT_EQ(rd_i32(road_fixture::installed(a.id, 3)->data() + 48), -1);
  EXPECT_EQ(rd_i32(road_fixture::installed(a.id, 5)->data() + 48), -1);
}

TEST_F(Prepared, NetworkCellFirstThenRoadCell) {
  road_fixture::install_blocks(blocks);
  tmq_dal_install_callbacks(engine.work);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_network_cell(a.id, 0, &c), 0);
  tmq_dal_release_cell(&c);
  EXPECT_EQ(net0(1), (2u << 17) | 0x1005u);  // once, though kind 6 reads the same block
  EXPECT_EQ(topo(1).level2_id, 2);
  EXPECT_EQ(net0(1), (2u << 17) | 0x1005u);
}

TEST_F(Prepared, WithoutTheCallbacksGetCellExStillPreparesOnce) {
  road_fixture::install_blocks(blocks);
  TmqDalCell c;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(tmq_dal_get_cell_ex(a.id, 6, &c), 0);
    TmqRoadCell r;
    TmqLinkTopo t;
    ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
    ASSERT_TRUE(tmq_dal_link_topo(&r, 1, &t));
    EXPECT_EQ(t.level2_id, 2);
    tmq_dal_release_cell(&c);
  }
  EXPECT_EQ(tmq_dal_get_cell_ex(-1, 6, &c), kTmqDalBadArgument);
}

TEST_F(Prepared, SublayerValuesBecomeNetworkBits) {
  blocks[{a.id, 39}] = road_fixture::sublayer_block(39, {5, 1, 0, 7});  // links 1 and 3
  blocks[{a.id, 42}] = road_fixture::sublayer_block(42, {0, 0, 3, -4});  // link 2
  road_fixture::install_blocks(blocks);
  tmq_dal_install_callbacks(engine.work);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_network_cell(a.id, 0x3, &c), 0);
  EXPECT_NE(c.flags & (1 << 1), 0);
  EXPECT_NE(c.flags & (1 << 2), 0);
  TmqRoadCell r;
  ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
  const uint32_t bits[4] = {0, 1u << 12, 1u << 13, 0x3000u};  // link 3 had both bits stored
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(rd_u32(tmq_dal_link_net(&r, k)) & 0x3000u, bits[k]) << k;
  tmq_dal_release_cell(&c);
}

TEST_F(Prepared, BuildingFromTheProvider) {
  blocks[{a.id, 39}] = road_fixture::sublayer_block(39, {0, 2, 0, 0});
  // The network block's node table made to start at the mark area.
  std::vector<uint8_t>& net = blocks[{a.id, 3}];
  wr_i32(net.data() + 56, 148);
  road_fixture::install_blocks(blocks);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_build_network_cell(a.id, 0x1 | 0x2, &c), 0);
  EXPECT_EQ(c.kind, 4);
  EXPECT_EQ(c.cell_id, a.id);
  EXPECT_EQ(c.level, 1);
  EXPECT_EQ(c.shift, 13);
  EXPECT_EQ(c.x0, a.x0);
  EXPECT_EQ(engine.work->wanted_sublayers, 0);
  EXPECT_NE(c.sub39_start, nullptr);
  const std::vector<uint8_t>& stored = *road_fixture::installed(a.id, 3);
  // 39 attached (909), 42 asked for and absent (1216), 47 not asked.
  EXPECT_EQ(rd_u32(stored.data() + 160) & 0x3FFF, 909u);
  EXPECT_EQ((rd_u32(stored.data() + 160) >> 16) & 0xFFF, 1216u);
  EXPECT_EQ(rd_u32(stored.data() + 156) >> 17, 0u);
  EXPECT_EQ(rd_i32(stored.data() + 48), -1);  // prepared
  // Link 1: its sub-layer-39 value set bit 12; its parent 1 became 2.
  EXPECT_EQ(rd_u32(stored.data() + 128 + 12) & (1u << 12), 1u << 12);
  EXPECT_EQ(rd_u32(stored.data() + 128 + 12) >> 17, 2u);
}

TEST(BuildNetworkCell, FailuresAndDecodingConstants) {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  TmqDalCell c;
  // -1 and 0 are refused before the provider is asked.
  static int asked = 0;
  engine.work->state.cell_provider = [](int32_t, int32_t, const uint8_t** b, int32_t* n) {
    ++asked;
    *b = nullptr;
    *n = 0;
  };
  EXPECT_EQ(tmq_dal_build_network_cell(-1, 1, &c), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_build_network_cell(0, 1, &c), kTmqDalBadArgument);
  EXPECT_EQ(asked, 0);
  const int32_t l7 = tmq_dal_cell_id_at(7, 407700000, 83100000, nullptr);
  EXPECT_EQ(tmq_dal_build_network_cell(l7, 1, &c), kTmqDalNoData);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(engine.work->wanted_sublayers, 0);

  // A network block without the extended header; then one with it, at levels 7 and 0.
  road_fixture::Cell cell;
  cell.id = l7;
  tmq_dal_cell_rect(l7, &cell.x0, &cell.y0, &cell.x1, &cell.y1);
  road_fixture::Blocks blocks;
  std::vector<uint8_t> plain(64, 0);
  plain[44] = 3;
  blocks[{l7, 3}] = plain;
  road_fixture::install_blocks(blocks);
  EXPECT_EQ(tmq_dal_build_network_cell(l7, 0, &c), kTmqDalBadData);

  const int32_t l0 = tmq_dal_cell_id_at(0, 407700000, 83100000, nullptr);
  road_fixture::Cell cell0;
  cell0.id = l0;
  tmq_dal_cell_rect(l0, &cell0.x0, &cell0.y0, &cell0.x1, &cell0.y1);
  blocks[{l7, 3}] = road_fixture::build_blocks(cell)[3];
  blocks[{l0, 3}] = road_fixture::build_blocks(cell0)[3];
  road_fixture::install_blocks(blocks);
  ASSERT_EQ(tmq_dal_build_network_cell(l7, 0, &c), 0);
  EXPECT_EQ(c.level, 7);
  EXPECT_EQ(c.shift, 0);
  EXPECT_EQ(c.x_step, 19775);
  EXPECT_EQ(c.y_step, 8789);
  int32_t x, y;
  tmq_dal_decode_point(&c, 2, 3, &x, &y);
  EXPECT_EQ(x, cell.x0 + 2 * 19775);
  EXPECT_EQ(y, cell.y0 + 3 * 8789);
  ASSERT_EQ(tmq_dal_build_network_cell(l0, 0, &c), 0);
  // The last steps before the far edge (0xFFFF itself is the edge).
  tmq_dal_decode_point(&c, 65534, 65534, &x, &y);
  EXPECT_EQ(x - cell0.x0, 28123);
  EXPECT_EQ(y - cell0.y0, 18749);
  EXPECT_EQ(c.shift, 15);
  road_fixture::remove();
}

#ifdef NAVI_HAVE_MAPC
// The road cells (levels 1 and 2) under the model's roads.
std::vector<int32_t> road_cells(const mapc::MapModel& model) {
  const road_data::Box box = road_data::model_box(model);
  std::vector<int32_t> out;
  for (int level : {2, 1}) {
    road_data::for_each_step(box, level, [&](int32_t x, int32_t y) {
      const int32_t id = tmq_dal_cell_id_at(level, x, y, nullptr);
      if (std::find(out.begin(), out.end(), id) != out.end()) return;
      TmqDalCell c;
      if (tmq_dal_get_cell(id, 6, &c) != 0) return;
      if (c.cell_id == id) out.push_back(id);
      tmq_dal_release_cell(&c);
    });
  }
  return out;
}

// Network, topology and road-record bytes of a road cell.
std::vector<uint8_t> network_bytes(int32_t id) {
  TmqDalCell c;
  std::vector<uint8_t> out;
  if (tmq_dal_get_cell(id, 6, &c) != 0) return out;
  out.assign(c.second_data, c.second_data + c.second_size);
  out.insert(out.end(), c.third_data, c.third_data + c.third_size);
  out.insert(out.end(), c.data, c.data + c.size);
  tmq_dal_release_cell(&c);
  return out;
}

// The compiled town with the callbacks installed: without update tables the
// stored network is read unchanged, and the record-size callback lets the
// record walk step through every road record of a road cell.
TEST(PreparedData, TownNetworkUnchangedAndRoadRecordsWalked) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = road_data::compile_network(model, "prep_town", 6);
  engine_test::Engine e(dir, 48 << 20);
  const std::vector<int32_t> cells = road_cells(model);
  ASSERT_GT(cells.size(), 1u);
  std::vector<std::vector<uint8_t>> before;
  for (int32_t id : cells) before.push_back(network_bytes(id));
  tmq_dal_drop_unheld(e.work);
  tmq_dal_install_callbacks(e.work);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(network_bytes(cells[i]), before[i]) << cells[i];
    TmqDalCell c;
    ASSERT_EQ(tmq_dal_get_cell(cells[i], 12, &c), 0);
    int groups = 0;
    tmq_dal_get_group_count(c.data, &groups);
    int records = 0, road_groups = 0;
    std::vector<int> described;
    for (int g = 0; g < groups; ++g) {
      ASSERT_EQ(tmq_dal_select_group(g, &c), 0);
      if (c.group.type != 5) continue;
      ++road_groups;
      int n = 0;
      const uint8_t* prev = nullptr;
      while (const uint8_t* r = tmq_dal_next_record(&c)) {
        if (prev != nullptr) {
          EXPECT_EQ(r - prev, 24);
        }
        prev = r;
        described.push_back(rd_i16(r));
        ++n;
      }
      EXPECT_EQ(n, c.group.count);
      records += n;
    }
    TmqRoadCell r;
    TmqDalCell net;
    ASSERT_EQ(tmq_dal_get_cell(cells[i], 6, &net), 0);
    ASSERT_TRUE(tmq_dal_road_cell(&net, &r));
    EXPECT_GT(road_groups, 0);
    EXPECT_EQ(records, r.link_count) << cells[i];
    std::sort(described.begin(), described.end());
    for (size_t k = 0; k < described.size(); ++k) EXPECT_EQ(described[k], static_cast<int>(k + 1));
    tmq_dal_release_cell(&net);
    tmq_dal_release_cell(&c);
  }
}

// The cached path: renumbering tables in the cache stand for the update
// tables' blocks. Each road cell's ids are renumbered once per load.
TEST(PreparedData, TownCachedBlocksRenumberedOncePerLoad) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = road_data::compile_network(model, "prep_cached");
  engine_test::Engine e(dir, 48 << 20);
  std::vector<int32_t> cells;
  for (int32_t id : road_cells(model)) {
    int32_t a, b, c, d;
    if (tmq_dal_cell_rect(id, &a, &b, &c, &d) == 2) cells.push_back(id);
  }
  ASSERT_FALSE(cells.empty());
  // The level-2 road cell with the most links, and the level-4 ids it stores.
  int32_t id = 0, links = 0;
  TmqDalCell c;
  TmqRoadCell r;
  std::vector<int16_t> stored4;
  for (int32_t cell : cells) {
    ASSERT_EQ(tmq_dal_get_cell(cell, 6, &c), 0);
    ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
    if (r.link_count > links) {
      links = r.link_count, id = cell;
      stored4.assign(static_cast<size_t>(links) + 1, 0);
      for (int32_t k = 1; k <= links; ++k) {
        TmqLinkTopo t;
        ASSERT_TRUE(tmq_dal_link_topo(&r, k, &t));
        stored4[static_cast<size_t>(k)] = t.level4_id;
      }
    }
    tmq_dal_release_cell(&c);
  }
  // The town's main roads lie under level-4 links, its streets under none.
  EXPECT_NE(std::count(stored4.begin() + 1, stored4.end(), 0), links);
  ASSERT_GT(links, 2);
  // Level 2: link k -> links + 1 - k; level 4 maps every index to 9.
  std::vector<int32_t> reverse, nines;
  for (int32_t k = 1; k <= links; ++k) reverse.push_back(links + 1 - k), nines.push_back(9);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1);
  auto put = [&](int32_t cell, const std::vector<uint8_t>& bytes) {
    TmqDalBlock* b = tmq_dal_alloc_block(&e.work->cache, cell, 18, static_cast<int32_t>(bytes.size()));
    ASSERT_NE(b, nullptr);
    std::memcpy(b->data, bytes.data(), bytes.size());
    tmq_dal_commit_block(&e.work->cache, b, tmq_dal_next_stamp(&e.work->cache));
    tmq_dal_give_back(e.work, cell, 18);
  };
  put(tmq_dal_cell_id_at(2, x0, y0, nullptr), road_fixture::renumber_table(reverse));
  put(tmq_dal_cell_id_at(4, x0, y0, nullptr), road_fixture::renumber_table(nines));
  e.work->partitions_with_updates = 1;  // the data set counts as updated
  tmq_dal_install_callbacks(e.work);
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(tmq_dal_get_cell(id, 6, &c), 0);
    ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
    EXPECT_NE(c.held[1]->flags & kTmqBlockRenumbered, 0u);
    EXPECT_NE(c.held[2]->flags & kTmqBlockRenumbered, 0u);
    for (int32_t k = 1; k <= links; ++k) {
      TmqLinkTopo t;
      ASSERT_TRUE(tmq_dal_link_topo(&r, k, &t));
      EXPECT_EQ(t.level2_id, links + 1 - k) << "pass " << pass << " link " << k;  // stored: k
      EXPECT_EQ(t.level4_id, stored4[static_cast<size_t>(k)] == 0 ? 0 : 9);        // 0 is never renumbered
      EXPECT_EQ(rd_u32(tmq_dal_link_net(&r, k)) >> 17, 0u);                       // parent 0 stays
    }
    tmq_dal_release_cell(&c);
  }
  // Dropped and loaded again, the stored ids are renumbered afresh: once.
  tmq_dal_drop_unheld(e.work);
  put(tmq_dal_cell_id_at(2, x0, y0, nullptr), road_fixture::renumber_table(reverse));
  ASSERT_EQ(tmq_dal_get_cell(id, 6, &c), 0);
  ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
  TmqLinkTopo t;
  ASSERT_TRUE(tmq_dal_link_topo(&r, 1, &t));
  EXPECT_EQ(t.level2_id, links);
  tmq_dal_release_cell(&c);
  road_data::expect_nothing_held(e.work);
}

// Sub-layer 39 of a cached network cell becomes bit 12 once per load: values
// changed afterwards in the cached sub-layer block are not merged again.
TEST(PreparedData, TownCachedSublayerMergedOncePerLoad) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = road_data::compile_network(model, "prep_sub39");
  engine_test::Engine e(dir, 48 << 20);
  const std::vector<int32_t> cells = road_cells(model);
  ASSERT_FALSE(cells.empty());
  const int32_t id = cells.front();
  TmqDalCell c;
  TmqRoadCell r;
  ASSERT_EQ(tmq_dal_get_cell(id, 6, &c), 0);
  ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
  const int32_t links = r.link_count;
  tmq_dal_release_cell(&c);
  std::vector<int32_t> values(static_cast<size_t>(links) + 1, 0);
  for (int32_t k = 1; k <= links; k += 2) values[static_cast<size_t>(k)] = k;  // odd links marked
  const std::vector<uint8_t> block = road_fixture::sublayer_block(39, values);
  const int32_t layer = tmq_dal_layer_for_set(e.work->state.multi_set, 4, 39);
  TmqDalBlock* b = tmq_dal_alloc_block(&e.work->cache, id, layer, static_cast<int32_t>(block.size()));
  ASSERT_NE(b, nullptr);
  std::memcpy(b->data, block.data(), block.size());
  tmq_dal_commit_block(&e.work->cache, b, tmq_dal_next_stamp(&e.work->cache));
  tmq_dal_give_back(e.work, id, layer);
  tmq_dal_install_callbacks(e.work);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(tmq_dal_get_network_cell(id, 0x1, &c), 0);
    ASSERT_NE(c.flags & (1 << 1), 0);
    EXPECT_NE(c.held[0]->flags & kTmqBlockSub39Merged, 0u);
    ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
    for (int32_t k = 1; k <= links; ++k)
      EXPECT_EQ(rd_u32(tmq_dal_link_net(&r, k)) & (1u << 12), k % 2 ? 1u << 12 : 0u) << "pass " << pass << " link " << k;
    // Every link marked in the cached sub-layer block: the next fetch leaves the bits.
    TmqDalBlock* sub = tmq_dal_find_block(&e.work->cache, id, layer);
    ASSERT_NE(sub, nullptr);
    for (int32_t k = 1; k <= links; ++k) wr_i32(sub->data + block.size() - 4 * (links + 1 - k), 1);
    tmq_dal_release_cell(&c);
  }
  EXPECT_EQ(e.work->wanted_sublayers, 0);
}

TEST(BlockRefs, RefreshFindsAMovedBlockAndClearsAGoneOne) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = road_data::compile_network(model, "prep_refs");
  engine_test::Engine e(dir, 48 << 20);
  ASSERT_FALSE(road_cells(model).empty());  // the data set is open, the cache has its pool
  TmqDalBlock* a = tmq_dal_alloc_block(&e.work->cache, 11, 3, 64);
  ASSERT_NE(a, nullptr);
  tmq_dal_commit_block(&e.work->cache, a, tmq_dal_next_stamp(&e.work->cache));
  TmqDalBlock* b = tmq_dal_alloc_block(&e.work->cache, 12, 3, 64);
  ASSERT_NE(b, nullptr);
  tmq_dal_commit_block(&e.work->cache, b, tmq_dal_next_stamp(&e.work->cache));
  a = tmq_dal_find_block(&e.work->cache, 11, 3);
  const TmqDalBlock saved = *a;
  TmqDalBlock* ref = a;
  tmq_dal_refresh_block_ref(e.work, &ref, &saved);
  EXPECT_EQ(ref, a);
  ref = tmq_dal_find_block(&e.work->cache, 12, 3);  // the entry now holds another block
  tmq_dal_refresh_block_ref(e.work, &ref, &saved);
  EXPECT_EQ(ref, a);
  tmq_dal_fragment_block(&e.work->cache, a);  // gone
  tmq_dal_refresh_block_ref(e.work, &ref, &saved);
  EXPECT_EQ(ref, nullptr);
  tmq_dal_refresh_block_ref(e.work, &ref, &saved);  // null stays null
  EXPECT_EQ(ref, nullptr);
}

TEST(PreparedData, MonacoWithCallbacksReadsTheSameNetwork) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  const std::string dir = road_data::compile_network(model, "prep_monaco", 300);
  engine_test::Engine e(dir, 48 << 20);
  const std::vector<int32_t> cells = road_cells(model);
  ASSERT_GT(cells.size(), 1u);
  std::vector<std::vector<uint8_t>> before;
  for (int32_t id : cells) before.push_back(network_bytes(id));
  tmq_dal_drop_unheld(e.work);
  tmq_dal_install_callbacks(e.work);
  size_t with_sub39 = 0, with_sub47 = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(network_bytes(cells[i]), before[i]) << cells[i];
    TmqDalCell c;
    // The data set has the truck sub-layer (39) in the cells whose links carry
    // lorry limits or access rules (every Monaco cell has a street closed to
    // cars), the toll points (47) in those with toll booths, and no sub-layer
    // 42 (no dated closures).
    ASSERT_EQ(tmq_dal_get_network_cell(cells[i], 0xB, &c), 0);
    EXPECT_EQ(c.flags & 0x4, 0);
    if (c.flags & 0x2) ++with_sub39;
    if (c.flags & 0x8) ++with_sub47;
    tmq_dal_release_cell(&c);
  }
  EXPECT_EQ(with_sub39, cells.size());
  EXPECT_GT(with_sub47, 0u);
  EXPECT_LT(with_sub47, cells.size());
}
#endif

}  // namespace
