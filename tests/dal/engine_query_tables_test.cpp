// Feature-query kinds served from local tables: kind 17 from the tile table and
// kind 8 with parameter 28 from the key-28 table opened by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/feature_query.h"
#include "dal/data_path/map_headers.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "table_test_util.h"

using engine_test::Engine;

namespace {

void write_table(const std::string& dir, const std::string& name, const std::vector<TmqCdtColumn>& cols,
                 int32_t row_size, const std::vector<std::pair<std::vector<uint8_t>, std::string>>& rows,
                 int data_column) {
  auto p = dal_test::params(dir + "/", name, 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, row_size, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const auto& [key, data] : rows) {
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key.data()), nullptr);
    if (!data.empty()) {
      ASSERT_GT(tmq_cdt_set_column(wa.table(), data_column, data.data(), static_cast<int32_t>(data.size())), 0);
    }
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

std::vector<uint8_t> key_bytes(const TmqFeatureKey& k) {
  std::vector<uint8_t> b(8);
  wr_i32(b.data(), k.id);
  b[4] = k.kind, b[5] = k.p5, b[6] = k.p6, b[7] = k.p7;
  return b;
}

std::vector<uint8_t> tile_key(int32_t id) {
  std::vector<uint8_t> b(8, 0);
  wr_i32(b.data(), id);
  b[5] = '1';
  return b;
}

// Decodes "ENC" + payload; counts its calls.
struct Decoder {
  TmqDalDataService api{};
  int decodes = 0;
  Decoder() {
    api.self = this;
    api.decode = [](void* self, int32_t sub, const uint8_t* in, int32_t n, uint8_t* out, int32_t* out_size) {
      ++static_cast<Decoder*>(self)->decodes;
      if (sub != 28106 || n < 3 || std::memcmp(in, "ENC", 3) != 0 || n - 3 > *out_size) return -1;
      std::memcpy(out, in + 3, static_cast<size_t>(n - 3));
      *out_size = n - 3;
      return 0;
    };
    api.send = [](void*, const uint8_t*, int) { return 0; };
  }
};

bool all_released(const TmqDalWork* w) {
  for (int i = 0; i < w->cache.count; ++i)
    if (w->cache.entries[i].ref_count > 0) return false;
  return true;
}

}  // namespace

TEST(EngineQueryTables, TileRecordsByIdWithBalancedHolds) {
  std::string dir = engine_test::fresh_dir("kind17");
  std::string fee(120, 'f');
  fee[0] = 'F';
  write_table(dir, "P-1T",
              {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Size"), dal_test::column(6, 8, "Tile")},
              20, {{tile_key(4711), fee}, {tile_key(4712), "abcd"}, {tile_key(4713), ""}}, 2);
  Engine e(dir, 4 << 20);
  TmqFeatureKey k;
  ASSERT_EQ(tmq_dal_make_toll_key(4711, &k), 0);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 0);
  ASSERT_EQ(c.size, 120);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), 120), fee);
  // The second query is a hit on the same block.
  TmqDalCell again;
  int64_t before = e.work->cache.count;
  ASSERT_EQ(tmq_dal_query(&k, &again, nullptr, 0), 0);
  EXPECT_EQ(again.data, c.data);
  EXPECT_EQ(e.work->cache.count, before);
  EXPECT_EQ(tmq_dal_free_cell(&c), 0);
  EXPECT_EQ(tmq_dal_free_cell(&again), 0);
  for (int32_t id : {4712, 4713, 4714}) {  // 4 bytes or less, empty, absent
    tmq_dal_make_toll_key(id, &k);
    EXPECT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 205) << id;
    EXPECT_EQ(c.data, nullptr);
  }
  EXPECT_TRUE(all_released(e.work));
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  // Closing the files gives the tile table's work area back with the blocks.
  const int used_open = tmq_dal_heap_used();
  tmq_dal_drop_all_blocks();
  tmq_dal_close_files();
  EXPECT_LT(tmq_dal_heap_used(), used_open);
  const int used_closed = tmq_dal_heap_used();
  ASSERT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 205);  // opens the table again
  tmq_dal_drop_all_blocks();
  tmq_dal_close_files();
  EXPECT_EQ(tmq_dal_heap_used(), used_closed) << "no area left behind";
}

TEST(EngineQueryTables, NoTileTableGives205) {
  Engine e(engine_test::fresh_dir("kind17none"), 2 << 20);
  TmqFeatureKey k;
  tmq_dal_make_toll_key(1, &k);
  TmqDalCell c;
  EXPECT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 205);
}

TEST(EngineQueryTables, Parameter28BlocksDecodeFromTheKeyTable) {
  std::string dir = engine_test::fresh_dir("key28");
  TmqFeatureKey good, bad, empty, absent, p29;
  tmq_dal_make_key8(900, 28, 2, &good);
  tmq_dal_make_key8(901, 28, 2, &bad);
  tmq_dal_make_key8(902, 28, 2, &empty);
  tmq_dal_make_key8(903, 28, 2, &absent);
  tmq_dal_make_key8(900, 29, 2, &p29);
  std::string payload(5000, 'p');
  write_table(dir, "NAVIK28",
              {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
               dal_test::column(0, 4, "UnzipSize")},
              20, {{key_bytes(good), "ENC" + payload}, {key_bytes(bad), "XYZ-not-encoded"}, {key_bytes(empty), ""},
                   {key_bytes(p29), "ENCother"}},
              1);
  Engine e(dir, 8 << 20);
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(tmq_dal_open_named_table("NAVIK28", 1), 0);
  Decoder d;
  tmq_dal_set_data_service(&d.api);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_query(&good, &c, nullptr, 0), 0);
  ASSERT_EQ(c.size, 5000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), 5000), payload);
  EXPECT_EQ(d.decodes, 1);
  TmqDalCell hit;
  ASSERT_EQ(tmq_dal_query(&good, &hit, nullptr, 0), 0);  // cached: no second decode
  EXPECT_EQ(d.decodes, 1);
  EXPECT_EQ(tmq_dal_free_cell(&hit), 0);
  EXPECT_EQ(tmq_dal_free_cell(&c), 0);
  int entries = e.work->cache.count;
  EXPECT_EQ(tmq_dal_query(&bad, &c, nullptr, 0), 209);
  // The failed block's room is a fragment that nobody can find.
  EXPECT_EQ(tmq_dal_find_block(&e.work->cache, 901, 0), nullptr);
  EXPECT_GE(e.work->cache.count, entries);
  EXPECT_EQ(tmq_dal_query(&empty, &c, nullptr, 0), 205);
  EXPECT_EQ(tmq_dal_query(&absent, &c, nullptr, 0), 205);
  EXPECT_TRUE(all_released(e.work));
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  // Without a decoder the rows cannot be used.
  tmq_dal_set_data_service(nullptr);
  EXPECT_EQ(tmq_dal_query(&bad, &c, nullptr, 0), 205);
  EXPECT_EQ(tmq_dal_close_named_table(), 0);
}
