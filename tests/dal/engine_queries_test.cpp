// The road-event table and the small data-set queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dal/byte_io.h"
#include "dal/data_service.h"
#include "dal/engine.h"
#include "dal/feature_query.h"
#include "dal/public_entries.h"
#include "dal/road_events.h"
#include "dal/table_store.h"
#include "engine_test_util.h"
#include "table_test_util.h"

using engine_test::Engine;

TEST(EngineQueries, RoadEventVersionsCompareOutsideTheFreePositions) {
  const char* base = "ABCDEFGHIJKLMNOP";  // 16 characters
  struct Case {
    const char* other;
    bool match;
  } cases[] = {{"ABCDEFGHIJKLMNOP", true}, {"ABCxxxxHIJKxxxxx", true}, {"ABxDEFGHIJKLMNOP", false},
               {"ABCDEFGxIJKLMNOP", false}, {"ABCDEFGHIJKLMNO", false}};
  for (const Case& k : cases) EXPECT_EQ(tmq_dal_trex_version_matches(base, k.other), k.match) << k.other;
  EXPECT_TRUE(tmq_dal_trex_version_matches("0123456789", "0123456789"));
  EXPECT_FALSE(tmq_dal_trex_version_matches("0123456789", "0123x56789"));
}

TEST(EngineQueries, DistrictCoverageByPartitionNumbers) {
  std::string dir = engine_test::fresh_dir("district");
  std::vector<int32_t> parts = {440000, 440300, 441234};
  std::vector<uint8_t> recs(260 * parts.size(), 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    wr_i32(recs.data() + 260 * i + 4, parts[i]);
    wr_i32(recs.data() + 260 * i + 80, 10);
    engine_test::write_file(dir + "/P" + std::to_string(parts[i]) + "N.QVD", std::vector<uint8_t>(10, 0));
  }
  engine_test::write_file(dir + "/NAVIPKG.QVD", recs);
  Engine e(dir, 1 << 20);
  EXPECT_EQ(tmq_dal_covers_district(445566), 1);  // 440000: same quotient by 10000
  EXPECT_EQ(tmq_dal_covers_district(450000), 0);
  EXPECT_EQ(tmq_dal_is_open(), 0);
  EXPECT_EQ(tmq_dal_always_zero(), 0);
  EXPECT_EQ(tmq_dal_get_map_kind(), 1);  // no road-extension file
  EXPECT_EQ(tmq_dal_get_map_kind(), 1);
  EXPECT_EQ(tmq_dal_has_map_file(), 0);
  int32_t entry[4] = {9, 9, 9, 9};
  uint8_t data[8192] = {};
  wr_i32(data + 32 + 16, 77);
  EXPECT_EQ(tmq_dal_get_tr_record_entry(data, 2, 1, entry), 0);
  EXPECT_EQ(entry[0], 77);
  EXPECT_EQ(tmq_dal_get_tr_record_entry(data, 2, 2, entry), 210);
  EXPECT_EQ(entry[0], 0);
}

TEST(EngineQueries, DistrictCoverageByHundredsAndExactNumbers) {
  std::string dir = engine_test::fresh_dir("district2");
  std::vector<int32_t> parts = {440300, 441234};
  std::vector<uint8_t> recs(260 * parts.size(), 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    wr_i32(recs.data() + 260 * i + 4, parts[i]);
    wr_i32(recs.data() + 260 * i + 80, 10);
    engine_test::write_file(dir + "/P" + std::to_string(parts[i]) + "N.QVD", std::vector<uint8_t>(10, 0));
  }
  engine_test::write_file(dir + "/NAVIPKG.QVD", recs);
  Engine e(dir, 1 << 20);
  EXPECT_EQ(tmq_dal_covers_district(440399), 1);
  EXPECT_EQ(tmq_dal_covers_district(440400), 0);
  EXPECT_EQ(tmq_dal_covers_district(441234), 1);
  EXPECT_EQ(tmq_dal_covers_district(441235), 0);
}

TEST(EngineQueries, RoadEventTableOpensForItsVersionAndServesLayer42) {
  std::string dir = engine_test::fresh_dir("trex");
  // Without a map header the data version text is empty, and so is the table's.
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(dir + "/", "DEVEVADE", 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  uint8_t k[8];
  wr_i32(k, 5555);
  wr_i32(k + 4, 42);
  ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
  std::string payload(100, 'e');
  ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, payload.data(), 100), 0);
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  Engine e(dir, 2 << 20);
  TmqDalBlock* b = nullptr;
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(tmq_dal_load_unit(e.work, 5555, 42, &b), 205);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  EXPECT_EQ(tmq_dal_open_trex(), 0);
  ASSERT_EQ(tmq_dal_load_unit(e.work, 5555, 42, &b), 0);
  EXPECT_EQ(b->length, 100);
  EXPECT_EQ(b->data[99], 'e');
  tmq_dal_give_back(e.work, 5555, 42);
  EXPECT_EQ(tmq_dal_close_trex(), 0);
  EXPECT_EQ(tmq_dal_heap_used() >= 0, true);
}

TEST(EngineQueries, SingleOnlineRequestDropsTheOldBlockAndRow) {
  std::string dir = engine_test::fresh_dir("request");
  Engine e(dir, 8 << 20);
  struct Svc {
    TmqDalDataService api{};
    std::vector<std::vector<uint8_t>> sent;
  } svc;
  svc.api.self = &svc;
  svc.api.send = [](void* self, const uint8_t* r, int n) {
    static_cast<Svc*>(self)->sent.emplace_back(r, r + n * (kTmqOnlineRecordSize + 8));
    return 0;
  };
  ASSERT_EQ(tmq_dal_open_dbuf_cb(&svc.api), 0);
  TmqFeatureKey key;
  tmq_dal_make_key7(314, 2, &key);
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(tmq_dal_store_key_block(&key, data, 8), 0);
  EXPECT_EQ(tmq_dal_request_online_data(&key), 0);
  EXPECT_EQ(tmq_dal_key_block_present(&key), 0);
  ASSERT_EQ(svc.sent.size(), 1u);
  EXPECT_EQ(rd_i32(svc.sent[0].data() + 4), 28093);
  EXPECT_EQ(svc.sent[0][17], 2);  // request kind 2 asks for layer 2
  EXPECT_EQ(rd_i32(svc.sent[0].data() + 8), 5);
  tmq_dal_reset_dbuf(e.work);
}
